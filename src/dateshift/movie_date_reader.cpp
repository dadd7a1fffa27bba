/*
 * Reads creation dates from movie and sound containers with libavformat, which is fed through read
 * and seek callbacks over an already opened QuietFile, so nothing is opened by name. In the two
 * path-based readers, a check of the first bytes decides whether to read at all. The creation-date
 * item, or else the date item, gives the media date, and creation_time gives the content date.
 * Each value is parsed as a zoned instant, else as local wall-clock text.
 */
#include "dateshift/movie_date_reader.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/date_text.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace quorvel::DateShiftEngine {

namespace {

void prepareLibav() {
    // A function-local static runs its initializer once, so the log level is set before the first
    // read and never again.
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

// libavformat reads through these, from the descriptor; `opaque` is a MovieSource.
struct MovieSource {
    const QuietFile& file;
    // This is kept apart from the descriptor's offset, since readAt reads at an explicit position.
    std::uint64_t position = 0;
};

int readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* source = static_cast<MovieSource*>(opaque);
    const std::size_t got = source->file.readAt(source->position, buffer, static_cast<std::size_t>(size));
    // A failed read also comes back as zero and so ends the input.
    if (got == 0) return AVERROR_EOF;
    source->position += got;
    return static_cast<int>(got);
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<MovieSource*>(opaque);
    const auto size = static_cast<std::int64_t>(source->file.size());
    // AVSEEK_SIZE asks only for the size, taken as it was when the file was opened, and leaves the
    // position alone.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: base = static_cast<std::int64_t>(source->position); break;
    case SEEK_END: base = size; break;
    default: return AVERROR(EINVAL);
    }
    // Rejects a result below zero or beyond INT64_MAX: with position 100, SEEK_CUR and offset
    // -200, base 100 is less than 200. A position past the end is allowed, and reads there return
    // end of file.
    if (offset < 0 ? base < -offset : offset > INT64_MAX - base) return AVERROR(EINVAL);
    source->position = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

struct IoContextFree {
    void operator()(AVIOContext* io) const {
        // Frees io->buffer rather than the pointer first given, since libavformat may replace the
        // buffer.
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

}  // namespace

bool isMediaContainer(const FileHeader& header) {
    static constexpr std::array<std::string_view, 8> isoBoxes = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot", "uuid"};
    if (std::find(isoBoxes.begin(), isoBoxes.end(), header.text(4, 4)) != isoBoxes.end()) return true;
    const std::string_view riffForm = header.text(0, 4) == "RIFF" ? header.text(8, 4) : std::string_view{};
    const std::string_view aiffForm = header.text(0, 4) == "FORM" ? header.text(8, 4) : std::string_view{};
    // text() is empty when the header is shorter than the compared span, so a short file fails
    // these tests.
    return header.text(0, 4) == "\x1a\x45\xdf\xa3" || riffForm == "AVI " || riffForm == "AVIX" || riffForm == "WAVE" ||
           header.text(0, 16) == std::string_view("\x30\x26\xb2\x75\x8e\x66\xcf\x11\xa6\xd9\x00\xaa\x00\x62\xce\x6c", 16) ||
           header.text(0, 4) == "\x06\x0e\x2b\x34" || aiffForm == "AIFF" || aiffForm == "AIFC" || header.text(0, 4) == "caff" ||
           header.text(0, 4) == "OggS" || header.text(0, 4) == "fLaC" || header.text(0, 3) == "ID3";
}

MovieDates readMovieDates(const QuietFile& file) {
    if (!file.isOpen()) return {};
    prepareLibav();
    constexpr int bufferSize = 32 << 10;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    if (buffer == nullptr) return {};
    MovieSource source{file};
    const std::unique_ptr<AVIOContext, IoContextFree> io(
        avio_alloc_context(buffer, bufferSize, 0, &source, readPacket, nullptr, seekTo));
    // Without an I/O context, the buffer is still ours to free.
    if (!io) {
        av_free(buffer);
        return {};
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return {};
    // The context reads through our callbacks; io is declared first, so it is destroyed only after
    // the context is closed.
    context->pb = io.get();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);  // a movie never makes us open anything else
    // On failure the context is freed; the I/O context stays ours.
    const int opened = avformat_open_input(&context, "", nullptr, &options);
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
    const QuietFile file(path);
    return isMediaContainer(readFileHeader(file)) ? readMovieDates(file).mediaCreated : std::nullopt;
}

std::optional<Timestamp> readContentCreationDate(const std::string& path) {
    const QuietFile file(path);
    return isMediaContainer(readFileHeader(file)) ? readMovieDates(file).contentCreated : std::nullopt;
}

}  // namespace quorvel::DateShiftEngine
