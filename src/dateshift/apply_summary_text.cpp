/*
 * Builds the one-line summary of an apply: the updated and failed counts always, then one sentence
 * each on unchanged creation dates and on files without an embedded date, only when that count is
 * above zero.
 */
#include "dateshift/apply_summary_text.h"

namespace quorvel::DateShiftTexts {

std::string done(const DateShiftApplyResult& result) {
    std::string text = "Done: " + std::to_string(result.updated) + " updated, " + std::to_string(result.failed) +
                       " failed. Refresh the file manager if a date looks stale.";
    if (result.creationUnchanged > 0) {
        text += " Created left unchanged on " + std::to_string(result.creationUnchanged) +
                " file(s): their file system cannot change it.";
    }
    if (result.withoutEmbeddedDate > 0) {
        // Each earlier sentence ends at its full stop with no trailing space, so this one adds its
        // own.
        text += ' ';
        text += std::to_string(result.withoutEmbeddedDate);
        text += " file(s) without an embedded date left alone.";
    }
    return text;
}

}  // namespace quorvel::DateShiftTexts
