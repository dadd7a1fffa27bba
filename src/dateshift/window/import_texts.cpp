/*
 * Formats counts with thousands separators and builds the import question and progress line from
 * them, choosing "file" or "files" by count.
 */
#include "dateshift/window/import_texts.h"

namespace quorvel::DateShiftTexts {

std::string grouped(std::size_t number) {
    const std::string digits = std::to_string(number);
    // Built forwards rather than by inserting commas, which GCC 12 at -O3 mistakes for an overlapping copy.
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three:
        // 488709 has six digits, so one comma goes before index 3, giving "488,709".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string importQuestion(std::size_t files, const std::vector<std::string>& places) {
    std::string where;
    if (places.size() == 1) where = places[0];
    if (places.size() == 2) where = places[0] + " and " + places[1];
    // With more than two places, the first is named and the rest are counted: five places give "/a
    // and 4 other places".
    if (places.size() > 2) where = places[0] + " and " + grouped(places.size() - 1) + " other places";
    // With no places, the "from" part is left out.
    return "Import " + grouped(files) + (files == 1 ? " file" : " files") + (where.empty() ? "" : " from " + where) + "?";
}

std::string foundSoFar(std::size_t files) { return grouped(files) + (files == 1 ? " file" : " files") + " found so far"; }

}  // namespace quorvel::DateShiftTexts
