#pragma once

#include "scratch_folder.h"

#include <cstdint>
#include <ctime>
#include <optional>

namespace quorvel {

// Pins the local zone to Europe/Berlin (UTC+1, summer UTC+2) while it lives, so that wall-clock
// readings and zoned instants have known distances.
class BerlinTime {
public:
    BerlinTime() : zone(std::in_place, "TZ", "Europe/Berlin") { tzset(); }
    BerlinTime(const BerlinTime&) = delete;
    BerlinTime& operator=(const BerlinTime&) = delete;
    ~BerlinTime() {
        zone.reset();
        tzset();
    }

    // Seconds since 1970 of a UTC calendar time.
    static std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        return timegm(&fields);
    }

private:
    std::optional<ScopedEnvironment> zone;
};

}  // namespace quorvel
