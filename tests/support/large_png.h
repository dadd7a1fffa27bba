#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace quorvel::testing_support {

// Writes a fully transparent width × height RGBA PNG straight to `path`. Its image data, all zero bytes,
// is written as one run of back-references by hand, so that a picture that takes a decoder seconds and
// gigabytes costs the test a few megabytes and no time. False when the file could not be written.
inline bool writeTransparentPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto bigEndian = [](std::string& to, std::uint32_t value) {
        for (const int shift : {24, 16, 8, 0}) {
            to += static_cast<char>((value >> shift) & 0xffu);
        }
    };
    const auto chunk = [&](const char* type, const std::string& data) {
        std::string body = type;
        body += data;
        std::string framed;
        bigEndian(framed, static_cast<std::uint32_t>(data.size()));
        bigEndian(body, static_cast<std::uint32_t>(
                            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        out << framed << body;
    };
    out << "\x89PNG\r\n\x1a\n";
    std::string header;
    bigEndian(header, width);
    bigEndian(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits a sample, RGBA, no interlacing
    chunk("IHDR", header);

    // Each row is a filter byte (0, none) and its pixels, all zero.
    const std::uint64_t bytes = static_cast<std::uint64_t>(height) * (1 + std::uint64_t{4} * width);
    std::string stream = "\x78\x01";  // zlib header: deflate, 32 KiB window
    std::uint64_t bitBuffer = 0;
    int bitCount = 0;
    const auto bits = [&](std::uint32_t value, int count) {  // least significant bit first
        bitBuffer |= static_cast<std::uint64_t>(value) << bitCount;
        bitCount += count;
        while (bitCount >= 8) {
            stream += static_cast<char>(bitBuffer & 0xffu);
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    const auto code = [&](std::uint32_t value, int count) {  // Huffman codes go most significant bit first
        std::uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) {
            reversed |= ((value >> i) & 1u) << (count - 1 - i);
        }
        bits(reversed, count);
    };
    bits(1, 1);  // the last block
    bits(1, 2);  // with the fixed codes
    code(0x30, 8);  // a literal zero byte
    std::uint64_t written = 1;
    for (; written + 258 <= bytes; written += 258) {
        code(0xc5, 8);  // length 258 (symbol 285)
        code(0, 5);     // at distance 1
    }
    for (; written < bytes; ++written) {
        code(0x30, 8);
    }
    code(0, 7);  // end of block
    bits(0, 7);  // up to a whole byte
    // Adler-32 of zero bytes: the first sum stays 1, the second grows by 1 a byte.
    bigEndian(stream, static_cast<std::uint32_t>(((bytes % 65521) << 16) | 1));
    constexpr std::size_t chunkSize = 1 << 20;
    for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
        chunk("IDAT", stream.substr(at, chunkSize));
    }
    chunk("IEND", {});
    out.close();
    return static_cast<bool>(out);
}

}  // namespace quorvel::testing_support
