#pragma once

#include "dateshift/date_change_journal.h"
#include "dateshift/date_change_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

enum class UndoOutcome {
    putBack,          // its dates are as before the change again, read back to make sure
    alreadyAsBefore,  // the change never reached it (an Apply stopped halfway), or left it as it was
    skipped,          // gone, replaced by another file, or changed since: left as it is
    failed,           // should have been put back, and is not
};

struct UndoneFile {
    std::string path;  // as recorded
    UndoOutcome outcome = UndoOutcome::putBack;
    std::string reason;   // why it was skipped or failed
    std::string foundAs;  // where it was found again, when it had been renamed or moved
};

struct DateChangeUndoResult {
    std::vector<UndoneFile> files;  // in the order of the record
    std::optional<std::string> exifError;

    std::int64_t count(UndoOutcome outcome) const;
    // Every file of the change is as before it.
    bool complete() const { return count(UndoOutcome::failed) == 0 && count(UndoOutcome::skipped) == 0 && !exifError; }
};

// The offset a number of seconds makes, in whole days, hours and minutes of the same sign.
DateShiftOffset offsetOfSeconds(std::int64_t seconds);

// Takes a change back: every file still there as the same file (device and inode), or found
// again under another name in its folder or one below, whose dates are any the change, or one
// cut short, can have left, gets the file-system dates it had before, to the nanosecond, and its
// embedded dates shifted back through ExifTool where they are still moved. Every file written is
// read back, as after an Apply.
DateChangeUndoResult undoChange(const DateChangeRecord& record, const std::optional<std::string>& exiftoolPath);

// Forgets the change when every file is as before. Otherwise keeps it as the newest change, with
// only the files skipped or failed, so that the next undo tries those again and never reaches an
// older change meanwhile. True when the change stays to undo.
bool keepWhatIsLeft(const DateChangeJournal& journal, const DateChangeJournal::Entry& entry, const DateChangeUndoResult& result);

}  // namespace quorvel
