/*
 * Supplies the desktop form of DateShiftDialogs: each call builds a modal dialog on the stack,
 * runs it with exec and turns the outcome into a plain value, so no caller ever holds a dialog.
 * makeDesktopDialogs hands out this form behind the interface.
 */
#include "dateshift/window/date_shift_dialogs.h"

#include "dateshift/window/files_and_folders_dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorvel {
namespace {

class DesktopDialogs final : public DateShiftDialogs {
public:
    void inform(QWidget* parent, const QString& message, const QString& informativeText) override {
        // The message serves both as the window title and as the main text.
        QMessageBox box(QMessageBox::Information, message, message, QMessageBox::Ok, parent);
        box.setInformativeText(informativeText);
        box.exec();
    }

    bool confirm(QWidget* parent, const QString& message, const QString& informativeText, const QString& confirmButton,
                 const QString& cancelButton) override {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton, parent);
        box.setInformativeText(informativeText);
        QPushButton* confirming = box.addButton(confirmButton, QMessageBox::AcceptRole);
        QPushButton* cancelling = box.addButton(cancelButton, QMessageBox::RejectRole);
        // Return presses the confirming button and Escape the cancelling one; every outcome except
        // a click on the confirming button returns false.
        box.setDefaultButton(confirming);
        box.setEscapeButton(cancelling);
        box.exec();
        return box.clickedButton() == confirming;
    }

    QStringList chooseFilesAndFolders(QWidget* parent, const QString& title) override {
        FilesAndFoldersDialog dialog(parent, title);
        // A rejected dialog yields an empty list, whatever was picked before cancelling.
        return dialog.exec() == QDialog::Accepted ? dialog.chosenPaths() : QStringList();
    }
};

}  // namespace

std::unique_ptr<DateShiftDialogs> makeDesktopDialogs() { return std::make_unique<DesktopDialogs>(); }

}  // namespace quorvel
