#include "dateshift/apply_steps.h"
#include "dateshift/date_shift_engine.h"

#include <cmath>
#include <ctime>

namespace quorvel::DateShiftEngine {

namespace {

// A file system that cannot hold a date clamps it to its own limit without an error; one with
// coarse dates (FAT keeps the access day only) rounds it by a day at most.
constexpr double mostRounding = 2 * 86400;

std::optional<std::string> mismatch(const char* which, const Timestamp& stored, const Timestamp& wanted) {
    if (stored == wanted) return std::nullopt;
    if (std::abs(stored.secondsSince(wanted)) > mostRounding)
        return std::string(which) + " date outside what this file system can store";
    return std::string(which) + " date rounded by this file system";
}

void checkFile(const std::string& path, FileShift& file) {
    PosixError error;
    const auto after = readFileDates(path, &error);
    if (!after) {
        file.failure = "could not read its dates again: " + error.description;
        return;
    }
    const FileDates& wanted = *file.wanted;
    std::optional<std::string> wrong;
    if (wanted.createdKnown && after->createdKnown) wrong = mismatch("created", after->created, wanted.created);
    if (!wrong) wrong = mismatch("modified", after->modified, wanted.modified);
    if (!wrong) wrong = mismatch("accessed", after->accessed, wanted.accessed);
    file.failure = std::move(wrong);
}

// The shift as ExifTool makes it on a date without a zone: on the local calendar and clock,
// which differs from adding seconds across a change to or from summer time.
std::optional<Timestamp> shiftedOnLocalClock(const Timestamp& date, std::int64_t shift) {
    const auto seconds = static_cast<std::time_t>(date.seconds);
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) return std::nullopt;
    fields.tm_mday += static_cast<int>(shift / 86400);
    fields.tm_sec += static_cast<int>(shift % 86400);
    timegm(&fields);  // normalises the fields as plain calendar arithmetic
    fields.tm_isdst = -1;
    const std::time_t shifted = std::mktime(&fields);
    return Timestamp{static_cast<std::int64_t>(shifted), date.nanoseconds};
}

}  // namespace

std::optional<std::string> embeddedMismatch(const Timestamp& before, const std::optional<Timestamp>& after,
                                            std::int64_t shift, const std::string& unchanged) {
    if (!after) return "embedded date no longer readable";
    if (*after == before.plusSeconds(shift) || after == shiftedOnLocalClock(before, shift)) return std::nullopt;
    if (*after == before) return unchanged;
    return "embedded date moved to " + stamp(*after) + " instead of " + stamp(before.plusSeconds(shift));
}

void checkFileDates(const std::vector<std::string>& paths, ApplyRun& run) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileShift& file = run.files[i];
        if (!file.failure && file.wanted) checkFile(paths[i], file);
    }
}

}  // namespace quorvel::DateShiftEngine
