#include "undo_summary_text.h"

namespace quorvel::DateShiftTexts {

// Texts are appended piece by piece: GCC 12 at -O3 mistakes "literal" + string for an overlapping copy.
std::string undone(const DateChangeUndoResult& result) {
    std::string text = "Undone: ";
    text += std::to_string(result.count(UndoOutcome::putBack));
    text += " put back, ";
    text += std::to_string(result.count(UndoOutcome::failed));
    text += " failed. Refresh the file manager if a date looks stale.";
    if (const auto skipped = result.count(UndoOutcome::skipped); skipped > 0) {
        text += " Skipped ";
        text += std::to_string(skipped);
        text += " file(s) changed, replaced or gone since.";
    }
    if (const auto untouched = result.count(UndoOutcome::alreadyAsBefore); untouched > 0) {
        text += ' ';
        text += std::to_string(untouched);
        text += " file(s) were already as before.";
    }
    return text;
}

std::string undoneLine(const UndoneFile& file) {
    switch (file.outcome) {
    case UndoOutcome::putBack:
        return file.path + ": put back";
    case UndoOutcome::alreadyAsBefore:
        return file.path + ": already as before";
    case UndoOutcome::skipped:
        return file.path + ": skipped: " + file.reason;
    case UndoOutcome::failed:
        return file.path + ": failed: " + file.reason;
    }
    return file.path;
}

}  // namespace quorvel::DateShiftTexts
