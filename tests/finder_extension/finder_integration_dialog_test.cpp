/*
 * Tests the file-manager integration dialog against a FinderIntegration whose folders all lie
 * inside a scratch folder, so that program detection looks only at scratch/bin. Two helpers read
 * the dialog the way a user would. One finds a row's status text by scanning every grid layout for
 * a visible title label in column 0 and a state label in column 1. The other finds a row's button
 * by its object name, which is the program name. Clicking a button rebuilds rows, and Qt deletes
 * the replaced widgets only when posted DeferredDelete events run, so both helpers flush those
 * events first.
 */
#include "finder_extension/finder_integration_dialog.h"

#include "dateshift/scratch_folder.h"
#include "finder_test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

class FinderIntegrationDialogTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    // Places in order: user data scratch/share, no system data folders, user config
    // scratch/config, no system config folders, the module folder, scratch/bin as PATH, and a
    // fixed finder command that these tests never run.
    FinderIntegration integration() const {
        return FinderIntegration({scratch / "share", {}, scratch / "config", {}, scratch / "nautilus-extensions", scratch / "bin",
                                  "/usr/bin/quorvel-finder"});
    }

    // The status shown on a file manager's row.
    static QString status(const QDialog& dialog, const QString& name) {
        // Without this flush, labels from a row the dialog has replaced would still be its
        // children and could match before the current row does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QGridLayout* grid : dialog.findChildren<QGridLayout*>()) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                const auto* title = grid->itemAtPosition(row, 0) ? qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget()) : nullptr;
                const auto* state = grid->itemAtPosition(row, 1) ? qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget()) : nullptr;
                // The visibility check skips rows that exist but are hidden in the dialog.
                if (title != nullptr && state != nullptr && title->text() == name && title->isVisibleTo(&dialog)) return state->text();
            }
        }
        // An empty string comes back when no row matches, so a missing row fails the caller's
        // comparison instead of crashing.
        return {};
    }

    // The button of a file manager's row, once replaced rows are gone.
    static QPushButton* button(const QDialog& dialog, const char* program) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.findChild<QPushButton*>(program);
    }

    ScratchFolder scratch;
};

// Only Dolphin and Nemo are found, through empty executables in scratch/bin. After each click the
// button is looked up again, because the row, and with it the button, is rebuilt.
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

// A listed file manager is installed: what is missing is only ever Quorvel's menu entries.
TEST_F(FinderIntegrationDialogTest, SaysNotInstalledOnlyOfTheMenuEntries) {
    finder_test::writeFile(scratch / "bin/thunar", "", true);
    FinderIntegrationDialog dialog(integration());
    EXPECT_EQ(status(dialog, "Thunar"), "Menu entries not installed");
    button(dialog, "thunar")->click();
    EXPECT_EQ(status(dialog, "Thunar"), "Menu entries installed for you");
}

// The inner scope installs the scripts through a first dialog and destroys it. Once the module
// file appears, a new dialog hides Nautilus's button and deletes the scripts that were already
// installed.
TEST_F(FinderIntegrationDialogTest, OffersNoNautilusScriptsWhileTheModuleIsInstalledAndRemovesThem) {
    finder_test::writeFile(scratch / "bin/nautilus", "", true);
    {
        FinderIntegrationDialog withoutModule(integration());
        ASSERT_NE(button(withoutModule, "nautilus"), nullptr);
        button(withoutModule, "nautilus")->click();
    }
    ASSERT_TRUE(std::filesystem::exists(scratch / "share/nautilus/scripts/Change Date…"));

    finder_test::writeFile(scratch / "nautilus-extensions/libquorvel-nautilus.so", "");
    FinderIntegrationDialog withModule(integration());
    EXPECT_EQ(button(withModule, "nautilus"), nullptr);
    EXPECT_EQ(status(withModule, "GNOME Files"), "Module installed for all users");
    EXPECT_FALSE(std::filesystem::exists(scratch / "share/nautilus/scripts/Change Date…"));
}

// Nothing is in scratch/bin and no data folders are given, so nothing is found. Any label that
// starts with the message counts.
TEST_F(FinderIntegrationDialogTest, SaysSoWhenNoFileManagerIsFound) {
    FinderIntegrationDialog dialog(integration());
    bool told = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) told = told || label->text().startsWith("No supported file manager");
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace quorvel
