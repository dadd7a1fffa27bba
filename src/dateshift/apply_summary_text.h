#pragma once

#include "dateshift/date_shift_records.h"

#include <string>

// The summary after an Apply, shared by the Date Shift window's status line and the command line.
namespace quorvel::DateShiftTexts {

// "Done: 3 updated, 0 failed. …". Where creation dates could not be set, it says how many and why;
// where files had no embedded date to set their dates to, how many were left alone.
std::string done(const DateShiftApplyResult& result);

}  // namespace quorvel::DateShiftTexts
