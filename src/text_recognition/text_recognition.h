#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// An 8-bit grey picture as it lies in memory, one byte per pixel, rows `bytesPerLine` apart.
struct GreyPixels {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

struct RecognizedText {
    // Lines as they were read, joined by line breaks, without trailing space.
    std::string text;
    std::size_t words = 0;
};

// Reads the text in a capture with Tesseract, in `languages` (Tesseract's names, such as "deu" and
// "eng"). None when Tesseract has none of those languages installed. Once `stop` turns true the
// reading ends at the next word and reads nothing, so that a program can quit while a page is read.
std::optional<RecognizedText> recognizeText(const GreyPixels& pixels, const std::vector<std::string>& languages,
                                            const std::atomic<bool>* stop = nullptr);

// The languages to read in for a locale such as "de_DE.UTF-8": the locale's own where it is among
// `installed`, then English.
std::vector<std::string> recognitionLanguages(std::string_view locale, const std::vector<std::string>& installed);

// The languages Tesseract has installed here.
std::vector<std::string> installedRecognitionLanguages();

}  // namespace quorvel
