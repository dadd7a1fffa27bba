/*
 * Decides whether a drag carrying URLs is accepted as a copy, and pulls the local file paths out
 * of a drop for FileDropTarget to hand to its handler.
 */
#include "dateshift/window/file_drop.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace quorvel {

void acceptFileDrag(QDropEvent& event) {
    if (event.mimeData() == nullptr || !event.mimeData()->hasUrls()) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

std::vector<std::string> takeFileDrop(QDropEvent& event) {
    std::vector<std::string> paths;
    if (event.mimeData() != nullptr) {
        for (const QUrl& url : event.mimeData()->urls()) {
            // Remote URLs are skipped, and local paths go through QFile::encodeName into the file
            // system's 8-bit form.
            if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    // A drop with no local path is ignored, and the caller then skips its handler.
    if (paths.empty()) {
        event.ignore();
    } else {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    }
    return paths;
}

}  // namespace quorvel
