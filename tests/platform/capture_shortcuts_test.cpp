/*
 * Checks the text forms of the capture shortcuts. keyText renders each chord in every desktop's
 * key syntax. compositorConfigLines builds binding lines that run the program with --capture
 * region or screen. shellWord quotes a path only when needed, and programWord chooses between the
 * bare program name and its quoted full path, depending on PATH.
 */
#include "platform/capture_shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvel {
namespace {

TEST(CaptureShortcutsTest, EachDesktopGetsTheKeysInItsOwnSyntax) {
    // Rows follow the order of captureShortcuts, Print and then the 4 and 3 chords; columns follow
    // the syntax loop below.
    const std::vector<std::vector<std::string>> expected = {
        // portal, GNOME, sway, Hyprland, KDE, for people
        {"Print", "Print", "Print", ", Print", "Print", "Print"},
        {"CTRL+SHIFT+LOGO+4", "<Control><Shift><Super>4", "Ctrl+Shift+Mod4+4", "CTRL SHIFT SUPER, 4",
         "Ctrl+Shift+Meta+4", "Ctrl+Shift+Super+4"},
        {"CTRL+SHIFT+LOGO+3", "<Control><Shift><Super>3", "Ctrl+Shift+Mod4+3", "CTRL SHIFT SUPER, 3",
         "Ctrl+Shift+Meta+3", "Ctrl+Shift+Super+3"},
    };
    for (std::size_t i = 0; i < captureShortcuts.size(); ++i) {
        std::vector<std::string> texts;
        for (const KeySyntax syntax : {KeySyntax::portal, KeySyntax::gnome, KeySyntax::sway, KeySyntax::hyprland,
                                       KeySyntax::kde, KeySyntax::plain}) {
            texts.push_back(keyText(captureShortcuts[i], syntax));
        }
        EXPECT_EQ(texts, expected[i]) << i;
    }
}

TEST(CaptureShortcutsTest, CompositorLinesRunTheCaptureCommand) {
    EXPECT_EQ(compositorConfigLines("sway", "quorvel"),
              (std::vector<std::string>{"bindsym Print exec quorvel --capture region",
                                        "bindsym Ctrl+Shift+Mod4+4 exec quorvel --capture region",
                                        "bindsym Ctrl+Shift+Mod4+3 exec quorvel --capture screen"}));
    EXPECT_EQ(compositorConfigLines("Hyprland", "quorvel")[2],
              "bind = CTRL SHIFT SUPER, 3, exec, quorvel --capture screen");
    // The program word is passed already quoted and goes into the line unchanged.
    EXPECT_EQ(compositorConfigLines("labwc:wlroots", "'/opt/my apps/quorvel'")[0],
              "Print: '/opt/my apps/quorvel' --capture region");
}

TEST(CaptureShortcutsTest, TheProgramIsNamedPlainlyWhenPathFindsItAndQuotedWhenItMustBe) {
    EXPECT_EQ(shellWord("/usr/bin/quorvel"), "/usr/bin/quorvel");
    // Inside single quotes a quote cannot be escaped, so it is written as close quote,
    // backslash-quote, reopen.
    EXPECT_EQ(shellWord("/home/a b/it's/quorvel"), "'/home/a b/it'\\''s/quorvel'");

    namespace fs = std::filesystem;
    const fs::path scratch = fs::path(::testing::TempDir()) / "capture-shortcuts-path";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "bin");
    fs::create_directories(scratch / "build dir");
    const fs::path program = scratch / "build dir" / "quorvel";
    std::ofstream(program) << "";
    // Through this link the bin folder on PATH reaches the same program, so programWord may name
    // it bare.
    fs::create_symlink(program, scratch / "bin" / "quorvel");
    // Neither entry holds the program, so the full path is expected, quoted because it contains a
    // space.
    const std::string elsewhere = "/nonexistent:" + (scratch / "build dir" / "sub").string();
    EXPECT_EQ(programWord(program.string(), "/nonexistent:" + (scratch / "bin").string()), "quorvel");
    EXPECT_EQ(programWord(program.string(), elsewhere), shellWord(program.string()));
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace quorvel
