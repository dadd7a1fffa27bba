#include "dateshift/undo_date_change.h"

#include "dateshift/apply_steps.h"
#include "dateshift/creation_date.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/exiftool_hand_over.h"
#include "dateshift/moved_file_search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {

using namespace DateShiftEngine;

namespace {

// What undo does with one file.
struct Work {
    std::string path;       // where the file is now
    bool dates = false;     // some file-system date is not as before
    bool embedded = false;  // its embedded date is as the change left it
    std::optional<Timestamp> embeddedNow;
};

Timestamp wholeSecond(const Timestamp& date) { return {date.seconds, 0}; }

// The dates our own changes leave: the one found, the one set, and either cut to the whole
// second, as ExifTool keeps a file's dates when it rewrites the file (-P). An Apply, "Set File
// Dates…" or an undo cut short leaves some mix of these; any other date is the user's doing.
bool ours(const Timestamp& now, const Timestamp& before, const Timestamp& after) {
    return now == before || now == after || now == wholeSecond(before) || now == wholeSecond(after);
}

// Finds the files no longer at their recorded path, all in one walk; the others keep their path.
void findMovedOnes(const DateChangeRecord& record, std::vector<Work>& work, std::vector<UndoneFile>& outcomes) {
    std::vector<WantedFile> wanted;
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (work[i].path.empty()) wanted.push_back({ExiftoolRunner::folderOf(record.files[i].path), record.files[i].identity});
    }
    if (wanted.empty()) return;
    const std::map<FileIdentity, std::string> found = findMovedFiles(wanted);
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (!work[i].path.empty()) continue;
        const auto there = found.find(record.files[i].identity);
        if (there == found.end()) continue;
        work[i].path = there->second;
        outcomes[i].foundAs = there->second;
    }
}

// Decides what to do about one file at `work.path`: nothing, with the outcome, or the work filled
// in. The access date decides nothing about "changed since", since merely reading a file moves it,
// but is put back all the same: an ExifTool stopped halfway through a file has read it, and never
// set that date back.
std::optional<UndoOutcome> plan(const DateChangeRecord& record, const JournaledFile& file, Work& work, std::string& reason) {
    PosixError error;
    FileIdentity identity;
    const std::optional<FileDates> now = readFileDates(work.path, &error, &identity);
    if (!now) {
        reason = "could not read its dates: " + error.description;
        return UndoOutcome::failed;
    }
    if (identity != file.identity) {
        reason = "replaced by another file since";
        return UndoOutcome::skipped;
    }
    const FileDates& before = file.before;
    const FileDates& after = file.after;
    const bool createdCompared = before.createdKnown && now->createdKnown;
    if ((createdCompared && !ours(now->created, before.created, after.created)) || !ours(now->modified, before.modified, after.modified)) {
        reason = "changed since";
        return UndoOutcome::skipped;
    }
    work.dates = (createdCompared && now->created != before.created) || now->modified != before.modified ||
                 now->accessed != before.accessed;
    if (record.kind == DateChangeKind::offset && record.targets.embedded && file.embeddedBefore) {
        work.embeddedNow = readEmbeddedDate(work.path).value;
        if (work.embeddedNow != file.embeddedBefore) {
            if (embeddedMismatch(*file.embeddedBefore, work.embeddedNow, record.offsetSeconds, {})) {
                reason = "embedded date changed since";
                return UndoOutcome::skipped;
            }
            work.embedded = true;
        }
    }
    if (!work.dates && !work.embedded) return UndoOutcome::alreadyAsBefore;
    return std::nullopt;
}

void fail(FileShift& shift, std::string reason) {
    if (!shift.failure) shift.failure = std::move(reason);
}

std::string failedCall(const char* what, const PosixError& error) { return std::string(what) + std::strerror(error.code); }

// Writes the dates before back, all of them: ExifTool, where it ran, keeps the modification date
// only to the whole second. The access date goes last, as in Apply.
void putDatesBack(const JournaledFile& file, const std::string& path, FileShift& shift) {
    const FileDates& before = file.before;
    shift.wanted = before;
    if (before.createdKnown && file.after.created != before.created) {
        PosixError error;
        if (setCreationDate(path, before.created, &error) != CreationDateChange::changed)
            return fail(shift, error.code != 0 ? failedCall("created date not set: ", error) : "created date can no longer be set");
    }
    if (auto refused = setModifiedDate(path, before.modified)) return fail(shift, failedCall("modified date not set: ", *refused));
    if (auto refused = setAccessDate(path, before.accessed)) return fail(shift, failedCall("accessed date not set: ", *refused));
}

// Shifts the embedded dates of the files in `positions` back; each one ExifTool did not move back
// fails.
std::optional<std::string> shiftEmbeddedBack(const DateChangeRecord& record, const std::vector<std::size_t>& positions,
                                             const std::vector<Work>& work, const std::optional<std::string>& exiftoolPath,
                                             std::vector<FileShift>& shifts) {
    std::vector<std::string> paths;
    std::vector<FileShift> handed(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        paths.push_back(work[positions[k]].path);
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
    // Where the name no longer leads to the file, it is looked for; what is not found is skipped
    // for the reason its name gives.
    std::vector<std::string> notThere(count);
    for (std::size_t i = 0; i < count; ++i) {
        const JournaledFile& file = record.files[i];
        result.files[i].path = file.path;
        FileIdentity identity;
        PosixError error;
        const bool read = readFileDates(file.path, &error, &identity).has_value();
        if (read && identity != file.identity) {
            notThere[i] = "replaced by another file since";
        } else if (!read && (error.code == ENOENT || error.code == ENOTDIR)) {
            notThere[i] = "no longer there";
        } else {
            work[i].path = file.path;  // a file that cannot be read fails below, with the reason
        }
    }
    findMovedOnes(record, work, result.files);

    std::vector<std::size_t> toWrite;
    std::vector<std::size_t> embedded;
    for (std::size_t i = 0; i < count; ++i) {
        UndoneFile& outcome = result.files[i];
        if (work[i].path.empty()) {
            outcome.outcome = UndoOutcome::skipped;
            outcome.reason = notThere[i];
        } else if (auto decided = plan(record, record.files[i], work[i], outcome.reason)) {
            outcome.outcome = *decided;
        } else {
            toWrite.push_back(i);
            if (work[i].embedded) embedded.push_back(i);
        }
    }

    ApplyRun run;
    run.files.resize(count);
    if (!embedded.empty()) result.exifError = shiftEmbeddedBack(record, embedded, work, exiftoolPath, run.files);
    // A file ExifTool failed on still gets its own dates back; it stays failed.
    for (const std::size_t i : toWrite) putDatesBack(record.files[i], work[i].path, run.files[i]);
    std::vector<std::string> paths(count);
    for (const std::size_t i : toWrite) paths[i] = work[i].path;
    checkFileDates(paths, run);
    for (const std::size_t i : toWrite) {
        if (!run.files[i].failure) continue;
        result.files[i].outcome = UndoOutcome::failed;
        result.files[i].reason = std::move(*run.files[i].failure);
    }
    return result;
}

bool keepWhatIsLeft(const DateChangeJournal& journal, const DateChangeJournal::Entry& entry, const DateChangeUndoResult& result) {
    DateChangeRecord left = entry.record;
    left.files.clear();
    for (std::size_t i = 0; i < result.files.size(); ++i) {
        const UndoOutcome outcome = result.files[i].outcome;
        if (outcome == UndoOutcome::skipped || outcome == UndoOutcome::failed) left.files.push_back(entry.record.files[i]);
    }
    if (left.files.empty()) {
        journal.remove(entry.name);
        return false;
    }
    // Should the shorter record not be written, the whole one stays, which is as safe: the files
    // already put back are then found as before.
    if (left.files.size() < entry.record.files.size()) journal.replace(entry.name, left);
    return true;
}

}  // namespace quorvel
