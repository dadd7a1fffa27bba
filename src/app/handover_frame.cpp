/*
 * Turns a hand-over into one length-prefixed frame and reads such a frame back from a connection's
 * bytes. encodeHandover joins the working directory and the arguments into a payload of
 * zero-terminated fields and puts the big-endian length in front of it. HandoverFrameReader::feed
 * collects chunks in a buffer until the four-byte length says the payload is whole, then decodes
 * it exactly once. After that, any further non-empty bytes make the reader malformed.
 */
#include "app/handover_frame.h"

#include <cstdint>

namespace quorvel {
namespace {

constexpr std::size_t headerSize = 4;

std::optional<Handover> decodePayload(std::string_view payload) {
    // Requiring a final zero byte means that every field, the last included, has its terminator,
    // so the find below never returns npos.
    if (payload.empty() || payload.back() != '\0') {
        return std::nullopt;
    }
    std::vector<std::string> fields;
    while (!payload.empty()) {
        const std::size_t end = payload.find('\0');
        fields.emplace_back(payload.substr(0, end));
        payload.remove_prefix(end + 1);
    }
    // The payload is non-empty here, so there is at least one field; the first is the working
    // directory and must be absolute. For example, "/home\0a\0" splits into "/home" and "a".
    if (!fields.front().starts_with('/')) {
        return std::nullopt;
    }
    return Handover{fields.front(), {fields.begin() + 1, fields.end()}};
}

}  // namespace

std::optional<std::string> encodeHandover(const Handover& handover) {
    if (!handover.workingDirectory.starts_with('/')) {
        return std::nullopt;
    }
    std::string payload = handover.workingDirectory + '\0';
    for (const std::string& argument : handover.arguments) {
        // An argument cannot hold a zero byte; cutting there keeps the frame's fields apart regardless.
        payload += argument.substr(0, argument.find('\0'));
        payload += '\0';
    }
    // The limit is checked after the payload is built, so it counts the directory, the arguments
    // and every terminator; a payload of exactly 1 MiB still encodes.
    if (payload.size() > maxHandoverPayload) {
        return std::nullopt;
    }
    std::string frame(headerSize, '\0');
    for (std::size_t i = 0; i < headerSize; ++i) {
        // Byte 0 holds the highest bits: a 300-byte payload gives the header 00 00 01 2C.
        frame[i] = static_cast<char>((payload.size() >> (8 * (headerSize - 1 - i))) & 0xff);
    }
    return frame + payload;
}

HandoverFrameReader::State HandoverFrameReader::feed(std::string_view bytes) {
    if (state != State::incomplete) {
        // A second frame, or bytes after a bad one.
        state = bytes.empty() ? state : State::malformed;
        result.reset();
        return state;
    }
    buffer.append(bytes);
    if (buffer.size() < headerSize) {
        return state;
    }
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < headerSize; ++i) {
        length = (length << 8) | static_cast<unsigned char>(buffer[i]);
    }
    // A length over the limit is rejected before its payload arrives. Bytes beyond the declared
    // length mean more than one frame arrived.
    if (length > maxHandoverPayload || buffer.size() > headerSize + length) {
        state = State::malformed;
    } else if (buffer.size() == headerSize + length) {
        result = decodePayload(std::string_view(buffer).substr(headerSize));
        state = result ? State::complete : State::malformed;
    }
    if (state != State::incomplete) {
        buffer.clear();
    }
    return state;
}

}  // namespace quorvel
