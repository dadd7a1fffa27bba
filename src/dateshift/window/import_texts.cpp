#include "dateshift/window/import_texts.h"

namespace quorvel::DateShiftTexts {

std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string importQuestion(std::size_t files, const std::vector<std::string>& places) {
    std::string where;
    if (places.size() == 1) where = places[0];
    if (places.size() == 2) where = places[0] + " and " + places[1];
    if (places.size() > 2) where = places[0] + " and " + grouped(places.size() - 1) + " other places";
    return "Import " + grouped(files) + (files == 1 ? " file" : " files") + (where.empty() ? "" : " from " + where) + "?";
}

std::string foundSoFar(std::size_t files) { return grouped(files) + (files == 1 ? " file" : " files") + " found so far"; }

}  // namespace quorvel::DateShiftTexts
