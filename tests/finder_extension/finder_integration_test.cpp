// Installing and removing the action files in a temporary home.
#include "finder_extension/finder_integration.h"

#include "dateshift/scratch_folder.h"
#include "finder_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorvel {
namespace {

using finder_test::isExecutable;
using finder_test::readFile;
using finder_test::writeFile;

// The spaces and the ampersand check quoting in shell scripts and desktop Exec lines, and XML
// escaping (&amp;) in Thunar's file.
const std::string command = "/opt/Quorvel & Co/bin/quorvel-finder";

class FinderIntegrationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    // Places in order: user data folder, system data folders, user config folder, system config
    // folders, Nautilus module folder, PATH, finder command.
    FinderIntegrationPlaces places() const {
        return {scratch / "home/.local/share", {scratch / "usr/local/share", scratch / "usr/share"}, scratch / "home/.config",
                {scratch / "etc/xdg"}, scratch / "nautilus-extensions", scratch / "bin", command};
    }
    // Each call builds a new object, so every query sees the files on disk as they are at that
    // moment.
    FinderIntegration integration() const { return FinderIntegration(places()); }

    // An executable shell script in bin is enough for a program to count as found on PATH.
    void putOnPath(const std::string& program) const { writeFile(scratch / ("bin/" + program), "#!/bin/sh\n", true); }

    // A manager missing from the list yields a default-constructed state.
    FileManagerState state(FileManager manager) const {
        for (const auto& state : integration().fileManagers()) {
            if (state.manager == manager) return state;
        }
        return {};
    }

    std::string userUcaFile() const { return scratch / "home/.config/Thunar/uca.xml"; }

    ScratchFolder scratch;
};

// One row of the install table. Each row is installed, checked file by file, then removed.
struct InstallCase {
    const char* title;
    FileManager manager;
    const char* program;
    // Under the user's data folder, or, for Thunar, the config folder.
    std::vector<std::string> files;
    bool executable;
    // Found in every file.
    std::string commandLine;

    friend void PrintTo(const InstallCase& c, std::ostream* out) { *out << c.title; }
};

class FinderIntegrationInstall : public FinderIntegrationTest, public testing::WithParamInterface<InstallCase> {};

TEST_P(FinderIntegrationInstall, InstallsWorkingFilesAndRemovesThemAgain) {
    const InstallCase& c = GetParam();
    // Thunar's file lives under the config folder, the other managers' files under the data
    // folder.
    const std::string base = c.manager == FileManager::thunar ? scratch / "home/.config" : scratch / "home/.local/share";
    putOnPath(c.program);
    // With the program on PATH but nothing installed, the extension does not count as enabled.
    EXPECT_FALSE(integration().isExtensionEnabled());

    // nullopt means success; any other value is an error.
    ASSERT_EQ(integration().installForUser(c.manager), std::nullopt);
    for (const auto& file : c.files) {
        const auto content = readFile(base + "/" + file);
        ASSERT_TRUE(content) << file;
        EXPECT_NE(content->find(c.commandLine), std::string::npos) << *content;
        EXPECT_EQ(isExecutable(base + "/" + file), c.executable) << file;
    }
    EXPECT_TRUE(state(c.manager).installedForUser);
    // A per-user install must not be reported as system-wide.
    EXPECT_FALSE(state(c.manager).installedSystemWide);
    EXPECT_TRUE(integration().isExtensionEnabled());

    ASSERT_EQ(integration().removeForUser(c.manager), std::nullopt);
    EXPECT_FALSE(state(c.manager).installedForUser);
    EXPECT_FALSE(integration().isExtensionEnabled());
    // Thunar's uca.xml stays after removal, since it can hold the user's own actions, so only the
    // other managers' files are checked as gone.
    if (c.manager != FileManager::thunar) {
        for (const auto& file : c.files) EXPECT_FALSE(std::filesystem::exists(base + "/" + file)) << file;
    }
}

// Test names come from the titles, as in
// Table/FinderIntegrationInstall.InstallsWorkingFilesAndRemovesThemAgain/nemo_actions.
INSTANTIATE_TEST_SUITE_P(
    Table, FinderIntegrationInstall,
    testing::Values(
        InstallCase{"nautilus_scripts", FileManager::nautilus, "nautilus", {"nautilus/scripts/Change Date…", "nautilus/scripts/Take Screenshot"},
                    true, "exec \"" + command + "\" "},
        InstallCase{"dolphin_service_menu", FileManager::dolphin, "dolphin", {"kio/servicemenus/quorvel.desktop"}, true,
                    "Exec=\"" + command + "\" change-date %F\n"},
        InstallCase{"nemo_actions",
                    FileManager::nemo,
                    "nemo",
                    {"nemo/actions/quorvel-change-date.nemo_action", "nemo/actions/quorvel-take-screenshot.nemo_action"},
                    false,
                    "Exec=\"" + command + "\" "},
        InstallCase{"thunar_custom_actions", FileManager::thunar, "thunar", {"Thunar/uca.xml"}, false,
                    "<command>\"/opt/Quorvel &amp; Co/bin/quorvel-finder\" change-date %F</command>"}),
    [](const testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.title); });

// The finder command is swapped for the recording script. The installed Nautilus script must then
// pass "change-date" followed by each name as one argument, with no shell expansion.
TEST_F(FinderIntegrationTest, InstalledNautilusScriptPassesEveryNameAsItsOwnArgument) {
    writeFile(scratch / "recorder", finder_test::recordingScript, true);
    FinderIntegrationPlaces withRecorder = places();
    withRecorder.finderCommand = scratch / "recorder";
    ASSERT_EQ(FinderIntegration(withRecorder).installForUser(FileManager::nautilus), std::nullopt);

    const std::vector<std::string> names = {"a b.jpg", "$HOME", "`id`", "it's \"x\"", "-n", "*"};
    std::vector<std::string> arguments = {scratch / "home/.local/share/nautilus/scripts/Change Date…"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    // PATH is limited to system folders, and the recorder writes its arguments to the file named
    // by QUORVEL_TEST_RECORD.
    ASSERT_EQ(finder_test::runProgram(arguments, {"PATH=/usr/bin:/bin", "QUORVEL_TEST_RECORD=" + (scratch / "record")}, scratch.path()), 0);

    std::vector<std::string> expected = {"change-date"};
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(finder_test::splitAtNul(readFile(scratch / "record").value_or("")), expected);
}

// Thunar offers an action for two or more selected files only when its command takes a list of
// them; "Take Screenshot" ignores what it is given but must show for any selection.
TEST_F(FinderIntegrationTest, ThunarOffersBothActionsForAnySelection) {
    ASSERT_EQ(integration().installForUser(FileManager::thunar), std::nullopt);
    const std::string installed = readFile(userUcaFile()).value_or("");
    // For each action id, the text from the next "<command>" to the next "</command>" must contain
    // one of Thunar's list codes.
    for (const std::string id : {"quorvel-change-date", "quorvel-take-screenshot"}) {
        const auto at = installed.find("<unique-id>" + id + "</unique-id>");
        ASSERT_NE(at, std::string::npos) << id;
        const auto commandStart = installed.find("<command>", at);
        // Both searches start at the id, so the command found is the one inside that action.
        const std::string commandLine = installed.substr(commandStart, installed.find("</command>", at) - commandStart);
        const bool takesList = std::ranges::any_of(std::vector<std::string>{"%F", "%N", "%D", "%U"},
                                                   [&](const std::string& code) { return commandLine.find(code) != std::string::npos; });
        EXPECT_TRUE(takesList) << commandLine;
    }
}

// finderCommandBeside puts quorvel-finder in place of the program's file name. forThisUser uses
// the folder of the resolved /proc/self/exe, here the test binary's own folder.
TEST_F(FinderIntegrationTest, ActionsCallTheQuorvelFinderBesideTheRunningProgram) {
    // The build tree keeps the two programs together, as an installed prefix does (checked by the
    // desktop integration test).
    EXPECT_EQ(finderCommandBeside(QUORVEL_APP_PROGRAM), QUORVEL_FINDER_PROGRAM);
    EXPECT_EQ(finderCommandBeside("/usr/bin/quorvel"), "/usr/bin/quorvel-finder");
    EXPECT_EQ(FinderIntegrationPlaces::forThisUser().finderCommand,
              (std::filesystem::canonical("/proc/self/exe").parent_path() / "quorvel-finder").string());
}

// Without the module, removeRedundantFiles keeps the scripts. Once libquorvel-nautilus.so is in
// the module folder, the scripts are no longer offered and are deleted, while Dolphin is still
// offered.
TEST_F(FinderIntegrationTest, NautilusScriptsAreOfferedOnlyWithoutTheModuleAndGoWhenItComes) {
    putOnPath("nautilus");
    EXPECT_TRUE(integration().offersUserInstall(state(FileManager::nautilus)));
    ASSERT_EQ(integration().installForUser(FileManager::nautilus), std::nullopt);
    ASSERT_EQ(integration().removeRedundantFiles(), std::nullopt);
    EXPECT_TRUE(state(FileManager::nautilus).installedForUser) << "no module: the scripts are the only way";

    writeFile(scratch / "nautilus-extensions/libquorvel-nautilus.so", "");
    EXPECT_FALSE(integration().offersUserInstall(state(FileManager::nautilus)));
    ASSERT_EQ(integration().removeRedundantFiles(), std::nullopt);
    EXPECT_FALSE(state(FileManager::nautilus).installedForUser);
    EXPECT_FALSE(std::filesystem::exists(scratch / "home/.local/share/nautilus/scripts/Take Screenshot"));
    EXPECT_TRUE(integration().offersUserInstall(state(FileManager::dolphin)));
}

// Installing for Dolphin succeeds even when Dolphin is not found, but isExtensionEnabled counts
// only managers that are found.
TEST_F(FinderIntegrationTest, CountsOnlyFileManagersFoundOnThisMachine) {
    ASSERT_EQ(integration().installForUser(FileManager::dolphin), std::nullopt);
    EXPECT_FALSE(integration().isExtensionEnabled()) << "Dolphin is not installed";
    putOnPath("dolphin");
    EXPECT_TRUE(integration().isExtensionEnabled());
}

// Which files on a machine make a file manager count as installed.
TEST(FileManagerInstalledTest, ByItsProgramOnPathOrItsLauncherEntry) {
    // PATH has an empty entry between its two folders. The finder command is empty because only
    // detection is tested, and the probe below answers without touching the disk.
    const FinderIntegrationPlaces places{"/home/u/.local/share", {"/usr/local/share", "/usr/share"}, "/home/u/.config",
                                         {"/etc/xdg"}, "/usr/lib/nautilus/extensions-4", "/opt/bin::/usr/bin", ""};
    struct Case {
        const char* title;
        FileManager manager;
        // The files there are, "*" after an executable one.
        std::set<std::string> files;
        bool installed;
    };
    const Case cases[] = {
        {"nothing", FileManager::nautilus, {}, false},
        {"program in a PATH folder", FileManager::nemo, {"/usr/bin/nemo*"}, true},
        {"program in the first PATH folder", FileManager::thunar, {"/opt/bin/thunar*"}, true},
        {"program not executable", FileManager::nemo, {"/usr/bin/nemo"}, false},
        {"program outside PATH", FileManager::dolphin, {"/usr/sbin/dolphin*"}, false},
        {"another file manager's program", FileManager::dolphin, {"/usr/bin/nautilus*"}, false},
        {"launcher entry in a data folder", FileManager::nautilus, {"/usr/share/applications/org.gnome.Nautilus.desktop"}, true},
        {"Dolphin's entry", FileManager::dolphin, {"/usr/local/share/applications/org.kde.dolphin.desktop"}, true},
        {"Thunar's entry", FileManager::thunar, {"/usr/share/applications/thunar.desktop"}, true},
        {"entry in the user's own data folder", FileManager::nemo, {"/home/u/.local/share/applications/nemo.desktop"}, false},
        {"only the folders actions go to", FileManager::nemo,
         {"/usr/share/nemo/actions/quorvel-change-date.nemo_action", "/usr/lib/nautilus/extensions-4/libquorvel-nautilus.so"},
         false},
    };
    // The probe answers from the set: a path asked as executable matches only an entry ending in
    // "*", so a plain "/usr/bin/nemo" does not count as a program.
    for (const Case& c : cases) {
        const auto probe = [&](const std::string& path, bool executable) {
            return c.files.contains(path + (executable ? "*" : ""));
        };
        EXPECT_EQ(fileManagerInstalled(c.manager, places, probe), c.installed) << c.title;
    }
}

// A launcher entry in a system data folder is enough, without any program on PATH.
TEST_F(FinderIntegrationTest, FindsAFileManagerByItsLauncherEntry) {
    EXPECT_FALSE(integration().anyFileManagerFound());
    writeFile(scratch / "usr/share/applications/nemo.desktop", "[Desktop Entry]\n");
    EXPECT_TRUE(state(FileManager::nemo).found);
    EXPECT_TRUE(integration().anyFileManagerFound());
}

// The list always has four entries in a fixed order. Files installed for everyone count for
// Dolphin even though its program is absent, and they make the extension count as enabled.
TEST_F(FinderIntegrationTest, SeesWhatThePackageInstalledForEveryone) {
    putOnPath("nautilus");
    putOnPath("nemo");
    writeFile(scratch / "nautilus-extensions/libquorvel-nautilus.so", "");
    writeFile(scratch / "usr/share/nemo/actions/quorvel-change-date.nemo_action", "");
    writeFile(scratch / "usr/share/nemo/actions/quorvel-take-screenshot.nemo_action", "");
    writeFile(scratch / "usr/local/share/kio/servicemenus/quorvel.desktop", "");

    const auto states = integration().fileManagers();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], (FileManagerState{FileManager::nautilus, "GNOME Files", "nautilus", true, false, true}));
    EXPECT_EQ(states[1], (FileManagerState{FileManager::dolphin, "Dolphin", "dolphin", false, false, true}));
    EXPECT_EQ(states[2], (FileManagerState{FileManager::nemo, "Nemo", "nemo", true, false, true}));
    EXPECT_EQ(states[3], (FileManagerState{FileManager::thunar, "Thunar", "thunar", false, false, false}));
    EXPECT_TRUE(integration().isExtensionEnabled());
}

// The user's own action must survive. Installing twice must add Quorvel's actions only once, and
// removing must restore the file byte for byte.
TEST_F(FinderIntegrationTest, ThunarKeepsTheUsersOwnActions) {
    const std::string own =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Open Terminal Here</name>\n"
        "\t<unique-id>1234-1</unique-id>\n\t<command>exo-open --launch TerminalEmulator</command>\n</action>\n</actions>\n";
    writeFile(userUcaFile(), own);

    ASSERT_EQ(integration().installForUser(FileManager::thunar), std::nullopt);
    ASSERT_EQ(integration().installForUser(FileManager::thunar), std::nullopt);
    const std::string installed = readFile(userUcaFile()).value_or("");
    EXPECT_NE(installed.find("<unique-id>1234-1</unique-id>"), std::string::npos);
    // Equal first and last positions mean the id occurs at most once.
    EXPECT_EQ(installed.find("quorvel-change-date"), installed.rfind("quorvel-change-date")) << "installed twice:\n" << installed;
    EXPECT_TRUE(installed.ends_with("</action>\n</actions>\n")) << installed;

    ASSERT_EQ(integration().removeForUser(FileManager::thunar), std::nullopt);
    EXPECT_EQ(readFile(userUcaFile()), own);
}

// With no user file, installing starts from the actions in etc/xdg, so the system action ends up
// in the new user file.
TEST_F(FinderIntegrationTest, ThunarStartsFromTheSystemActionsAUserWithoutAFileHas) {
    putOnPath("thunar");
    writeFile(scratch / "etc/xdg/Thunar/uca.xml", "<actions><action><unique-id>system-1</unique-id></action></actions>");
    ASSERT_EQ(integration().installForUser(FileManager::thunar), std::nullopt);
    const std::string installed = readFile(userUcaFile()).value_or("");
    EXPECT_NE(installed.find("system-1"), std::string::npos);
    EXPECT_NE(installed.find("quorvel-take-screenshot"), std::string::npos);
    EXPECT_TRUE(state(FileManager::thunar).installedForUser);
}

// Moving the installed file to etc/xdg makes the install count as system-wide. A user file with no
// actions then hides it, and the extension is no longer enabled.
TEST_F(FinderIntegrationTest, ThunarSystemActionsCountOnlyWithoutAUserFile) {
    putOnPath("thunar");
    ASSERT_EQ(integration().installForUser(FileManager::thunar), std::nullopt);
    std::filesystem::create_directories(scratch / "etc/xdg/Thunar");
    std::filesystem::rename(userUcaFile(), scratch / "etc/xdg/Thunar/uca.xml");
    EXPECT_TRUE(state(FileManager::thunar).installedSystemWide);

    writeFile(userUcaFile(), std::string(R"(<?xml version="1.0"?><actions></actions>)"));
    EXPECT_FALSE(state(FileManager::thunar).installedSystemWide);
    EXPECT_FALSE(integration().isExtensionEnabled());
}

// An unreadable file makes installing return an error and leaves its content untouched.
TEST_F(FinderIntegrationTest, LeavesAThunarFileItCannotReadAlone) {
    writeFile(userUcaFile(), "not xml");
    EXPECT_NE(integration().installForUser(FileManager::thunar), std::nullopt);
    EXPECT_EQ(readFile(userUcaFile()), "not xml");
}

// A command path containing %, a double quote, $ or a newline makes installing fail, and no Nemo
// folder is created.
TEST_F(FinderIntegrationTest, RefusesACommandPathNoActionFileCanHold) {
    for (const std::string path : {"/opt/100%/quorvel-finder", "/opt/\"q\"/quorvel-finder", "/opt/$x/quorvel-finder", "/opt/a\nb/quorvel-finder"}) {
        FinderIntegrationPlaces odd = places();
        odd.finderCommand = path;
        EXPECT_NE(FinderIntegration(odd).installForUser(FileManager::nemo), std::nullopt) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "home/.local/share/nemo"));
}

// Removing from every manager succeeds even though nothing was installed.
TEST_F(FinderIntegrationTest, RemovingWhatIsNotInstalledSucceeds) {
    for (const auto manager : {FileManager::nautilus, FileManager::dolphin, FileManager::nemo, FileManager::thunar}) {
        EXPECT_EQ(integration().removeForUser(manager), std::nullopt);
    }
}

}  // namespace
}  // namespace quorvel
