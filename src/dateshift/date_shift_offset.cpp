/*
 * Renders an offset as display text and as ExifTool's shift text, and names the checked date
 * targets in a fixed order.
 */
#include "dateshift/date_shift_offset.h"

#include <string_view>
#include <vector>

namespace quorvel {

std::string DateShiftOffset::display() const {
    // The plus sign marks a non-negative total, and a negative total relies on the parts' own
    // minus signs; for example, days 1, hours 2 and minutes 30 give +1d 2h 30m.
    std::string text = totalSeconds() >= 0 ? "+" : "";
    text += std::to_string(days) + "d " + std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    return text;
}

std::string DateShiftOffset::exif() const {
    const std::int64_t total = totalSeconds();
    const std::int64_t minutesTotal = (total < 0 ? -total : total) / 60;  // always exact: whole minutes
    const std::int64_t d = minutesTotal / 1440;
    const std::int64_t h = (minutesTotal % 1440) / 60;
    const std::int64_t m = minutesTotal % 60;
    // Year and month stay zero and whole days carry the rest; for example, a total of -90000 s is
    // 1500 minutes, giving -0:0:1 1:0:0.
    std::string text = "0:0:" + std::to_string(d) + " " + std::to_string(h) + ":" + std::to_string(m) + ":0";
    return total < 0 ? "-" + text : text;
}

std::string DateShiftTargets::summary() const {
    std::vector<std::string_view> words;
    if (embedded) words.push_back("Embedded");
    if (created) words.push_back("Created");
    if (modified) words.push_back("Modified");
    if (accessed) words.push_back("Accessed");
    if (words.empty()) return "(nothing checked)";
    std::string text;
    for (const auto word : words) {
        if (!text.empty()) text += ", ";
        text += word;
    }
    return text;
}

}  // namespace quorvel
