#include "dateshift/date_shift_engine.h"
#include "dateshift/exif_date_reader.h"
#include "dateshift/file_header.h"
#include "dateshift/movie_date_reader.h"

namespace quorvel::DateShiftEngine {

namespace {

EmbeddedDate embeddedDate(const Timestamp& value, const char* kind, std::optional<Timestamp> zoned = std::nullopt) {
    return {value, kind, stamp(value) + " (" + kind + ")", zoned};
}

}  // namespace

// The file is opened once, for every reader. Its first bytes tell which readers can apply, so that
// a reader that cannot find anything in this kind of file is not even asked; the order of the
// sources stays.
EmbeddedDate readEmbeddedDate(const std::string& path) {
    const QuietFile file(path);
    const FileHeader header = readFileHeader(file);
    if (const auto taken = readExifDate(file, path, header)) return embeddedDate(taken->local, "Date taken", taken->zoned);
    if (isMediaContainer(header)) {
        const MovieDates movie = readMovieDates(file);
        if (movie.mediaCreated) return embeddedDate(*movie.mediaCreated, "Media created");
        if (movie.contentCreated) return embeddedDate(*movie.contentCreated, "Content created");
    }
    return {std::nullopt, "", "(none)", std::nullopt};
}

}  // namespace quorvel::DateShiftEngine
