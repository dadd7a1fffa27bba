#pragma once

#include "dateshift/file_header.h"
#include "dateshift/timestamp.h"

#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// A movie or sound container that libavformat reads creation dates from, judged from its first
// bytes: ISO media and QuickTime, Matroska and WebM, AVI and WAV, ASF, MXF, AIFF, CAF, Ogg,
// FLAC, and anything that starts with an ID3 tag.
bool isMediaContainer(const FileHeader& header);

struct MovieDates {
    std::optional<Timestamp> mediaCreated;    // the creation-date metadata ("Media created")
    std::optional<Timestamp> contentCreated;  // the container's own creation time ("Content created")
};

// Reads the file with libavformat through `file`, never opening it by name, whatever it is.
MovieDates readMovieDates(const QuietFile& file);

}  // namespace quorvel::DateShiftEngine
