#include "ui/save_panel.h"

#include "ui/modal_alert.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace quorvel::SavePanel {
namespace {

// Large enough to show the file list's columns whole where the dialog is Qt's own.
constexpr QSize qtDialogSize{900, 560};

Dialog& replacement() {
    static Dialog dialog;
    return dialog;
}

// The folder of the last save, for as long as the program runs.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString startFolder() {
    for (const QString& folder : {lastFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

std::optional<QString> runFileDialog(const Request& request) {
    QFileDialog dialog(request.parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PNG image (*.png)"), QStringLiteral("JPEG image (*.jpg *.jpeg)"),
                           QStringLiteral("TIFF image (*.tif *.tiff)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.proposedName);
    dialog.resize(qtDialogSize);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// The dialog asked about replacing the name it was given, not the one with ".png" added.
bool mayReplace(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    const QString name = QFileInfo(path).fileName();
    return ModalAlert::run({QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(name),
                            QStringLiteral("A file with the same name already exists in that folder. Replacing it "
                                           "will overwrite its contents."),
                            {QStringLiteral("Replace"), QStringLiteral("Cancel")}}) == 0;
}

}  // namespace

// A part after the last dot counts as an extension only when it holds a letter: the default name
// "Screenshot 2024-03-05 at 14.07.09" has none.
QString withDefaultExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    const bool hasExtension = std::any_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetter(); });
    return hasExtension ? path : path + QStringLiteral(".png");
}

std::optional<QString> run(QWidget* parent, const QString& proposedName) {
    const Request request{parent, startFolder(), proposedName};
    const std::optional<QString> chosen = replacement() ? replacement()(request) : runFileDialog(request);
    if (!chosen) return std::nullopt;
    lastFolder() = QFileInfo(*chosen).absolutePath();
    const QString path = withDefaultExtension(*chosen);
    if (path != *chosen && !mayReplace(path)) return std::nullopt;
    return path;
}

void setDialog(Dialog dialog) { replacement() = std::move(dialog); }

}  // namespace quorvel::SavePanel
