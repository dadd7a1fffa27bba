#include "date_shift_engine.h"
#include "date_text.h"
#include "movie_date_reader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <array>

namespace quorvel::DateShiftEngine {

namespace {

void prepareLibav() {
    static const bool prepared = [] {
        av_log_set_level(AV_LOG_QUIET);  // damaged movies are normal here, not news
        return true;
    }();
    (void)prepared;
}

// A value with a zone is that instant; one without is local wall-clock time.
std::optional<Timestamp> movieDate(const AVDictionaryEntry* entry) {
    if (entry == nullptr) return std::nullopt;
    if (auto instant = parseZonedInstant(entry->value)) return instant;
    return parseExif(entry->value);
}

}  // namespace

bool isMediaContainer(const FileHeader& header) {
    static constexpr std::array<std::string_view, 8> isoBoxes = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot", "uuid"};
    if (std::find(isoBoxes.begin(), isoBoxes.end(), header.text(4, 4)) != isoBoxes.end()) return true;
    const std::string_view riffForm = header.text(0, 4) == "RIFF" ? header.text(8, 4) : std::string_view{};
    const std::string_view aiffForm = header.text(0, 4) == "FORM" ? header.text(8, 4) : std::string_view{};
    return header.text(0, 4) == "\x1a\x45\xdf\xa3" || riffForm == "AVI " || riffForm == "AVIX" || riffForm == "WAVE" ||
           header.text(0, 16) == std::string_view("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c", 16) ||
           header.text(0, 4) == "\x06\x0e\x2b\x34" || aiffForm == "AIFF" || aiffForm == "AIFC" || header.text(0, 4) == "caff" ||
           header.text(0, 4) == "OggS" || header.text(0, 4) == "fLaC" || header.text(0, 3) == "ID3";
}

MovieDates readMovieDates(const std::string& path) {
    prepareLibav();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);  // a movie never makes us open anything else
    AVFormatContext* context = nullptr;
    // "file:" keeps a name with a colon in it from being read as a protocol.
    const int opened = avformat_open_input(&context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return {};
    MovieDates dates;
    // Only the first creation-date item counts, as in a movie's common metadata.
    const AVDictionaryEntry* item = av_dict_get(context->metadata, "com.apple.quicktime.creationdate", nullptr, 0);
    dates.mediaCreated = movieDate(item != nullptr ? item : av_dict_get(context->metadata, "date", nullptr, 0));
    dates.contentCreated = movieDate(av_dict_get(context->metadata, "creation_time", nullptr, 0));
    avformat_close_input(&context);
    return dates;
}

std::optional<Timestamp> readQuickTimeDate(const std::string& path) {
    return isMediaContainer(readFileHeader(path)) ? readMovieDates(path).mediaCreated : std::nullopt;
}

std::optional<Timestamp> readContentCreationDate(const std::string& path) {
    return isMediaContainer(readFileHeader(path)) ? readMovieDates(path).contentCreated : std::nullopt;
}

}  // namespace quorvel::DateShiftEngine
