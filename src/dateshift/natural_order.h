#pragma once

#include <string_view>

namespace quorvel {

// The order people expect of file names: runs of digits compare by their value (IMG_2 before
// IMG_10), letters without regard to case. Names it cannot tell apart (IMG_2 and img_02) keep the
// plain byte order between them, so that the order is total.
bool naturalLess(std::string_view left, std::string_view right);

}  // namespace quorvel
