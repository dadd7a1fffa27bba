#include "dateshift/movie_header_dates.h"

#include <optional>
#include <string_view>

namespace quorvel::DateShiftEngine {

namespace {

constexpr std::int64_t secondsFrom1904To1970 = 2'082'844'800;
// A movie's header box holds a few kilobytes per track; anything far larger is not one.
constexpr std::uint64_t largestHeader = 64 << 20;
constexpr int mostTopLevelBoxes = 10'000;

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

struct Box {
    std::string_view type;
    std::uint64_t headerSize = 0;
    std::uint64_t size = 0;  // header included
};

// The box whose header starts `bytes` (of which `available` are at hand), within `remaining`
// bytes; absent when its sizes do not fit.
std::optional<Box> boxAt(const unsigned char* bytes, std::uint64_t available, std::uint64_t remaining) {
    if (available < 8 || remaining < 8) return std::nullopt;
    Box box{{reinterpret_cast<const char*>(bytes) + 4, 4}, 8, bigEndian(bytes, 4)};
    if (box.size == 1) {  // a 64-bit size follows the type
        if (available < 16) return std::nullopt;
        box.headerSize = 16;
        box.size = bigEndian(bytes + 8, 8);
    } else if (box.size == 0) {  // up to the end
        box.size = remaining;
    }
    if (box.size < box.headerSize || box.size > remaining) return std::nullopt;
    return box;
}

// Calls `visit` with the type and the content of every box in `content`.
template <typename Visit>
void eachBox(const unsigned char* content, std::uint64_t length, Visit visit) {
    std::uint64_t at = 0;
    while (const auto box = boxAt(content + at, length - at, length - at)) {
        visit(box->type, content + at + box->headerSize, box->size - box->headerSize);
        at += box->size;
    }
}

// A full box's version byte, flags, then creation and modification dates in 32 or 64 bits.
void addShortDates(const unsigned char* content, std::uint64_t length, std::vector<std::int64_t>& dates) {
    if (length < 12 || content[0] != 0) return;
    for (const unsigned char* field : {content + 4, content + 8}) {
        if (const auto value = bigEndian(field, 4)) dates.push_back(static_cast<std::int64_t>(value) - secondsFrom1904To1970);
    }
}

std::vector<std::int64_t> datesInMovieBox(const std::vector<unsigned char>& movie) {
    std::vector<std::int64_t> dates;
    eachBox(movie.data(), movie.size(), [&](std::string_view type, const unsigned char* content, std::uint64_t length) {
        if (type == "mvhd") addShortDates(content, length, dates);
        if (type != "trak") return;
        eachBox(content, length, [&](std::string_view trackPart, const unsigned char* inner, std::uint64_t innerLength) {
            if (trackPart == "tkhd") addShortDates(inner, innerLength, dates);
            if (trackPart != "mdia") return;
            eachBox(inner, innerLength, [&](std::string_view mediaPart, const unsigned char* media, std::uint64_t mediaLength) {
                if (mediaPart == "mdhd") addShortDates(media, mediaLength, dates);
            });
        });
    });
    return dates;
}

}  // namespace

std::vector<std::int64_t> readShortMovieHeaderDates(const QuietFile& file) {
    // The movie box may come before or after the media data; the top-level boxes are walked by
    // their headers alone until it turns up.
    std::uint64_t at = 0;
    for (int count = 0; count < mostTopLevelBoxes && at < file.size(); ++count) {
        unsigned char header[16];
        const std::size_t got = file.readAt(at, header, sizeof header);
        const auto box = boxAt(header, got, file.size() - at);
        if (!box) break;
        if (box->type == "moov") {
            const std::uint64_t length = box->size - box->headerSize;
            if (length > largestHeader) break;
            std::vector<unsigned char> movie(length);
            if (file.readAt(at + box->headerSize, movie.data(), movie.size()) != movie.size()) break;
            return datesInMovieBox(movie);
        }
        at += box->size;
    }
    return {};
}

}  // namespace quorvel::DateShiftEngine
