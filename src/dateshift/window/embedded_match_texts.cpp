/*
 * Builds the refusal and confirmation wording for setting file dates to each file's embedded date.
 * The refusal reports the first check that fails, and the confirmation counts the files that will
 * change and those that won't.
 */
#include "dateshift/window/embedded_match_texts.h"

#include "dateshift/set_to_embedded.h"
#include "dateshift/window/date_shift_texts.h"

namespace quorvel::DateShiftTexts {

std::optional<std::string> matchRefusal(std::size_t files, std::size_t withEmbeddedDate, const DateShiftTargets& targets) {
    if (files == 0) return selectFilesFirst;
    // Targets with no file date chosen compare equal to the default, so a choice of only the
    // embedded box is refused here.
    if (DateShiftEngine::fileDatesOf(targets) == DateShiftTargets{}) return pickATimestamp;
    if (withEmbeddedDate == 0) return noEmbeddedDate;
    return std::nullopt;
}

std::string matchConfirmation(std::size_t withEmbeddedDate, std::size_t withoutEmbeddedDate, const DateShiftTargets& targets) {
    std::string text = "Set " + DateShiftEngine::fileDatesOf(targets).summary() + " of " + std::to_string(withEmbeddedDate) +
                       " file(s) to the date embedded in each (Date taken, Media created or Content created)?";
    // With 3 matched and 2 unmatched files, a blank line and "2 file(s) without an embedded date
    // will be left alone." follow the question; with 0 unmatched nothing is added.
    if (withoutEmbeddedDate > 0) {
        text += "\n\n";
        text += std::to_string(withoutEmbeddedDate);
        text += " file(s) without an embedded date will be left alone.";
    }
    return text;
}

}  // namespace quorvel::DateShiftTexts
