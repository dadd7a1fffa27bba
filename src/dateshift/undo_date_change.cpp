#include "undo_date_change.h"

#include "apply_steps.h"
#include "creation_date.h"
#include "date_shift_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {

using namespace DateShiftEngine;

namespace {

// What undo writes to one file.
struct Work {
    bool dates = false;     // some file-system date is as the change left it
    bool embedded = false;  // its embedded date is as the change left it
    std::optional<Timestamp> embeddedNow;
};

// A date is the change's own when it is the one the change found or the one it left.
bool ours(const Timestamp& now, const Timestamp& before, const Timestamp& after) { return now == before || now == after; }
bool moved(const Timestamp& now, const Timestamp& before, const Timestamp& after) { return now == after && after != before; }

// Decides what to do about one file: nothing, with the outcome, or the work filled in. The access
// date decides nothing about "changed since", since merely reading a file moves it.
std::optional<UndoneFile> plan(const DateChangeRecord& record, const JournaledFile& file, Work& work) {
    PosixError error;
    FileIdentity identity;
    const std::optional<FileDates> now = readFileDates(file.path, &error, &identity);
    if (!now) {
        if (error.code == ENOENT || error.code == ENOTDIR) return UndoneFile{file.path, UndoOutcome::skipped, "no longer there"};
        return UndoneFile{file.path, UndoOutcome::failed, "could not read its dates: " + error.description};
    }
    if (identity != file.identity) return UndoneFile{file.path, UndoOutcome::skipped, "replaced by another file since"};
    const FileDates& before = file.before;
    const FileDates& after = file.after;
    const bool createdCompared = before.createdKnown && now->createdKnown;
    if ((createdCompared && !ours(now->created, before.created, after.created)) || !ours(now->modified, before.modified, after.modified))
        return UndoneFile{file.path, UndoOutcome::skipped, "changed since"};
    work.dates = (createdCompared && moved(now->created, before.created, after.created)) ||
                 moved(now->modified, before.modified, after.modified) || moved(now->accessed, before.accessed, after.accessed);
    if (record.kind == DateChangeKind::offset && record.targets.embedded && file.embeddedBefore) {
        work.embeddedNow = readEmbeddedDate(file.path).value;
        if (work.embeddedNow != file.embeddedBefore) {
            if (embeddedMismatch(*file.embeddedBefore, work.embeddedNow, record.offsetSeconds, {}))
                return UndoneFile{file.path, UndoOutcome::skipped, "embedded date changed since"};
            work.embedded = true;
        }
    }
    if (!work.dates && !work.embedded) return UndoneFile{file.path, UndoOutcome::alreadyAsBefore, {}};
    return std::nullopt;
}

void fail(FileShift& shift, std::string reason) {
    if (!shift.failure) shift.failure = std::move(reason);
}

std::string failedCall(const char* what, const PosixError& error) { return std::string(what) + std::strerror(error.code); }

// Writes the dates before back, all of them: ExifTool, where it ran, keeps the modification date
// only to the whole second. The access date goes last, as in Apply.
void putDatesBack(const JournaledFile& file, FileShift& shift) {
    const FileDates& before = file.before;
    shift.wanted = before;
    if (before.createdKnown && file.after.created != before.created) {
        PosixError error;
        if (setCreationDate(file.path, before.created, &error) != CreationDateChange::changed)
            return fail(shift, error.code != 0 ? failedCall("created date not set: ", error) : "created date can no longer be set");
    }
    if (auto refused = setModifiedDate(file.path, before.modified)) return fail(shift, failedCall("modified date not set: ", *refused));
    if (auto refused = setAccessDate(file.path, before.accessed)) return fail(shift, failedCall("accessed date not set: ", *refused));
}

// Shifts the embedded dates of the files in `positions` back; each one ExifTool did not move back
// fails.
std::optional<std::string> shiftEmbeddedBack(const DateChangeRecord& record, const std::vector<std::size_t>& positions,
                                             const std::vector<Work>& work, const std::optional<std::string>& exiftoolPath,
                                             std::vector<FileShift>& shifts) {
    std::vector<std::string> paths;
    std::vector<FileShift> handed(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        paths.push_back(record.files[positions[k]].path);
        handed[k].embeddedBefore = work[positions[k]].embeddedNow;
    }
    const std::int64_t back = -record.offsetSeconds;
    std::optional<std::string> error = shiftEmbedded(paths, back, offsetOfSeconds(back).exif(), exiftoolPath, handed);
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (handed[k].failure) fail(shifts[positions[k]], std::move(*handed[k].failure));
    }
    return error;
}

}  // namespace

std::int64_t DateChangeUndoResult::count(UndoOutcome outcome) const {
    return std::ranges::count_if(files, [outcome](const UndoneFile& file) { return file.outcome == outcome; });
}

DateShiftOffset offsetOfSeconds(std::int64_t seconds) {
    return {seconds / 86400, seconds % 86400 / 3600, seconds % 3600 / 60};
}

DateChangeUndoResult undoChange(const DateChangeRecord& record, const std::optional<std::string>& exiftoolPath) {
    const std::size_t count = record.files.size();
    DateChangeUndoResult result;
    result.files.resize(count);
    std::vector<Work> work(count);
    std::vector<std::size_t> toWrite;
    std::vector<std::size_t> embedded;
    for (std::size_t i = 0; i < count; ++i) {
        if (auto outcome = plan(record, record.files[i], work[i])) {
            result.files[i] = std::move(*outcome);
            continue;
        }
        result.files[i] = {record.files[i].path, UndoOutcome::putBack, {}};
        toWrite.push_back(i);
        if (work[i].embedded) embedded.push_back(i);
    }

    ApplyRun run;
    run.files.resize(count);
    if (!embedded.empty()) result.exifError = shiftEmbeddedBack(record, embedded, work, exiftoolPath, run.files);
    // A file ExifTool failed on still gets its own dates back; it stays failed.
    for (const std::size_t i : toWrite) putDatesBack(record.files[i], run.files[i]);
    std::vector<std::string> paths(count);
    for (const std::size_t i : toWrite) paths[i] = record.files[i].path;
    checkFileDates(paths, run);
    for (const std::size_t i : toWrite) {
        if (run.files[i].failure) result.files[i] = {record.files[i].path, UndoOutcome::failed, std::move(*run.files[i].failure)};
    }
    return result;
}

}  // namespace quorvel
