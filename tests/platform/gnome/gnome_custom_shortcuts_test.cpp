/*
 * Checks that GnomeCustomShortcuts writes the three capture shortcuts into a GLib key-file
 * settings store and leaves alone what is already there. Each test gets its own file in the test
 * temp directory, named after the test and removed first, and reads it back with GLib's own
 * key-file parser so the comparison is group by group and key by key. The fixture skips, or fails
 * on CI, where GNOME's schemas are absent. One test starts from nothing and runs twice. The other
 * starts from a user's file holding one of ours under another name.
 */
#include "platform/gnome/gnome_custom_shortcuts.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quorvel {
namespace {

// Key-file groups carry the settings path without its leading slash, while the list's entries keep
// both slashes, as folder does.
const std::string listGroup = "org/gnome/settings-daemon/plugins/media-keys";
const std::string folder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// The settings file as GLib's key-file backend keeps it: group, key, value in GVariant text.
using Stored = std::map<std::string, std::map<std::string, std::string>>;

// Gives an empty map when the file cannot be loaded, so a store never written compares equal to
// {}. Values come back as raw text, so string values keep their GVariant single quotes.
Stored readKeyFile(const std::string& path) {
    Stored stored;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar** groups = g_key_file_get_groups(file, nullptr);
        for (gchar** group = groups; *group != nullptr; ++group) {
            gchar** keys = g_key_file_get_keys(file, *group, nullptr, nullptr);
            for (gchar** key = keys; *key != nullptr; ++key) {
                gchar* value = g_key_file_get_value(file, *group, *key, nullptr);
                // The value is copied into the std::string before g_free releases GLib's buffer.
                stored[*group][*key] = value;
                g_free(value);
            }
            g_strfreev(keys);
        }
        g_strfreev(groups);
    }
    g_key_file_free(file);
    return stored;
}

std::map<std::string, std::string> entry(const std::string& name, const std::string& command, const std::string& binding) {
    // Quotes each value as GVariant text writes a string, e.g. Terminal becomes 'Terminal'.
    return {{"name", "'" + name + "'"}, {"command", "'" + command + "'"}, {"binding", "'" + binding + "'"}};
}

std::string listOf(std::initializer_list<int> numbers) {
    std::string list = "[";
    for (const int n : numbers) {
        // The list starts as "[", so only entries after the first get a ", " separator; {0, 1}
        // gives ['…/custom0/', '…/custom1/'].
        list += (list.size() > 1 ? ", '" : "'") + folder + "custom" + std::to_string(n) + "/'";
    }
    return list + "]";
}

// Drops the leading slash and omits the trailing one, e.g. 0 gives
// org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0.
std::string groupOf(int number) { return (folder + "custom" + std::to_string(number)).substr(1); }

class GnomeCustomShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GnomeCustomShortcuts::available()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("GNOME's settings schemas (gnome-settings-daemon-common) are not installed");
        }
        // A path per test keeps tests from seeing each other's files, and the removal makes each
        // start with no store at all.
        path = (std::filesystem::path(::testing::TempDir()) /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".keyfile"))
                   .string();
        std::filesystem::remove(path);
    }

    std::string path;
    // Built for the command quorvel: region capture on Print, region capture on
    // Ctrl+Shift+Super+4, then screen capture on Ctrl+Shift+Super+3.
    const std::vector<CustomShortcut> ours = gnomeCaptureShortcuts("quorvel");
};

TEST_F(GnomeCustomShortcutsTest, TheThreeAreWrittenAndASecondRunAddsNothing) {
    GnomeCustomShortcuts settings(path);
    EXPECT_EQ(settings.missing(ours), ours);
    // add reports nothing, std::nullopt, when it has written everything.
    ASSERT_EQ(settings.add(ours), std::nullopt);
    const Stored expected = {
        {listGroup, {{"custom-keybindings", listOf({0, 1, 2})}}},
        {groupOf(0), entry("Quorvel: Capture a region", "quorvel --capture region", "Print")},
        {groupOf(1), entry("Quorvel: Capture a region", "quorvel --capture region", "<Control><Shift><Super>4")},
        {groupOf(2), entry("Quorvel: Capture the display under the pointer", "quorvel --capture screen",
                           "<Control><Shift><Super>3")},
    };
    EXPECT_EQ(readKeyFile(path), expected);

    EXPECT_TRUE(settings.missing(ours).empty());
    // A fresh instance over the same file finds all three there, so what stops a second write is
    // the file's contents and not the first object's memory.
    ASSERT_EQ(GnomeCustomShortcuts(path).add(ours), std::nullopt);
    EXPECT_EQ(readKeyFile(path), expected);
}

TEST_F(GnomeCustomShortcutsTest, TheUsersOwnStayFirstAndOneOfOursTheyHaveIsNotAddedAgain) {
    {
        std::ofstream file(path);
        // A store as the user might have it: a terminal shortcut, and our screen capture under a
        // name of their own.
        file << "[" << listGroup << "]\ncustom-keybindings=" << listOf({0, 1}) << "\n\n"
             << "[" << groupOf(0) << "]\nname='Terminal'\ncommand='kgx'\nbinding='<Super>t'\n\n"
             << "[" << groupOf(1) << "]\nname='Mine'\ncommand='quorvel --capture screen'\n"
             << "binding='<Control><Shift><Super>3'\n";
    }
    GnomeCustomShortcuts settings(path);
    // The user's 'Mine' entry has ours[2]'s command and binding, so only the other two count as
    // missing even though its name differs.
    EXPECT_EQ(settings.missing(ours), (std::vector<CustomShortcut>{ours[0], ours[1]}));
    ASSERT_EQ(settings.add(ours), std::nullopt);

    const Stored stored = readKeyFile(path);
    // New entries are numbered after the user's custom0 and custom1 and appended to the end of
    // their list.
    EXPECT_EQ(stored.at(listGroup).at("custom-keybindings"), listOf({0, 1, 2, 3}));
    EXPECT_EQ(stored.at(groupOf(0)), entry("Terminal", "kgx", "<Super>t"));
    EXPECT_EQ(stored.at(groupOf(1)).at("name"), "'Mine'");
    EXPECT_EQ(stored.at(groupOf(2)).at("binding"), "'Print'");
    EXPECT_EQ(stored.at(groupOf(3)).at("binding"), "'<Control><Shift><Super>4'");
    EXPECT_TRUE(settings.missing(ours).empty());
}

}  // namespace
}  // namespace quorvel
