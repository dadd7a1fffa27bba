#include "capture/hud.h"
#include "image_output/image_output.h"
#include "capture/save_panel.h"
#include "editor/canvas_view.h"
#include "editor/window/editor_window_controller.h"
#include "platform/global_coordinates.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>

namespace quorvel {

Point EditorWindowController::toastPosition() const {
    const Rect frame = GlobalCoordinates::fromQt(QRectF(frameGeometry()));
    return {frame.midX(), frame.minY() + 60};
}

void EditorWindowController::copyImage() {
    const std::optional<QImage> image = canvasItem->renderedImage();
    if (!image) {
        QApplication::beep();
        return;
    }
    ImageOutput::copyToClipboard(*image, canvasItem->contentScale());
    markKept();
    HUD::show(QStringLiteral("Copied to clipboard"), toastPosition());
}

void EditorWindowController::saveDocument() {
    const std::optional<QImage> image = canvasItem->renderedImage();
    if (!image) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> path = ImageOutput::saveToDesktop(*image, canvasItem->contentScale(), suggested);
    if (!path) {
        return;
    }
    markKept();
    HUD::show(QStringLiteral("Saved ") + QFileInfo(*path).fileName(), toastPosition());
}

std::optional<QString> EditorWindowController::runSavePanel() {
    raise();
    activateWindow();
    return SavePanel::run(this, suggested.value_or(ImageOutput::defaultFileName()) + QStringLiteral(".png"));
}

// The chosen name's extension decides the format, whatever filter the dialog showed.
void EditorWindowController::saveDocumentAs() {
    const std::optional<QImage> image = canvasItem->renderedImage();
    if (!image) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> path = runSavePanel();
    if (!path) {
        return;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(*path, QMimeDatabase::MatchExtension).name();
    const std::optional<QByteArray> bytes = ImageOutput::data(*image, type, canvasItem->contentScale());
    if (!bytes) {
        return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*bytes) != bytes->size() ||
        !file.flush()) {
        QMessageBox alert(QMessageBox::Critical, QStringLiteral("Quorvel"), file.errorString(), QMessageBox::Ok, this);
        alert.exec();
        return;
    }
    file.close();
    const QFileInfo saved(*path);
    suggested = saved.completeBaseName();
    markKept();
    showFileInTitle(saved.fileName());
    HUD::show(QStringLiteral("Saved ") + saved.fileName(), toastPosition());
}

}  // namespace quorvel
