#pragma once

#include <cstdint>

namespace quorvel {

// An RGBA colour with 8-bit straight (not premultiplied) components.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    bool operator==(const Color&) const = default;
};

// The desktop's light-appearance system colours that the editor's palette offers.
namespace SystemColor {
inline constexpr Color red{0xFF, 0x3B, 0x30};
inline constexpr Color orange{0xFF, 0x95, 0x00};
inline constexpr Color yellow{0xFF, 0xCC, 0x00};
inline constexpr Color green{0x28, 0xCD, 0x41};
inline constexpr Color blue{0x00, 0x7A, 0xFF};
inline constexpr Color purple{0xAF, 0x52, 0xDE};
inline constexpr Color black{0x00, 0x00, 0x00};
inline constexpr Color white{0xFF, 0xFF, 0xFF};
}  // namespace SystemColor

}  // namespace quorvel
