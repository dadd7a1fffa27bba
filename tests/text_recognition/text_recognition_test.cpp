/*
 * Tests three parts of text recognition: which installed language models a locale selects, how
 * read lines are joined into text with empty lines only for empty picture rows, and that a set
 * stop flag makes a reading return no words. The stop test draws its own block-letter page, so an
 * installed English model has something to read.
 */
#include "text_recognition/text_lines.h"
#include "text_recognition/text_recognition.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>

namespace quorvel {
namespace {

TEST(TextRecognitionTest, ReadsInTheLocalesLanguageWhenItsModelIsInstalledAndAlwaysInEnglish) {
    const std::vector<std::string> installed{"deu", "eng", "osd", "chi_sim"};
    // Each case gives a locale, the installed models and the expected languages: the locale's own
    // first when installed, then English when installed, otherwise an empty list; de_AT@euro still
    // yields deu.
    const struct {
        const char* locale;
        std::vector<std::string> installed;
        std::vector<std::string> languages;
    } cases[] = {
        {"de_DE.UTF-8", installed, {"deu", "eng"}},
        {"de_AT@euro", installed, {"deu", "eng"}},
        {"zh_CN.UTF-8", installed, {"chi_sim", "eng"}},
        {"fr_FR.UTF-8", installed, {"eng"}},
        {"en_GB.UTF-8", installed, {"eng"}},
        {"C", installed, {"eng"}},
        {"", installed, {"eng"}},
        {"de_DE", {"deu"}, {"deu"}},
        {"fr_FR", {"deu"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognitionLanguages(c.locale, c.installed), c.languages) << c.locale;
    }
}

// Lines 13 rows high, 17 rows apart as in a terminal, unless the picture leaves rows empty between them.
TEST(TextLinesTest, AnEmptyLineStandsForEachEmptyRowOfThePictureAndForNothingElse) {
    // Each case gives lines with their top and bottom rows and the text joinedLines must produce.
    // A step of 17 rows between tops is an ordinary line, and each further 17 adds an empty line:
    // tops 0 and 34 give one, 0 and 51 give two.
    const struct {
        const char* what;
        std::vector<ReadLine> lines;
        std::string text;
    } cases[] = {
        {"lines one after the other", {{"one", 0, 13}, {"two", 17, 30}, {"three", 34, 47}}, "one\ntwo\nthree"},
        {"a line without ascenders or descenders", {{"Next", 0, 13}, {"ok", 21, 27}}, "Next\nok"},
        {"an empty row between", {{"one", 0, 13}, {"two", 34, 47}}, "one\n\ntwo"},
        {"two empty rows between", {{"one", 0, 13}, {"two", 51, 64}}, "one\n\n\ntwo"},
        {"a column beside the last line", {{"left", 40, 53}, {"right", 0, 13}}, "left\nright"},
        {"one line", {{"alone", 5, 18}}, "alone"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinedLines(c.lines), c.text) << c.what;
    }
}

// Block capitals drawn from a 5 × 7 grid, three pixels a cell: enough for Tesseract to find words.
std::vector<std::uint8_t> blockLettersOnWhite(const std::string& line, int width, int height) {
    // Each glyph is seven rows of five cells, with '#' inked; a character not in the map, such as
    // a space, leaves its cell blank.
    static const std::map<char, std::array<const char*, 7>> glyphs{
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    };
    constexpr int cell = 3;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height), 255);
    int left = 20;
    for (const char letter : line) {
        if (const auto glyph = glyphs.find(letter); glyph != glyphs.end()) {
            for (int row = 0; row < 7 * cell; ++row) {
                for (int column = 0; column < 5 * cell; ++column) {
                    if (glyph->second[std::size_t(row / cell)][column / cell] == '#') {
                        // Letters start 20 pixels in and 20 down, and each advances 21 pixels: 15
                        // of ink and a 6-pixel gap.
                        pixels[std::size_t((20 + row) * width + left + column)] = 0;
                    }
                }
            }
        }
        left += 7 * cell;
    }
    return pixels;
}

TEST(TextRecognitionTest, AStopRequestEndsTheReadingWithNothingRead) {
    const std::vector<std::string> languages = recognitionLanguages("C", installedRecognitionLanguages());
    ASSERT_FALSE(languages.empty()) << "Tesseract's English model is not installed";
    const int width = 600;
    const int height = 60;
    const std::vector<std::uint8_t> page = blockLettersOnWhite("THE FILE HELL TILE", width, height);
    // The stride equals the width because the page is packed without row padding.
    const GreyPixels pixels{page.data(), width, height, width};
    std::atomic<bool> stop = false;
    // Unstopped, the page must yield words, so that an empty stopped result means the flag worked.
    const auto unstopped = recognizeText(pixels, languages, &stop);
    ASSERT_TRUE(unstopped);
    ASSERT_GT(unstopped->words, 0U) << "the fixture has to hold something Tesseract reads as words";
    stop = true;
    // With the flag already set, a result still comes back, but with no words and no text.
    const auto stopped = recognizeText(pixels, languages, &stop);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->words, 0U);
    EXPECT_TRUE(stopped->text.empty());
}

}  // namespace
}  // namespace quorvel
