#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/window/date_shift_rows.h"

#include <string>
#include <string_view>

namespace quorvel {

// The text of the column `id` for one row while the file dates are about to be set to the
// embedded date: the chosen new-date columns show that date, or why the file keeps its own.
std::string embeddedMatchCellText(std::string_view id, const DateShiftRow& row, const DateShiftTargets& targets);

}  // namespace quorvel
