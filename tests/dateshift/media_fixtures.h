#pragma once

#include "dateshift/timestamp.h"
#include "timestamp_print.h"

#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

// Runs ffmpeg quietly; the format follows the output name's extension. True on success.
inline bool ffmpeg(const std::string& arguments, const std::string& output) {
    return std::system(("ffmpeg -nostdin -v error -y " + arguments + " '" + output + "'").c_str()) == 0;
}

// A tiny grey picture in the format the name's extension says.
inline bool makeImage(const std::string& path) { return ffmpeg("-f lavfi -i color=c=gray:s=16x16 -frames:v 1", path); }

// A tenth of a second of grey video with the given extra ffmpeg arguments (metadata).
inline bool makeMovie(const std::string& path, const std::string& metadata) {
    return ffmpeg("-f lavfi -i color=c=gray:s=16x16 -t 0.1 " + metadata, path);
}

inline void writeExif(const std::string& path, const std::vector<std::pair<std::string, std::string>>& tags) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& [key, value] : tags) image->exifData()[key] = value;
    image->writeMetadata();
}

inline void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Sets both dates to the nanosecond, not following a symbolic link when told so.
inline bool setDates(const std::string& path, const Timestamp& modified, const Timestamp& accessed, bool followLinks = true) {
    const timespec times[2] = {accessed.toTimespec(), modified.toTimespec()};
    return utimensat(AT_FDCWD, path.c_str(), times, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// A small text file with both dates set to the nanosecond.
inline std::string makeDatedFile(const std::string& path, const Timestamp& modified, const Timestamp& accessed) {
    writeText(path, "content");
    return setDates(path, modified, accessed) ? path : std::string();
}

struct StatDates {
    Timestamp modified;
    Timestamp accessed;
    Timestamp born;
    bool hasBirth = false;
};

inline StatDates statDates(const std::string& path) {
    struct statx info {};
    statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &info);
    auto from = [](const statx_timestamp& t) { return Timestamp{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)}; };
    return {from(info.stx_mtime), from(info.stx_atime), from(info.stx_btime), (info.stx_mask & STATX_BTIME) != 0};
}

}  // namespace quorvel
