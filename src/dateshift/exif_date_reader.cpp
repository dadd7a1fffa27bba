#include "dateshift/exif_date_reader.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/date_text.h"
#include "dateshift/jpeg_segments.h"
#include "dateshift/quiet_file_io.h"

#include <exiv2/exiv2.hpp>
#ifdef EXV_ENABLE_VIDEO
#include <exiv2/matroskavideo.hpp>
#include <exiv2/quicktimevideo.hpp>
#include <exiv2/riffvideo.hpp>
#endif
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel::DateShiftEngine {

namespace {

void prepareExiv2() {
    static const bool prepared = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);  // broken files are normal here, not news
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);  // Canon CR3 and other ISO-media stills
        return true;
    }();
    (void)prepared;
}

// The wall-clock text read in the zone the file gives beside it, such as "+09:00".
std::optional<Timestamp> zonedDate(const std::string& date, const Exiv2::ExifData& exif, const Exiv2::ExifKey& zoneKey) {
    const auto zone = exif.findKey(zoneKey);
    const auto start = date.find_first_not_of(" \t\r\n");
    if (zone == exif.end() || start == std::string::npos) return std::nullopt;
    // Sub-seconds are dropped, as from the local reading.
    return parseZonedInstant(date.substr(start, 19) + zone->toString());
}

std::optional<ExifDate> dateFrom(const Exiv2::ExifData& exif) {
    // Each date with the tag that holds its zone.
    static const std::array<std::pair<Exiv2::ExifKey, Exiv2::ExifKey>, 3> keys = {{
        {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"), Exiv2::ExifKey("Exif.Photo.OffsetTimeOriginal")},
        {Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"), Exiv2::ExifKey("Exif.Photo.OffsetTimeDigitized")},
        {Exiv2::ExifKey("Exif.Image.DateTime"), Exiv2::ExifKey("Exif.Photo.OffsetTime")},
    }};
    for (const auto& [dateKey, zoneKey] : keys) {
        const auto found = exif.findKey(dateKey);
        if (found == exif.end()) continue;
        const std::string text = found->toString();
        if (const auto date = parseExif(text)) return ExifDate{*date, zonedDate(text, exif, zoneKey)};
    }
    return std::nullopt;
}

// HEIF's Exif item starts with a 4-byte big-endian count of bytes to skip before the TIFF header;
// some writers also leave the JPEG-style "Exif\0\0" in front of it.
std::optional<ExifDate> dateFromHeifExifItem(const std::vector<std::uint8_t>& item) {
    if (item.size() < 4) return std::nullopt;
    std::size_t start = 4 + ((std::size_t{item[0]} << 24) | (std::size_t{item[1]} << 16) |
                             (std::size_t{item[2]} << 8) | std::size_t{item[3]});
    static constexpr std::array<std::uint8_t, 6> jpegPrefix = {'E', 'x', 'i', 'f', 0, 0};
    if (start + jpegPrefix.size() <= item.size() && std::equal(jpegPrefix.begin(), jpegPrefix.end(), item.begin() + static_cast<std::ptrdiff_t>(start)))
        start += jpegPrefix.size();
    if (start >= item.size()) return std::nullopt;
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, item.data() + start, static_cast<std::uint32_t>(item.size() - start));
    return dateFrom(exif);
}

bool hasHeifBrand(const FileHeader& header) {
    if (header.text(4, 4) != "ftyp") return false;
    const unsigned char* box = header.data();
    const std::size_t boxSize = (std::size_t{box[0]} << 24) | (std::size_t{box[1]} << 16) | (std::size_t{box[2]} << 8) | box[3];
    static constexpr std::array<std::string_view, 11> brands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                                "mif1", "mif2", "msf1", "avif", "avis"};
    // The major brand at 8, the minor version at 12, then the compatible brands.
    for (std::size_t at = 8; at + 4 <= std::min(boxSize, header.size); at += at == 8 ? 8 : 4)
        if (std::find(brands.begin(), brands.end(), header.text(at, 4)) != brands.end()) return true;
    return false;
}

// exiv2's movie readers claim Exif but only ever fill in XMP; movies go to libavformat. (Its ASF
// reader stays in: its header does not build on its own, and WMV files are rare.)
bool isExiv2Movie(int type) {
#ifdef EXV_ENABLE_VIDEO
    return type == Exiv2::ImageType::qtime || type == Exiv2::ImageType::riff || type == Exiv2::ImageType::mkv;
#else
    (void)type;
    return false;
#endif
}

// The exiv2 type of a file it reads Exif from, or none; exiv2 judges by the first bytes alone.
int exiv2TypeWithExif(const FileHeader& header) {
    if (header.size == 0) return Exiv2::ImageType::none;
    prepareExiv2();
    try {
        const int type = Exiv2::ImageFactory::getType(header.data(), static_cast<long>(header.size));
        if (type != Exiv2::ImageType::none && !isExiv2Movie(type) &&
            Exiv2::ImageFactory::checkMode(type, Exiv2::mdExif) != Exiv2::amNone)
            return type;
    } catch (const std::exception&) {
    }
    return Exiv2::ImageType::none;
}

std::optional<ExifDate> dateFromImage(Exiv2::BasicIo::AutoPtr io) {
    prepareExiv2();
    try {
        const auto image = Exiv2::ImageFactory::open(io);
        if (!image.get()) return std::nullopt;
        image->readMetadata();
        return dateFrom(image->exifData());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// exiv2 reads a JPEG only up to its first scan; handing it just that part from memory spares it
// the many small reads and seeks it makes on a file, which cost more than the decoding.
std::optional<ExifDate> jpegExifDate(const QuietFile& file, const std::string& path, const FileHeader& header) {
    const auto fromMemory = [](const unsigned char* data, std::size_t length) {
        return dateFromImage(Exiv2::BasicIo::AutoPtr(new Exiv2::MemIo(data, static_cast<long>(length))));
    };
    if (const auto length = jpegMetadataLength(header.data(), header.size)) return fromMemory(header.data(), *length);
    if (header.size == FileHeader::capacity) {  // the file goes on: look further, up to a bound
        for (const std::size_t limit : {std::size_t{64} << 10, std::size_t{1} << 20}) {
            const std::vector<unsigned char> prefix = readFilePrefix(file, limit);
            if (const auto length = jpegMetadataLength(prefix.data(), prefix.size())) return fromMemory(prefix.data(), *length);
            if (prefix.size() < limit) break;
        }
    }
    return readExifDateWithExiv2(file, path);
}

// libheif reads through these, from the descriptor; `userdata` is a HeifSource.
struct HeifSource {
    const QuietFile& file;
    std::int64_t position = 0;
};

constexpr heif_reader heifReader{
    1,
    [](void* userdata) { return static_cast<HeifSource*>(userdata)->position; },
    [](void* data, size_t size, void* userdata) {
        auto* source = static_cast<HeifSource*>(userdata);
        if (source->file.readAt(static_cast<std::uint64_t>(source->position), data, size) != size) return -1;
        source->position += static_cast<std::int64_t>(size);
        return 0;
    },
    [](std::int64_t position, void* userdata) {
        auto* source = static_cast<HeifSource*>(userdata);
        if (position < 0 || static_cast<std::uint64_t>(position) > source->file.size()) return -1;
        source->position = position;
        return 0;
    },
    [](std::int64_t target, void* userdata) {
        return static_cast<std::uint64_t>(target) <= static_cast<HeifSource*>(userdata)->file.size()
                   ? heif_reader_grow_status_size_reached
                   : heif_reader_grow_status_size_beyond_eof;
    },
};

}  // namespace

std::optional<ExifDate> readExifDateWithLibheif(const QuietFile& file) {
    if (!file.isOpen()) return std::nullopt;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    HeifSource source{file};
    if (!context || heif_context_read_from_reader(context.get(), &heifReader, &source, nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok) return std::nullopt;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(primary, heif_image_handle_release);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1) return std::nullopt;
    std::vector<std::uint8_t> item(heif_image_handle_get_metadata_size(handle.get(), id));
    if (heif_image_handle_get_metadata(handle.get(), id, item.data()).code != heif_error_Ok) return std::nullopt;
    prepareExiv2();
    try {
        return dateFromHeifExifItem(item);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ExifDate> readExifDateWithExiv2(const QuietFile& file, const std::string& path) {
    if (!file.isOpen()) return std::nullopt;
    return dateFromImage(Exiv2::BasicIo::AutoPtr(new QuietFileIo(file, path)));
}

std::optional<ExifDate> readExifDate(const QuietFile& file, const std::string& path, const FileHeader& header) {
    if (hasHeifBrand(header))
        if (auto date = readExifDateWithLibheif(file)) return date;
    const int type = exiv2TypeWithExif(header);
    if (type == Exiv2::ImageType::jpeg) return jpegExifDate(file, path, header);
    return type != Exiv2::ImageType::none ? readExifDateWithExiv2(file, path) : std::nullopt;
}

std::optional<Timestamp> readExifDate(const std::string& path) {
    const QuietFile file(path);
    const auto date = readExifDate(file, path, readFileHeader(file));
    return date ? std::optional(date->local) : std::nullopt;
}

}  // namespace quorvel::DateShiftEngine
