#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// How far to move a date. The fields keep what the user typed, signs and all; only the net
// total matters to the engine.
struct DateShiftOffset {
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;

    std::int64_t totalSeconds() const { return days * 86400 + hours * 3600 + minutes * 60; }
    // "+1d -3h 0m": the sign marks the net total, the numbers are the fields as stored.
    std::string display() const;
    // The shift amount in ExifTool's form, "0:0:D H:M:0", with "-" in front for a negative total.
    std::string exif() const;

    bool operator==(const DateShiftOffset&) const = default;
};

// Each field of an offset a user types lies within ±this; the total then stays far from overflow.
inline constexpr std::int64_t offsetFieldLimit = 99999;

// Which dates of a file change.
struct DateShiftTargets {
    bool created = false;
    bool modified = false;
    bool accessed = false;
    bool embedded = false;

    // "Embedded, Created, Modified, Accessed" for what is set, or "(nothing checked)".
    std::string summary() const;

    bool operator==(const DateShiftTargets&) const = default;
};

// What is chosen until the user says otherwise, in the window and on the command line.
inline constexpr DateShiftTargets defaultTargets{.created = true, .modified = true, .accessed = false, .embedded = true};

}  // namespace quorvel
