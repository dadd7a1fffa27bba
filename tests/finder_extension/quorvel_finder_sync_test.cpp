/*
 * Tests the platform-neutral menu and command logic of QuorvelFinderSync against a
 * RecordingController that stands in for the host. The controller hands out a fixed selection and
 * records opened URLs, stored selections and beeps instead of acting on them. Tables check which
 * items each kind of menu offers and which single URL each command opens. Further tests check the
 * cutoff at maxUrlLength, beyond which the selection is stored and the URL names the stored file,
 * and that a request that can form no URL beeps once and opens nothing.
 */
#include "finder_extension/quorvel_finder_sync.h"
#include "finder_extension/quorvel_url.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

const FinderMenuItem changeDate{"Change Date…", FinderCommand::changeDate, "x-office-calendar"};
const FinderMenuItem takeScreenshot{"Take Screenshot", FinderCommand::takeScreenshot, "camera-photo"};

struct MenuCase {
    FinderMenuKind kind;
    FinderMenu expected;

    friend void PrintTo(const MenuCase& c, std::ostream* out) { *out << "kind " << static_cast<int>(c.kind); }
};

class FinderMenuTest : public testing::TestWithParam<MenuCase> {};

TEST_P(FinderMenuTest, OffersTheCommandsOfTheKind) { EXPECT_EQ(QuorvelFinderSync::menu(GetParam().kind), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, FinderMenuTest,
                         testing::Values(MenuCase{FinderMenuKind::items, FinderMenu{"Quorvel", {changeDate, takeScreenshot}}},
                                         MenuCase{FinderMenuKind::container, FinderMenu{"Quorvel", {takeScreenshot}}}));

class RecordingController : public FinderSyncController {
public:
    std::vector<std::string> selected;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> stored;
    int beeps = 0;

    // Gives the extension whatever the test placed in `selected`.
    std::vector<std::string> selectedItemPaths() const override { return selected; }
    void openUrl(const std::string& url) override { opened.push_back(url); }
    std::optional<std::string> storeSelection(const std::vector<std::string>& paths) override {
        stored.push_back(paths);
        // The fake file name carries the number of stores so far, so the first store returns a
        // name ending in "-1", which the long-selection test expects.
        return "/run/user/1000/quorvel-selection-" + std::to_string(stored.size());
    }
    void beep() override { ++beeps; }
};

struct CommandCase {
    const char* title;
    FinderCommand command;
    std::vector<std::string> selected;
    std::vector<std::string> expectedUrls;

    friend void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.title; }
};

class FinderCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(FinderCommandTest, OpensOneUrlOrNothing) {
    RecordingController controller;
    controller.selected = GetParam().selected;
    QuorvelFinderSync extension(controller);
    // Every case that is not change date runs take screenshot.
    if (GetParam().command == FinderCommand::changeDate) {
        extension.changeDate();
    } else {
        extension.takeScreenshot();
    }
    EXPECT_EQ(controller.opened, GetParam().expectedUrls);
    // No case beeps, including an empty selection, which quietly opens nothing.
    EXPECT_EQ(controller.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinderCommandTest,
    testing::Values(
        CommandCase{"three_selected_in_order", FinderCommand::changeDate, {"/b", "/a", "/c"},
                    {"quorvel://change-date?path=%2Fb&path=%2Fa&path=%2Fc"}},
        CommandCase{"nothing_selected_does_nothing", FinderCommand::changeDate, {}, {}},
        CommandCase{"screenshot_ignores_selection", FinderCommand::takeScreenshot, {"/a"}, {"quorvel://take-screenshot"}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.title); });

TEST(FinderOpenHost, ASelectionTooLongForAUrlIsStoredAndTheUrlNamesItsFile) {
    const std::string prefix = "quorvel://change-date?path=%2F";
    // Lengths at the limit and one past it. The leading "/" of the path encodes to the "%2F"
    // already in prefix, so the URL is exactly prefix plus the 'a's, which is urlLength
    // characters.
    for (const std::size_t urlLength : {maxUrlLength, maxUrlLength + 1}) {
        RecordingController controller;
        const std::vector<std::string> paths = {"/" + std::string(urlLength - prefix.size(), 'a')};
        QuorvelFinderSync(controller).openHost(changeDateAction, paths);
        if (urlLength <= maxUrlLength) {
            EXPECT_EQ(controller.opened, std::vector<std::string>{*buildQuorvelUrl(changeDateAction, paths)});
            EXPECT_TRUE(controller.stored.empty());
        } else {
            EXPECT_EQ(controller.opened,
                      std::vector<std::string>{"quorvel://change-date?selection=%2Frun%2Fuser%2F1000%2Fquorvel-selection-1"});
            EXPECT_EQ(controller.stored, std::vector<std::vector<std::string>>{paths});
        }
    }
}

TEST(FinderOpenHost, BeepsAndOpensNothingWhenNoUrlCanBeFormed) {
    // Each case must fail as a whole: a host that is not an action, an empty path, a relative
    // path, and a path holding a NUL byte, kept by giving the literal's length 5.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"not a host", {"/a"}},
        // Paths the application would refuse, and with them the whole request.
        {std::string(changeDateAction), {"/a", ""}},
        {std::string(changeDateAction), {"relative/b.jpg"}},
        {std::string(changeDateAction), {"/a", std::string("/b\0/c", 5)}},
    };
    for (const auto& [action, paths] : cases) {
        RecordingController controller;
        QuorvelFinderSync(controller).openHost(action, paths);
        EXPECT_TRUE(controller.opened.empty()) << action;
        EXPECT_TRUE(controller.stored.empty()) << action;
        EXPECT_EQ(controller.beeps, 1) << action;
    }
}

}  // namespace
}  // namespace quorvel
