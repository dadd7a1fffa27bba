#include "creation_date.h"
#include "date_limits.h"
#include "date_shift_engine.h"
#include "file_dates.h"

#include <unistd.h>

namespace quorvel::DateShiftEngine {

namespace {

enum class FileOutcome { updated, updatedCreationUnchanged, failed };

// The modification and access dates a file should end up with: shifted where chosen; where not
// chosen, put back as they were when ExifTool has run, since it keeps the modification date
// only to the whole second and its reading moves the access date.
struct WantedDates {
    std::optional<Timestamp> modified;
    std::optional<Timestamp> accessed;
};

WantedDates wantedDates(const FileDates& before, std::int64_t shift, const DateShiftTargets& targets, bool exiftoolRan) {
    WantedDates wanted;
    if (targets.modified) wanted.modified = before.modified.plusSeconds(shift);
    else if (exiftoolRan) wanted.modified = before.modified;
    if (targets.accessed) wanted.accessed = before.accessed.plusSeconds(shift);
    else if (exiftoolRan) wanted.accessed = before.accessed;
    return wanted;
}

FileOutcome shiftFile(const std::string& path, const FileDates& before, std::int64_t shift,
                      const DateShiftTargets& targets, bool exiftoolRan) {
    bool creationUnchanged = false;
    if (targets.created) {
        const CreationDateChange change = setCreationDate(path, before.created.plusSeconds(shift));
        if (change == CreationDateChange::failed) return FileOutcome::failed;
        creationUnchanged = change == CreationDateChange::unsupported;
    }
    const WantedDates wanted = wantedDates(before, shift, targets, exiftoolRan);
    if (wanted.modified || wanted.accessed) {
        const auto now = readFileDates(path);
        if (!now) return FileOutcome::failed;
        if (wanted.modified && *wanted.modified != now->modified && setModifiedDate(path, *wanted.modified))
            return FileOutcome::failed;
        // The access date goes last: setting the others must not move it again.
        if (wanted.accessed && *wanted.accessed != now->accessed && setAccessDate(path, *wanted.accessed))
            return FileOutcome::failed;
    }
    return creationUnchanged ? FileOutcome::updatedCreationUnchanged : FileOutcome::updated;
}

}  // namespace

DateShiftApplyResult apply(const std::vector<std::string>& listed, const DateShiftOffset& offset,
                           const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath) {
    DateShiftApplyResult result;
    // A file whose new dates cannot all be stored is left whole: neither ExifTool nor the file
    // system gets to write a clamped or half-shifted date into it.
    const std::vector<std::string> paths = withoutUnstorableShifts(listed, offset.totalSeconds(), targets, result);
    // Every file's dates are read before ExifTool touches any of them, and all shifts start there.
    std::vector<std::optional<FileDates>> before;
    before.reserve(paths.size());
    for (const auto& path : paths) before.push_back(readFileDates(path));

    bool exiftoolRan = false;
    if (targets.embedded) {
        result.exifError = "Embedded media dates need ExifTool next to this app.";
        if (exiftoolPath && access(exiftoolPath->c_str(), F_OK) == 0) {
            result.exifError = runExifShift(paths, offset.exif(), *exiftoolPath);
            exiftoolRan = true;
        }
    }

    const std::int64_t shift = offset.totalSeconds();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileOutcome outcome = before[i] ? shiftFile(paths[i], *before[i], shift, targets, exiftoolRan) : FileOutcome::failed;
        if (outcome == FileOutcome::failed) {
            ++result.failed;
            continue;
        }
        ++result.updated;
        if (outcome == FileOutcome::updatedCreationUnchanged) ++result.creationUnchanged;
    }
    return result;
}

}  // namespace quorvel::DateShiftEngine
