#pragma once

#include "date_change_record.h"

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
    std::string path;
    UndoOutcome outcome = UndoOutcome::putBack;
    std::string reason;  // why it was skipped or failed
};

struct DateChangeUndoResult {
    std::vector<UndoneFile> files;  // in the order of the record
    std::optional<std::string> exifError;

    std::int64_t count(UndoOutcome outcome) const;
    // Every file the change had reached is as before, or was left as it is for good reason.
    bool complete() const { return count(UndoOutcome::failed) == 0 && !exifError; }
};

// The offset a number of seconds makes, in whole days, hours and minutes of the same sign.
DateShiftOffset offsetOfSeconds(std::int64_t seconds);

// Takes a change back: every file still there as the same file (device and inode), whose dates
// are those the change left or those it found, gets the file-system dates it had before, to the
// nanosecond, and its embedded dates shifted back through ExifTool where the change moved them.
// Every file written is read back, as after an Apply.
DateChangeUndoResult undoChange(const DateChangeRecord& record, const std::optional<std::string>& exiftoolPath);

}  // namespace quorvel
