#pragma once

#include "undo_date_change.h"

#include <string>

// The words after an Undo Date Change, shared by the Date Shift window and the command line.
namespace quorvel::DateShiftTexts {

inline constexpr const char* nothingToUndo = "No date change to undo.";

// "Undone: 3 put back, 0 failed. …", then how many were skipped or already as before, where any were.
std::string undone(const DateChangeUndoResult& result);

// One file's line: "<path>: put back", "<path>: skipped: changed since", …
std::string undoneLine(const UndoneFile& file);

}  // namespace quorvel::DateShiftTexts
