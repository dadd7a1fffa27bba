#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What a later start of the application hands to the running one: where it was started and its
// arguments without the program path.
struct Handover {
    std::string workingDirectory;
    std::vector<std::string> arguments;

    bool operator==(const Handover&) const = default;
};

// A frame is a four-byte big-endian length and that many bytes of payload: the working directory and
// each argument, each ended by a zero byte.
inline constexpr std::size_t maxHandoverPayload = std::size_t{1} << 20;

// None when the payload would exceed the limit or the working directory is not absolute.
std::optional<std::string> encodeHandover(const Handover& handover);

// Collects the bytes of one connection. Anything but exactly one well-formed frame is malformed.
class HandoverFrameReader {
public:
    enum class State { incomplete, complete, malformed };

    State feed(std::string_view bytes);
    // Set once the state is complete.
    const std::optional<Handover>& handover() const { return result; }

private:
    State state = State::incomplete;
    std::string buffer;
    std::optional<Handover> result;
};

}  // namespace quorvel
