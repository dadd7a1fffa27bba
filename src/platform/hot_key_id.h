#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

// The application's global hot keys; the raw value is the identifier a press carries.
enum class HotKeyID : std::uint32_t { regionCapture = 1, regionCaptureAlt = 2, fullScreenCapture = 3, windowCapture = 4 };

// None for an identifier outside 1 to 4: such a press is swallowed.
inline std::optional<HotKeyID> hotKeyIDFromRaw(std::uint32_t raw) {
    if (raw < 1 || raw > 4) {
        return std::nullopt;
    }
    return static_cast<HotKeyID>(raw);
}

// Key combinations are named the way the rest of the program writes them: a virtual key code and a
// modifier mask of command, shift and control. Each backend maps them onto its own keyboard.
namespace HotKeyCode {
inline constexpr std::uint32_t f13 = 105;
// A PC keyboard's Print Screen key, which Mac keyboards lack; its code lies past theirs.
inline constexpr std::uint32_t print = 256;
inline constexpr std::uint32_t digit4 = 21;
inline constexpr std::uint32_t digit3 = 20;
inline constexpr std::uint32_t digit5 = 23;
}  // namespace HotKeyCode

namespace HotKeyModifier {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace HotKeyModifier

}  // namespace quorvel
