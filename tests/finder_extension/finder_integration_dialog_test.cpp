#include "finder_extension/finder_integration_dialog.h"

#include "dateshift/scratch_folder.h"
#include "finder_test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

class FinderIntegrationDialogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    FinderIntegration integration() const {
        return FinderIntegration({scratch / "share", {}, scratch / "config", {}, "", scratch / "bin", "/usr/bin/quorvel-finder"});
    }

    // The button of a file manager's row, once replaced rows are gone.
    static QPushButton* button(const QDialog& dialog, const char* program) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.findChild<QPushButton*>(program);
    }

    ScratchFolder scratch;
};

TEST_F(FinderIntegrationDialogTest, ListsFoundFileManagersAndInstallsAndRemovesForTheUser) {
    finder_test::writeFile(scratch / "bin/dolphin", "", true);
    finder_test::writeFile(scratch / "bin/nemo", "", true);
    FinderIntegrationDialog dialog(integration());
    EXPECT_EQ(button(dialog, "nautilus"), nullptr) << "not on PATH";
    ASSERT_NE(button(dialog, "nemo"), nullptr);
    QPushButton* dolphin = button(dialog, "dolphin");
    ASSERT_NE(dolphin, nullptr);
    EXPECT_EQ(dolphin->text(), "Install for Me");

    dolphin->click();
    EXPECT_TRUE(std::filesystem::exists(scratch / "share/kio/servicemenus/quorvel.desktop"));
    dolphin = button(dialog, "dolphin");
    ASSERT_NE(dolphin, nullptr);
    EXPECT_EQ(dolphin->text(), "Remove for Me");

    dolphin->click();
    EXPECT_FALSE(std::filesystem::exists(scratch / "share/kio/servicemenus/quorvel.desktop"));
    EXPECT_EQ(button(dialog, "dolphin")->text(), "Install for Me");
}

TEST_F(FinderIntegrationDialogTest, SaysSoWhenNoFileManagerIsFound) {
    FinderIntegrationDialog dialog(integration());
    bool told = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) told = told || label->text().startsWith("No supported file manager");
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace quorvel
