#pragma once

#include "dateshift/date_shift_offset.h"

#include <cstddef>
#include <optional>
#include <string>

// The Date Shift window's words for setting file dates to the date embedded in each file.
namespace quorvel::DateShiftTexts {

inline constexpr const char* matchButton = "Set File Dates to Date Taken…";
inline constexpr const char* matchConfirmMessage = "Set File Dates to Date Taken";
inline constexpr const char* matchConfirmButton = "Set Dates";
inline constexpr const char* settingDates = "Setting file dates…";

// Why the file dates cannot be set, checked in a fixed order; nothing when they can. Only the
// created, modified and accessed boxes count.
std::optional<std::string> matchRefusal(std::size_t files, std::size_t withEmbeddedDate, const DateShiftTargets& targets);

// "Set Created, Modified of 3 file(s) to the date embedded in each …?", then how many files have
// no embedded date and are left alone.
std::string matchConfirmation(std::size_t withEmbeddedDate, std::size_t withoutEmbeddedDate, const DateShiftTargets& targets);

}  // namespace quorvel::DateShiftTexts
