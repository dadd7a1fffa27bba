#pragma once

// The benchmark's reference: a snapshot read the way it was before reading became quiet, with
// exiv2 and libavformat each opening the file by name (which moves its access date). The
// program itself reads only through its own descriptor; this stays here to be measured against.
#include "dateshift/date_shift_engine.h"
#include "dateshift/date_text.h"
#include "dateshift/file_dates.h"
#include "dateshift/file_header.h"
#include "dateshift/movie_date_reader.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/matroskavideo.hpp>
#include <exiv2/quicktimevideo.hpp>
#include <exiv2/riffvideo.hpp>
extern "C" {
#include <libavformat/avformat.h>
}

#include <array>
#include <optional>
#include <string>

namespace quorvel::SnapshotByName {

inline std::optional<Timestamp> exifDate(const std::string& path) {
    static const std::array<Exiv2::ExifKey, 3> keys = {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                                       Exiv2::ExifKey("Exif.Photo.DateTimeDigitized"),
                                                       Exiv2::ExifKey("Exif.Image.DateTime")};
    try {
        const auto image = Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(path)));
        image->readMetadata();
        for (const auto& key : keys) {
            const auto found = image->exifData().findKey(key);
            if (found == image->exifData().end()) continue;
            if (const auto date = DateShiftEngine::parseExif(found->toString())) return date;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

inline std::optional<Timestamp> movieDate(const std::string& path) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    const int opened = avformat_open_input(&context, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return std::nullopt;
    const AVDictionaryEntry* item = av_dict_get(context->metadata, "com.apple.quicktime.creationdate", nullptr, 0);
    if (item == nullptr) item = av_dict_get(context->metadata, "date", nullptr, 0);
    std::optional<Timestamp> date;
    if (item != nullptr) date = DateShiftEngine::parseZonedInstant(item->value);
    avformat_close_input(&context);
    return date;
}

// The file's dates and the embedded date: exiv2 asked first wherever it claims to read Exif
// (ISO media included), then libavformat for a movie.
inline std::optional<Timestamp> snapshot(const std::string& path) {
    if (!DateShiftEngine::readFileDates(path)) return std::nullopt;
    // The first bytes were already read quietly, and still are.
    const DateShiftEngine::FileHeader header = DateShiftEngine::readFileHeader(DateShiftEngine::QuietFile(path));
    const int type = Exiv2::ImageFactory::getType(header.data(), static_cast<long>(header.size));
    const bool exiv2Movie = type == Exiv2::ImageType::qtime || type == Exiv2::ImageType::riff || type == Exiv2::ImageType::mkv;
    if (type != Exiv2::ImageType::none && !exiv2Movie && Exiv2::ImageFactory::checkMode(type, Exiv2::mdExif) != Exiv2::amNone)
        if (auto date = exifDate(path)) return date;
    return DateShiftEngine::isMediaContainer(header) ? movieDate(path) : std::nullopt;
}

}  // namespace quorvel::SnapshotByName
