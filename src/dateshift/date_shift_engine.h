#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"
#include "dateshift/posix_error.h"
#include "dateshift/timestamp.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::DateShiftEngine {

// --- Reading dates -------------------------------------------------------------------------

// The file's three dates, its name and its embedded date. Fails (nullopt, `error` filled in when
// given) when the file's dates cannot be read. Symbolic links are followed.
std::optional<FileDateSnapshot> snapshot(const std::string& path, PosixError* error = nullptr);

// Sources in order: "Date taken" (EXIF/TIFF), "Media created" (movie creation-date metadata),
// "Content created" (the container's own creation time). Never fails.
EmbeddedDate readEmbeddedDate(const std::string& path);
std::optional<Timestamp> readExifDate(const std::string& path);
std::optional<Timestamp> readQuickTimeDate(const std::string& path);
std::optional<Timestamp> readContentCreationDate(const std::string& path);

// Strict reader of "yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss" and the two forms with 'T',
// taken as local wall-clock time; anything after the 19th character is ignored.
std::optional<Timestamp> parseExif(std::string_view text);

// "yyyy-MM-dd HH:mm" in the local time zone.
std::string stamp(const Timestamp& time);

// --- Changing dates ------------------------------------------------------------------------

// Hears how many files were found so far, at every entry the walk looks at; answering false stops
// the walk at once.
using CollectProgress = std::function<bool(std::size_t found)>;

// Expands folders into the files inside them (recursively, hidden ones too), keeps each path
// once at its first place, drops what does not exist. Once stopped, it returns what it had found
// by then, which is only part of the answer.
std::vector<std::string> collect(const std::vector<std::string>& paths, const CollectProgress& keepGoing = {});

// Shifts the chosen dates of every file by the offset; never fails as a whole.
DateShiftApplyResult apply(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                           const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath);

// Sets the access date alone, following symbolic links. Error text: "Could not set accessed date".
std::optional<PosixError> setAccessDate(const std::string& path, const Timestamp& date);

// Whether the file system holding this file offers a way to set its creation date.
bool canSetCreationDate(const std::string& path);

timespec timespecFrom(double secondsSince1970);

// --- ExifTool ------------------------------------------------------------------------------

std::optional<std::string> resolvedExiftoolPath();

inline constexpr std::string_view embeddedNotChanged = "embedded date not changed: ";
inline constexpr std::string_view exiftoolCouldNotWrite = "embedded date not changed: ExifTool could not write the file";
// ExifTool writes a file's new content to this sibling first; it is never one of the user's photos.
inline constexpr std::string_view exiftoolTemporarySuffix = "_exiftool_tmp";

// What one ExifTool run did.
struct ExifShiftReport {
    std::optional<std::string> error;  // the run as a whole failed: the message to show
    // One entry per path: why that file's embedded dates were not changed, where ExifTool says so
    // or the file could not be handed to it. A file whose type holds no embedded dates at all (a
    // text file among photos) is not among them.
    std::vector<std::optional<std::string>> notChanged;
};

// Runs ExifTool once over the files, each file once whatever names lead to it. Each file marked
// in `apart` (one flag per path; none when empty) is shifted in a command of its own, just as if
// ExifTool ran for it alone.
ExifShiftReport runExifShift(const std::vector<std::string>& paths, const std::string& shift,
                             const std::string& exiftoolPath, const std::vector<bool>& apart = {});

}  // namespace quorvel::DateShiftEngine
