#pragma once

#include <QFileDialog>

namespace quorvel {

// A file dialog in which several files and folders can be chosen at once. Desktop file dialogs
// take either files or folders, so this is Qt's own dialog: opening a folder by double-click still
// goes into it, while "Open" takes the selection as it is, folders included.
class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FilesAndFoldersDialog(QWidget* parent = nullptr, const QString& title = {});

    // What was chosen, after the dialog was accepted.
    QStringList chosenPaths() const { return chosen; }

    void accept() override;

private:
    QStringList chosen;
};

}  // namespace quorvel
