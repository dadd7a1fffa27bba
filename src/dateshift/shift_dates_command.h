#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

// `quorvel --shift-dates …` and `quorvel --set-dates-to-embedded …`: the Date Shift window's Apply
// and "Set File Dates to Date Taken…" for scripts, without a display.
namespace quorvel::ShiftDatesCommand {

inline constexpr int allUpdated = 0;
inline constexpr int someFailed = 1;
inline constexpr int usageError = 2;

enum class Change { shift, setToEmbedded };

struct Request {
    DateShiftOffset offset;
    DateShiftTargets targets = defaultTargets;
    bool dryRun = false;
    std::vector<std::string> paths;  // files or folders, as given
    Change change = Change::shift;

    bool operator==(const Request&) const = default;
};

struct UsageError {
    std::string message;

    bool operator==(const UsageError&) const = default;
};

std::string usage();

// Reads the arguments after the program path ("--shift-dates" or "--set-dates-to-embedded" itself
// among them).
std::variant<Request, UsageError> parse(const std::vector<std::string>& arguments);

// One file's chosen dates, old and new, as the window's preview shows them:
// "<path>: Created 2026-01-02 10:00 → 2026-01-03 10:00; Modified …".
std::string planLine(const FileDateSnapshot& snapshot, bool creationSettable, const DateShiftOffset& offset,
                     const DateShiftTargets& targets);

// Expands the folders, prints the plan and, unless it is a dry run, carries it out and prints the
// summary and every failure. `exiftoolPath` matters only when embedded dates shift.
int run(const Request& request, const std::optional<std::string>& exiftoolPath, std::ostream& out, std::ostream& err);

// The whole command: parse, find ExifTool, run. Returns the exit status.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace quorvel::ShiftDatesCommand
