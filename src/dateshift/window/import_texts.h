#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The words of an import that is large enough to ask about or to watch.
namespace quorvel::DateShiftTexts {

inline constexpr const char* importMessage = "Import files";
inline constexpr const char* importButton = "Import";
inline constexpr const char* lookingForFiles = "Looking for files…";
inline constexpr const char* readingDates = "Reading file dates…";

// 488709 as "488,709".
std::string grouped(std::size_t number);
// "Import 488,709 files from /?"; with more places "from /a and /b?" or "from /a and 2 other places?".
std::string importQuestion(std::size_t files, const std::vector<std::string>& places);
// "12,345 files found so far"
std::string foundSoFar(std::size_t files);

}  // namespace quorvel::DateShiftTexts
