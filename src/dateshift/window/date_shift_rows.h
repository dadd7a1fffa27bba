#pragma once

#include "dateshift/date_limits.h"
#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"

#include <array>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// One listed file as the table shows it.
struct DateShiftRow {
    FileDateSnapshot snapshot;
    // Whether the file's file system lets its creation date change at all.
    bool creationSettable = false;
    DateShiftEngine::DateLimits limits;
};

// Where a cell too narrow for its text shortens it: a name keeps its start and its extension,
// a date its day and time, which are what the user is about to shift.
enum class CellElision { middle, end };

struct DateShiftColumn {
    std::string_view id;
    std::string_view title;
    int width;
    CellElision elision = CellElision::end;
};

inline constexpr std::array<DateShiftColumn, 7> dateShiftColumns{{
    {"file", "File", 180, CellElision::middle},
    {"finder", "Embedded Date", 170},
    {"finderNew", "Embedded (new)", 170},
    {"created", "Created", 120},
    {"createdNew", "Created (new)", 120},
    {"modified", "Modified", 120},
    {"modifiedNew", "Modified (new)", 120},
}};

// Reads every file in order, leaving out those whose dates cannot be read. `progress` hears how
// many files are done after each one. Once a stop is requested it returns what it had read.
std::vector<DateShiftRow> readRows(const std::vector<std::string>& files, const std::function<void(std::size_t)>& progress,
                                   std::stop_token stop = {});

// The text of the column `id` for one row, the new dates moved by the offset where chosen. A new
// date that cannot be written is marked with `unstorableMarker` in front.
std::string cellText(std::string_view id, const DateShiftRow& row, const DateShiftOffset& offset,
                     const DateShiftTargets& targets);

// What becomes of a listed file with no embedded date while embedded dates are chosen: its file
// dates still shift where some are chosen, or nothing of it does. `none` for every other file.
enum class EmbeddedGap { none, fileDatesOnly, leftAlone };

EmbeddedGap embeddedGap(const DateShiftRow& row, const DateShiftTargets& targets);

// The listed files with no embedded date, by what becomes of them.
struct EmbeddedGaps {
    std::size_t fileDatesOnly = 0;
    std::size_t leftAlone = 0;
};

EmbeddedGaps countEmbeddedGaps(const std::vector<DateShiftRow>& rows, const DateShiftTargets& targets);

// Why the row is shown greyed; empty for `none`.
std::string_view embeddedGapReason(EmbeddedGap gap);

inline constexpr std::string_view unstorableMarker = "\u26A0 ";

// Why the new date in the column `id` cannot be written, as Apply will report it; empty when it can.
std::string_view cellWarning(std::string_view id, const DateShiftRow& row, const DateShiftOffset& offset,
                             const DateShiftTargets& targets);

}  // namespace quorvel
