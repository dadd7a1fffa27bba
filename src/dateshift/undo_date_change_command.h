#pragma once

#include "dateshift/date_change_journal.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// `quorvel --undo-date-change`: Undo Date Change for scripts, without a display.
namespace quorvel::UndoDateChangeCommand {

inline constexpr int allPutBack = 0;
inline constexpr int notAllPutBack = 1;  // some file failed or was skipped, or there was nothing to undo
inline constexpr int usageError = 2;

std::string usage();

// Undoes the newest change of the journal, printing a line per file and the summary. The change
// is forgotten once every file is as before, so that the next undo takes the one before; until
// then it stays the newest, holding only the files still to put back.
// `findExiftool` is asked only when the change moved embedded dates.
int run(const DateChangeJournal& journal, const std::function<std::optional<std::string>()>& findExiftool,
        std::ostream& out, std::ostream& err);

// The whole command: the arguments after the program path, the journal in its usual place.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace quorvel::UndoDateChangeCommand
