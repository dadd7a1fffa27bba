#pragma once

#include <QStringList>

#include <memory>

class QWidget;

namespace quorvel {

// The modal questions and answers of the Date Shift window, behind one interface so that the
// answers can come from somewhere other than a person.
class DateShiftDialogs {
public:
    virtual ~DateShiftDialogs() = default;

    // An alert with one button.
    virtual void inform(QWidget* parent, const QString& message, const QString& informativeText) = 0;
    // A warning with a confirming and a cancelling button; true only when the first was chosen.
    virtual bool confirm(QWidget* parent, const QString& message, const QString& informativeText,
                         const QString& confirmButton, const QString& cancelButton) = 0;
    // Files and folders chosen together, in the order the dialog gives them; empty when cancelled.
    virtual QStringList chooseFilesAndFolders(QWidget* parent, const QString& title) = 0;
};

// The desktop's message boxes and a file dialog that takes files and folders at once.
std::unique_ptr<DateShiftDialogs> makeDesktopDialogs();

}  // namespace quorvel
