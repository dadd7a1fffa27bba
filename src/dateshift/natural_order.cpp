#include "dateshift/natural_order.h"

#include <cctype>
#include <compare>

namespace quorvel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The run of digits at the front of `text`, without its leading zeros; `text` is left behind it.
std::string_view takeNumber(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end])) ++end;
    std::string_view number = text.substr(0, end);
    text.remove_prefix(end);
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    return number;
}

std::strong_ordering naturalCompare(std::string_view left, std::string_view right) {
    while (!left.empty() && !right.empty()) {
        if (isDigit(left.front()) && isDigit(right.front())) {
            const std::string_view a = takeNumber(left), b = takeNumber(right);
            // Without leading zeros, the longer number is the larger one.
            if (const auto order = a.size() <=> b.size(); order != 0) return order;
            if (const auto order = a <=> b; order != 0) return order;
            continue;
        }
        const auto a = static_cast<unsigned char>(lower(left.front()));
        const auto b = static_cast<unsigned char>(lower(right.front()));
        if (const auto order = a <=> b; order != 0) return order;
        left.remove_prefix(1);
        right.remove_prefix(1);
    }
    return left.size() <=> right.size();
}

}  // namespace

bool naturalLess(std::string_view left, std::string_view right) {
    const auto order = naturalCompare(left, right);
    return order != 0 ? order < 0 : left < right;
}

}  // namespace quorvel
