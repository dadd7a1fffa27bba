#pragma once

#include "dateshift/undo_date_change.h"

#include <string>

// The words after an Undo Date Change, shared by the Date Shift window and the command line.
namespace quorvel::DateShiftTexts {

inline constexpr const char* nothingToUndo = "No date change to undo.";

// "Undone: 3 put back, 0 failed. …", then how many were skipped and why, and how many were already
// as before, where any were; and that the change stays recorded, where some file was not put back.
std::string undone(const DateChangeUndoResult& result);

// One file's line: "<path>: put back", "<path>: put back (found as <path now>)", "<path>: skipped: changed since", …
std::string undoneLine(const UndoneFile& file);

}  // namespace quorvel::DateShiftTexts
