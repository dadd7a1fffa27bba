#pragma once

#include "dateshift/timestamp.h"

#include <optional>
#include <string_view>

namespace quorvel::DateShiftEngine {

// An ISO 8601 date and time that names its zone ("Z", "+01:00", "+0100", "+01"), such as
// "2024-03-15T14:30:00.5+01:00", read as that instant; the date may also be written with ':'
// and the 'T' may be a space, the way ExifTool writes zoned dates. Absent without a zone.
std::optional<Timestamp> parseZonedInstant(std::string_view text);

}  // namespace quorvel::DateShiftEngine
