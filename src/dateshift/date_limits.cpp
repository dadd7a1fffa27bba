#include "dateshift/date_limits.h"

#include "dateshift/creation_date.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/file_header.h"
#include "dateshift/movie_date_reader.h"
#include "dateshift/movie_header_dates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <limits>

namespace quorvel::DateShiftEngine {

namespace {

// statfs types, as the kernel's magic.h has them.
constexpr long extMagic = 0xEF53;
constexpr long btrfsMagic = 0x9123683E;
constexpr long tmpfsMagic = 0x01021994;
constexpr long msdosMagic = 0x4D44;
constexpr long exfatMagic = 0x2011BAB0;
constexpr long ntfsMagic = 0x5346544E;
constexpr long ntfs3Magic = 0x7366746E;

constexpr DateRange signed32{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
constexpr DateRange everything{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
// ext4's extra bits carry two more bits of seconds: up to 2446-05-10 22:38:55 UTC.
constexpr DateRange extExtended{signed32.earliest, 15'032'385'535};
// FAT keeps local time from 1980 to 2107: a day off each end leaves room for any time zone.
constexpr DateRange fat{315'619'200, 4'354'732'798};  // 1980-01-02 00:00:00 ... 2107-12-30 23:59:58 UTC
// NTFS counts 100-ns ticks from 1601 in 63 bits.
constexpr DateRange ntfs{-11'644'473'600, 910'692'730'085};

// ext4 reports a birth time only from an inode with room for it, which is then also room for the
// extra time bits: that is the one sign of them a user can read.
bool hasExtraTimeBits(const std::string& path) {
    struct statx info {};
    return statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME);
}

std::optional<DateRange> movieHeaderDates(const std::string& path) {
    const QuietFile file(path);
    if (!isMediaContainer(readFileHeader(file))) return std::nullopt;
    const std::vector<std::int64_t> dates = readShortMovieHeaderDates(file);
    if (dates.empty()) return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(dates.begin(), dates.end());
    return DateRange{*earliest, *latest};
}

}  // namespace

DateRange fileSystemDateRange(long type, bool extraTimeBits) {
    switch (type) {
    case extMagic: return extraTimeBits ? extExtended : signed32;
    case btrfsMagic:
    case tmpfsMagic: return everything;
    case msdosMagic:
    case exfatMagic: return fat;
    case ntfsMagic:
    case ntfs3Magic: return ntfs;
    default: return signed32;  // xfs among them: whether it has its big timestamps cannot be read
    }
}

DateRange fileSystemDateRangeOf(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return signed32;
    const auto type = static_cast<long>(info.f_type);
    return fileSystemDateRange(type, type == extMagic && hasExtraTimeBits(path));
}

DateLimits readDateLimits(const std::string& path) { return {fileSystemDateRangeOf(path), movieHeaderDates(path)}; }

std::optional<Timestamp> shiftedWithin(const Timestamp& date, std::int64_t shift, const DateRange& range) {
    const auto shifted = date.plusSecondsChecked(shift);
    if (!shifted || !range.holds(*shifted)) return std::nullopt;
    return shifted;
}

bool creationCanShift(const Timestamp& created, std::int64_t shift) {
    const auto shifted = created.plusSecondsChecked(shift);
    return shifted && fileTimeFrom(*shifted);
}

bool movieHeaderCanShift(const DateLimits& limits, std::int64_t shift) {
    if (!limits.movieHeaderDates) return true;
    return shiftedWithin({limits.movieHeaderDates->earliest, 0}, shift, movieHeaderRange) &&
           shiftedWithin({limits.movieHeaderDates->latest, 0}, shift, movieHeaderRange);
}

std::optional<std::string> shiftRefusal(const DateLimits& limits, const FileDates& before, std::int64_t shift,
                                        const DateShiftTargets& targets, bool creationSettable) {
    const auto outside = [&](const Timestamp& date) { return !shiftedWithin(date, shift, limits.fileSystem); };
    if ((targets.modified && outside(before.modified)) || (targets.accessed && outside(before.accessed)))
        return outsideFileSystem;
    if (targets.created && creationSettable && !creationCanShift(before.created, shift)) return outsideFileSystem;
    if (targets.embedded && !movieHeaderCanShift(limits, shift)) return outsideMovieHeader;
    return std::nullopt;
}

std::optional<std::string> unstorableShift(const std::string& path, const FileDates& before, std::int64_t shift,
                                           const DateShiftTargets& targets) {
    const bool creationSettable = targets.created && canSetCreationDate(path);
    // The movie header matters only when embedded dates move.
    const DateLimits limits{fileSystemDateRangeOf(path), targets.embedded ? movieHeaderDates(path) : std::nullopt};
    return shiftRefusal(limits, before, shift, targets, creationSettable);
}

}  // namespace quorvel::DateShiftEngine
