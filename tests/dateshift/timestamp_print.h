#pragma once

#include "dateshift/timestamp.h"

#include <ostream>

namespace quorvel {

// Lets test failures show dates as seconds.nanoseconds rather than raw bytes.
inline void PrintTo(const Timestamp& time, std::ostream* out) {
    const auto flags = out->flags();
    const auto fill = out->fill('0');
    *out << time.seconds << '.';
    out->width(9);
    *out << time.nanoseconds;
    out->fill(fill);
    out->flags(flags);
}

}  // namespace quorvel
