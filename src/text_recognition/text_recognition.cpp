#include "text_recognition/text_recognition.h"

#include "text_recognition/text_lines.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

namespace quorvel {
namespace {

// Screen text is a dozen pixels high, a third of what Tesseract reads best; enlarged twice it reads
// as well as print.
constexpr int enlargement = 2;
// What Tesseract is told the enlarged picture's resolution is: screen pixels at 72 per inch.
constexpr int enlargedResolution = 72 * enlargement;

// Where Debian's Tesseract keeps its language models unless TESSDATA_PREFIX says otherwise.
constexpr const char* packagedModels = "/usr/share/tesseract-ocr/5/tessdata";

// Tesseract's names for the languages of common locales; the rest are read in English.
constexpr std::array<std::pair<std::string_view, std::string_view>, 36> tesseractNames{{
    {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "ces"}, {"da", "dan"}, {"de", "deu"},
    {"el", "ell"}, {"es", "spa"}, {"et", "est"}, {"fi", "fin"}, {"fr", "fra"}, {"he", "heb"},
    {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"id", "ind"}, {"it", "ita"}, {"ja", "jpn"},
    {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"nb", "nor"}, {"nl", "nld"}, {"no", "nor"},
    {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"},
    {"sv", "swe"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"vi", "vie"}, {"zh", "chi_sim"},
}};

std::string_view localeLanguage(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

// Tesseract reads dark text on a light ground; light text on a dark theme is turned over first.
bool mostlyDark(const GreyPixels& pixels) {
    std::uint64_t sum = 0;
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.data + std::ptrdiff_t(y) * pixels.bytesPerLine;
        for (int x = 0; x < pixels.width; ++x) {
            sum += row[x];
        }
    }
    return sum < std::uint64_t(pixels.width) * std::uint64_t(pixels.height) * 128;
}

struct PixRelease {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<Pix, PixRelease>;

// A terminal's block cursor is a solid box one character wide: read as a letter, or joined to the
// line above, it costs words. Solid boxes of a character's shape are painted over with the ground.
// `picture` is dark ink on a light ground.
void eraseBlockCursors(Pix* picture) {
    const PixHandle ink(pixThresholdToBinary(picture, 128));
    if (!ink) {
        return;
    }
    Boxa* shapes = pixConnCompBB(ink.get(), 8);
    for (int i = 0; i < boxaGetCount(shapes); ++i) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 width = 0;
        l_int32 height = 0;
        boxaGetBoxGeometry(shapes, i, &x, &y, &width, &height);
        // A letter's ink covers at most about half its box; a cursor's, with the letter under it cut
        // out, most of it.
        const bool characterShaped = height >= 8 && width * 10 >= height * 3 && width * 10 <= height * 12;
        if (!characterShaped) {
            continue;
        }
        Box* box = boxCreate(x, y, width, height);
        l_int32 inked = 0;
        pixCountPixelsInRect(ink.get(), box, &inked, nullptr);
        if (inked * 4 >= width * height * 3) {
            pixSetInRectArbitrary(picture, box, 255);
        }
        boxDestroy(&box);
    }
    boxaDestroy(&shapes);
}

PixHandle enlargedPicture(const GreyPixels& pixels) {
    PixHandle picture(pixCreate(pixels.width, pixels.height, 8));
    if (!picture) {
        return nullptr;
    }
    const bool invert = mostlyDark(pixels);
    l_uint32* lines = pixGetData(picture.get());
    const int wordsPerLine = pixGetWpl(picture.get());
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.data + std::ptrdiff_t(y) * pixels.bytesPerLine;
        l_uint32* line = lines + std::ptrdiff_t(y) * wordsPerLine;
        for (int x = 0; x < pixels.width; ++x) {
            SET_DATA_BYTE(line, x, invert ? 255 - row[x] : row[x]);
        }
    }
    eraseBlockCursors(picture.get());
    return PixHandle(pixScaleGrayLI(picture.get(), float(enlargement), float(enlargement)));
}

std::size_t wordCount(const std::string& text) {
    std::istringstream words(text);
    return std::size_t(std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()));
}

std::string withoutTrailingSpace(std::string text) {
    text.erase(std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base(),
               text.end());
    return text;
}

// The lines Tesseract found, in its reading order, with where they lie.
std::vector<ReadLine> readLines(tesseract::TessBaseAPI& reader) {
    std::vector<ReadLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> line(reader.GetIterator());
    if (!line) {
        return lines;
    }
    do {
        const std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (text == nullptr || !line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
            continue;
        }
        std::string words = withoutTrailingSpace(text.get());
        if (!words.empty()) {
            lines.push_back({std::move(words), top, bottom});
        }
    } while (line->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// Tesseract asks this between words whether to give up.
bool stopRequested(void* stop, int /*wordsSoFar*/) {
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed);
}

}  // namespace

std::optional<RecognizedText> recognizeText(const GreyPixels& pixels, const std::vector<std::string>& languages,
                                            const std::atomic<bool>* stop) {
    if (languages.empty()) {
        return std::nullopt;
    }
    std::string joined = languages.front();
    for (std::size_t i = 1; i < languages.size(); ++i) {
        joined += '+';
        joined += languages[i];
    }
    // Tesseract asks for more threads than a desktop has cores to spare, and they spin while they
    // wait; the runtime then sizes each parallel part by the cores the machine has idle.
    omp_set_dynamic(1);
    tesseract::TessBaseAPI reader;
    if (reader.Init(nullptr, joined.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        return std::nullopt;
    }
    if (pixels.width <= 0 || pixels.height <= 0) {
        return RecognizedText{};
    }
    const PixHandle picture = enlargedPicture(pixels);
    if (!picture) {
        return std::nullopt;
    }
    reader.SetImage(picture.get());
    reader.SetSourceResolution(enlargedResolution);
    tesseract::ETEXT_DESC monitor;
    if (stop != nullptr) {
        monitor.cancel = &stopRequested;
        monitor.cancel_this = const_cast<std::atomic<bool>*>(stop);
    }
    if (reader.Recognize(&monitor) != 0) {
        return RecognizedText{};
    }
    RecognizedText result;
    result.text = joinedLines(readLines(reader));
    result.words = wordCount(result.text);
    return result;
}

std::vector<std::string> recognitionLanguages(std::string_view locale, const std::vector<std::string>& installed) {
    const auto has = [&](std::string_view language) { return std::ranges::find(installed, language) != installed.end(); };
    std::vector<std::string> languages;
    const std::string_view own = localeLanguage(locale);
    const auto name = std::ranges::find(tesseractNames, own, &std::pair<std::string_view, std::string_view>::first);
    if (name != tesseractNames.end() && has(name->second)) {
        languages.emplace_back(name->second);
    }
    if (has("eng")) {
        languages.emplace_back("eng");
    }
    return languages;
}

std::vector<std::string> installedRecognitionLanguages() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    const std::filesystem::path folder = prefix != nullptr && *prefix != '\0' ? prefix : packagedModels;
    std::vector<std::string> languages;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".traineddata") {
            languages.push_back(entry.path().stem().string());
        }
    }
    std::ranges::sort(languages);
    return languages;
}

}  // namespace quorvel
