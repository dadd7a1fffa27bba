#pragma once

#include <string_view>

namespace quorvel {

// The README's table of command-line modes as written there, built into the program (by
// src/app/CMakeLists.txt) so that the usage and the README never differ.
extern const std::string_view modesTable;

}  // namespace quorvel
