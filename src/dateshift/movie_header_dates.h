#pragma once

#include "dateshift/quiet_file.h"

#include <cstdint>
#include <vector>

namespace quorvel::DateShiftEngine {

// The creation and modification dates of an ISO media or QuickTime movie's header boxes (the
// movie's mvhd, and each track's tkhd and mdhd) that are kept in 32 bits (version 0 boxes), in
// seconds since 1970. A zero field means "no date" there and is left out. Empty for any other file.
std::vector<std::int64_t> readShortMovieHeaderDates(const QuietFile& file);

}  // namespace quorvel::DateShiftEngine
