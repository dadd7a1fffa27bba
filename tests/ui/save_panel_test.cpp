/*
 * Tests the save panel with its file dialog and its replace alert swapped for recorders. Each test
 * gets a temporary home folder through HOME and XDG_CONFIG_HOME. The hooks return whatever answer
 * and alertAnswer hold, so a test sets them before each run call and reads requests and alerts
 * afterwards. The tests cover the folder the dialog opens in, adding .png to a name typed without
 * an extension, and asking before that added extension overwrites a file.
 */
#include "ui/save_panel.h"

#include "ui/modal_alert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// A home folder of its own, and a dialog that records what it was asked and answers `answer`.
class SavePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        // Each call records the request and returns answer, which starts empty.
        SavePanel::setDialog([this](const SavePanel::Request& request) {
            requests.push_back(request);
            return answer;
        });
        ModalAlert::setRunner([this](const ModalAlert::Alert& alert) {
            alerts.push_back(alert.message);
            return alertAnswer;
        });
    }
    void TearDown() override {
        SavePanel::setDialog(nullptr);
        ModalAlert::setRunner(nullptr);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedConfig;
    std::vector<SavePanel::Request> requests;
    std::optional<QString> answer;
    std::vector<QString> alerts;
    // Index 1 is Cancel in the replace alert, so by default no existing file is replaced.
    int alertAnswer = 1;
};

TEST_F(SavePanelTest, StartsInTheFolderLastSavedToElsePicturesElseHome) {
    SavePanel::run(nullptr, "a.png");
    QDir(home.path()).mkdir("Pictures");
    SavePanel::run(nullptr, "b.png");
    QDir(home.path()).mkpath("elsewhere/deeper");
    answer = home.filePath("elsewhere/deeper/shot.jpg");
    // The third request still opens in Pictures because the folder is picked before the dialog
    // answers; shot.jpg already has an extension, so it comes back unchanged.
    EXPECT_EQ(SavePanel::run(nullptr, "c.png"), answer);
    answer.reset();
    // With no answer this run saves nothing, yet it opens in elsewhere/deeper, the folder of the
    // c.png save.
    SavePanel::run(nullptr, "d.png");

    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].folder, home.path());
    EXPECT_EQ(requests[1].folder, home.filePath("Pictures"));
    EXPECT_EQ(requests[2].folder, home.filePath("Pictures"));
    EXPECT_EQ(requests[3].folder, home.filePath("elsewhere/deeper"));
    EXPECT_EQ(requests[3].proposedName, "d.png");
}

TEST_F(SavePanelTest, ANameTypedWithoutAnExtensionGetsPng) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"/p/shot", "/p/shot.png"},
        {"/p/shot.jpg", "/p/shot.jpg"},
        {"/p/notes.xyz", "/p/notes.xyz"},
        {"/p/Screenshot 2024-03-05 at 14.07.09", "/p/Screenshot 2024-03-05 at 14.07.09.png"},
        {"/p.d/shot", "/p.d/shot.png"},
    };
    // Only the last path part is checked for an extension: the ".d" folder and the dots in the
    // time stamp don't count, while an unfamiliar ".xyz" does.
    for (const auto& c : cases) EXPECT_EQ(SavePanel::withDefaultExtension(c.typed), c.saved) << c.typed;

    answer = home.filePath("typed");
    EXPECT_EQ(SavePanel::run(nullptr, "x.png"), home.filePath("typed.png"));
    // typed.png doesn't exist yet, so no replace alert is raised.
    EXPECT_TRUE(alerts.empty());
}

// The dialog asked about replacing the name typed, not the one with ".png" added.
TEST_F(SavePanelTest, AddingTheExtensionAsksBeforeReplacingAFile) {
    QFile existing(home.filePath("typed.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    answer = home.filePath("typed");
    alertAnswer = 1;  // Cancel
    EXPECT_EQ(SavePanel::run(nullptr, "x.png"), std::nullopt);
    alertAnswer = 0;  // Replace
    EXPECT_EQ(SavePanel::run(nullptr, "x.png"), home.filePath("typed.png"));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "\u201ctyped.png\u201d already exists. Do you want to replace it?");
}

}  // namespace
}  // namespace quorvel
