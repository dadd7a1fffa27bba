#include "text_recognition/text_recognition.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(TextRecognitionTest, ReadsInTheLocalesLanguageWhenItsModelIsInstalledAndAlwaysInEnglish) {
    const std::vector<std::string> installed{"deu", "eng", "osd", "chi_sim"};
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

}  // namespace
}  // namespace quorvel
