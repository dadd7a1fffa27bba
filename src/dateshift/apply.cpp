#include "dateshift/apply_steps.h"
#include "dateshift/creation_date.h"
#include "dateshift/date_limits.h"
#include "dateshift/date_shift_engine.h"

#include <unistd.h>

#include <cstring>
#include <utility>

namespace quorvel::DateShiftEngine {

namespace {

void fail(FileShift& file, std::string reason) {
    if (!file.failure) file.failure = std::move(reason);
}

std::string failedCall(const char* what, const PosixError& error) {
    return std::string(what) + std::strerror(error.code);
}

// ExifTool shifts a date to before 1970 only in a command where it is the first of its kind (see
// refusedShift in the runner). A day's margin covers the zone, since ExifTool reckons the date's
// wall-clock as UTC.
constexpr std::int64_t nearestSafeFromEpoch = 86400;

bool endsNearEpoch(const std::optional<Timestamp>& date, std::int64_t shift) {
    return date && date->seconds + shift < nearestSafeFromEpoch;
}

// Every file's dates are read before ExifTool touches any of them, and all shifts start there.
// A file that cannot be read is left alone, and so is one whose new dates cannot all be stored:
// neither ExifTool nor the file system gets to write a clamped or half-shifted date into it.
std::vector<FileShift> readBefore(const std::vector<std::string>& paths, std::int64_t shift, const DateShiftTargets& targets) {
    std::vector<FileShift> files(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        PosixError error;
        files[i].before = readFileDates(paths[i], &error);
        if (!files[i].before) {
            files[i].leftAlone = true;
            fail(files[i], failedCall("could not read its dates: ", error));
        } else if (auto refusal = unstorableShift(paths[i], *files[i].before, shift, targets)) {
            files[i].leftAlone = true;
            fail(files[i], std::move(*refusal));
        } else if (targets.embedded) {
            files[i].embeddedBefore = readEmbeddedDate(paths[i]).value;
        }
    }
    return files;
}

// Sets the file's chosen dates from its own dates before.
void shiftOwnDates(const std::string& path, std::int64_t shift, const DateShiftTargets& targets, FileShift& file) {
    const FileDates& before = *file.before;
    writeOwnDates(path, {before.created.plusSeconds(shift), before.modified.plusSeconds(shift),
                         before.accessed.plusSeconds(shift), before.createdKnown},
                  targets, file);
}

// Everything that went wrong for the file, and where its own dates were shifted although its
// embedded date was not, that they were.
std::string reason(const FileShift& file) {
    if (!file.embeddedFailure) return *file.failure;
    if (file.failure) return *file.failure + "; " + *file.embeddedFailure;
    const bool ownDatesMoved = file.wanted && file.before && *file.wanted != *file.before;
    return (ownDatesMoved ? "file dates shifted, " : "") + *file.embeddedFailure;
}

}  // namespace

// The dates not chosen are put back as they were when the embedded step ran, since ExifTool keeps
// the modification date only to the whole second and reading a file moves its access date.
void writeOwnDates(const std::string& path, const FileDates& newDates, const DateShiftTargets& targets, FileShift& file) {
    const FileDates& before = *file.before;
    FileDates wanted = before;
    if (targets.created) {
        PosixError error;
        switch (setCreationDate(path, newDates.created, &error)) {
        case CreationDateChange::changed:
            wanted.created = newDates.created;
            break;
        case CreationDateChange::unsupported:
            file.creationUnchanged = true;
            break;
        case CreationDateChange::failed:
            return fail(file, failedCall("created date not set: ", error));
        }
    }
    if (targets.modified) wanted.modified = newDates.modified;
    if (targets.accessed) wanted.accessed = newDates.accessed;
    file.wanted = wanted;
    if (!targets.modified && !targets.accessed && !targets.embedded) return;

    PosixError error;
    const auto now = readFileDates(path, &error);
    if (!now) return fail(file, failedCall("could not read its dates: ", error));
    const bool restore = targets.embedded;
    if ((targets.modified || restore) && now->modified != wanted.modified) {
        if (auto refused = setModifiedDate(path, wanted.modified)) return fail(file, failedCall("modified date not set: ", *refused));
    }
    // The access date goes last: setting the others must not move it again.
    if ((targets.accessed || restore) && now->accessed != wanted.accessed) {
        if (auto refused = setAccessDate(path, wanted.accessed)) return fail(file, failedCall("accessed date not set: ", *refused));
    }
}

std::optional<std::string> shiftEmbedded(const std::vector<std::string>& paths, std::int64_t shift,
                                         const std::string& exifShift, const std::optional<std::string>& exiftoolPath,
                                         std::vector<FileShift>& files) {
    std::optional<std::string> error = "Embedded media dates need ExifTool next to this app.";
    std::string unchanged = std::string(embeddedNotChanged) + "ExifTool not found";
    if (exiftoolPath && access(exiftoolPath->c_str(), F_OK) == 0) {
        std::vector<std::string> handed;
        std::vector<std::size_t> positions;
        std::vector<bool> apart;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (files[i].leftAlone) continue;
            handed.push_back(paths[i]);
            positions.push_back(i);
            apart.push_back(endsNearEpoch(files[i].embeddedBefore, shift));
        }
        ExifShiftReport report = runExifShift(handed, exifShift, *exiftoolPath, apart);
        for (std::size_t k = 0; k < handed.size(); ++k) {
            if (report.notChanged[k]) fail(files[positions[k]], std::move(*report.notChanged[k]));
        }
        error = std::move(report.error);
        unchanged = error ? std::string(embeddedNotChanged) + "ExifTool failed" : std::string(exiftoolCouldNotWrite);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileShift& file = files[i];
        if (file.leftAlone || file.failure || !file.embeddedBefore) continue;
        if (auto mismatch = embeddedMismatch(*file.embeddedBefore, readEmbeddedDate(paths[i]).value, shift, unchanged))
            fail(file, std::move(*mismatch));
    }
    return error;
}

ApplyRun shiftFiles(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                    const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath) {
    ApplyRun run;
    const std::int64_t shift = offset.totalSeconds();
    run.files = readBefore(paths, shift, targets);
    if (targets.embedded) run.exifError = shiftEmbedded(paths, shift, offset.exif(), exiftoolPath, run.files);
    // A file ExifTool failed on still has its own dates shifted, as asked, and read back; it stays
    // failed, and its reason says what did change.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileShift& file = run.files[i];
        if (file.leftAlone) continue;
        file.embeddedFailure = std::exchange(file.failure, std::nullopt);
        shiftOwnDates(paths[i], shift, targets, file);
    }
    return run;
}

DateShiftApplyResult tally(const std::vector<std::string>& paths, const ApplyRun& run) {
    DateShiftApplyResult result;
    result.exifError = run.exifError;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileShift& file = run.files[i];
        if (file.failure || file.embeddedFailure) {
            ++result.failed;
            result.failures.push_back({paths[i], reason(file)});
            continue;
        }
        ++result.updated;
        if (file.creationUnchanged) ++result.creationUnchanged;
    }
    return result;
}

DateShiftApplyResult apply(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                           const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath) {
    ApplyRun run = shiftFiles(paths, offset, targets, exiftoolPath);
    checkFileDates(paths, run);
    return tally(paths, run);
}

}  // namespace quorvel::DateShiftEngine
