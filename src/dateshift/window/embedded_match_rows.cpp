/*
 * Works out the text of one table cell while file dates are about to be set to each file's
 * embedded date.
 */
#include "dateshift/window/embedded_match_rows.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/set_to_embedded.h"

#include <optional>

namespace quorvel {

std::string embeddedMatchCellText(std::string_view id, const DateShiftRow& row, const DateShiftTargets& targets) {
    const bool created = id == "createdNew" && targets.created;
    const bool modified = id == "modifiedNew" && targets.modified;
    if (id == "finderNew") return {};  // the embedded date itself stays
    // Any other column, or a created or modified column whose box is off, gets the plain cell text
    // with empty extra arguments.
    if (!created && !modified) return cellText(id, row, {}, {});
    const std::optional<Timestamp> moment = DateShiftEngine::embeddedMoment(row.snapshot.embedded);
    if (!moment) return "(no date)";
    // A missing embedded date is checked first, so a file lacking both shows "(no date)".
    if (created && !row.creationSettable) return "(can't change)";
    return DateShiftEngine::stamp(*moment);
}

}  // namespace quorvel
