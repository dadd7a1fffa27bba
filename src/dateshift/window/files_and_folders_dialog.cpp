#include "dateshift/window/files_and_folders_dialog.h"

#include <QFileInfo>

namespace quorvel {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
}

void FilesAndFoldersDialog::accept() {
    QStringList paths;
    for (const QString& path : selectedFiles()) {
        // What no longer exists (or was mistyped) is left out rather than refused.
        if (QFileInfo::exists(path)) paths.push_back(path);
    }
    if (paths.isEmpty()) return;
    chosen = paths;
    QDialog::accept();
}

}  // namespace quorvel
