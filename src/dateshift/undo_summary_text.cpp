/*
 * Turns an undo result into words. undoneLine writes one line per file by its outcome, adding
 * where the file was found when it had moved. undone builds the summary from the outcome counts of
 * DateChangeUndoResult, with the skip reasons grouped by skipReasons.
 */
#include "dateshift/undo_summary_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvel::DateShiftTexts {

namespace {

// "2 changed since, 1 no longer there": how many were skipped for each reason, in the order first met.
std::string skipReasons(const DateChangeUndoResult& result) {
    // A vector rather than a map, so that the reasons come out in the order first met, not sorted.
    std::vector<std::pair<std::string, std::int64_t>> reasons;
    for (const UndoneFile& file : result.files) {
        if (file.outcome != UndoOutcome::skipped) continue;
        // The search compares only the reason text, the pair's first member.
        const auto known = std::ranges::find(reasons, file.reason, &std::pair<std::string, std::int64_t>::first);
        if (known != reasons.end()) {
            ++known->second;
        } else {
            reasons.emplace_back(file.reason, 1);
        }
    }
    std::string text;
    for (const auto& [reason, count] : reasons) {
        if (!text.empty()) text += ", ";
        text += std::to_string(count);
        text += ' ';
        text += reason;
    }
    return text;
}

// A file found under another name: " (found as <path>)".
std::string foundAs(const UndoneFile& file) { return file.foundAs.empty() ? std::string() : " (found as " + file.foundAs + ")"; }

}  // namespace

// Texts are appended piece by piece: GCC 12 at -O3 mistakes "literal" + string for an overlapping copy.
std::string undone(const DateChangeUndoResult& result) {
    std::string text = "Undone: ";
    text += std::to_string(result.count(UndoOutcome::putBack));
    text += " put back, ";
    text += std::to_string(result.count(UndoOutcome::failed));
    // This sentence is always present, whatever the counts.
    text += " failed. Refresh the file manager if a date looks stale.";
    if (const auto skipped = result.count(UndoOutcome::skipped); skipped > 0) {
        text += " Skipped ";
        text += std::to_string(skipped);
        text += " file(s): ";
        text += skipReasons(result);
        text += '.';
    }
    if (const auto untouched = result.count(UndoOutcome::alreadyAsBefore); untouched > 0) {
        text += ' ';
        text += std::to_string(untouched);
        text += " file(s) were already as before.";
    }
    // Example: 3 put back, 1 failed and 2 skipped as changed since gives "Undone: 3 put back, 1
    // failed. Refresh the file manager if a date looks stale. Skipped 2 file(s): 2 changed since.
    // The files not put back stay recorded for another undo."
    if (result.count(UndoOutcome::skipped) + result.count(UndoOutcome::failed) > 0)
        text += " The files not put back stay recorded for another undo.";
    return text;
}

std::string undoneLine(const UndoneFile& file) {
    switch (file.outcome) {
    case UndoOutcome::putBack:
        return file.path + ": put back" + foundAs(file);
    case UndoOutcome::alreadyAsBefore:
        return file.path + ": already as before" + foundAs(file);
    case UndoOutcome::skipped:
        return file.path + ": skipped: " + file.reason + foundAs(file);
    case UndoOutcome::failed:
        return file.path + ": failed: " + file.reason + foundAs(file);
    }
    // Reached only with a value outside the four outcomes, which then shows as the bare path.
    return file.path;
}

}  // namespace quorvel::DateShiftTexts
