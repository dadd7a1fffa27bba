#pragma once

#include <iostream>

namespace quorvel::DateShiftSelfTest {

// The built-in check of the date-shift engine: one line per check, then a summary.
// Returns 0 when every check passed, 1 otherwise.
int run(std::ostream& out = std::cout);

}  // namespace quorvel::DateShiftSelfTest
