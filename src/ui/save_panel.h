#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Where an image is saved: the question both the capture's and the editor's Save As ask. It is the
// desktop's own file dialog where Qt's platform theme offers one (the portal's file chooser, or GTK's),
// and Qt's dialog elsewhere.
namespace quorvel::SavePanel {

// What the dialog is asked: the folder it opens in and the file name it proposes.
struct Request {
    QWidget* parent = nullptr;
    QString folder;
    QString proposedName;
};

// Shows the dialog and returns the path chosen, none when cancelled.
using Dialog = std::function<std::optional<QString>(const Request&)>;

// Asks where to save, proposing `proposedName` in the folder of the last save (else the Pictures
// folder, else home). A name typed without an extension gets ".png". None when cancelled.
std::optional<QString> run(QWidget* parent, const QString& proposedName);

// `path` with ".png" added when its file name has no extension.
QString withDefaultExtension(const QString& path);

// Tests answer the dialog themselves; null restores the real one.
void setDialog(Dialog dialog);

}  // namespace quorvel::SavePanel
