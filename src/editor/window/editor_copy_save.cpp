/*
 * Sends the editor's rendered picture out: to the clipboard, to the Desktop, or to a path the user
 * picks. Each action beeps and stops when the canvas renders no image, and shows a failure alert
 * and stops when saving fails. Otherwise it marks the current annotations and picture as kept, so
 * closing no longer asks about them, and shows a short toast positioned from the window's frame.
 */
#include "editor/canvas_view.h"
#include "editor/window/editor_window_controller.h"
#include "image_output/image_output.h"
#include "platform/global_coordinates.h"
#include "ui/hud.h"
#include "ui/save_failure_alert.h"
#include "ui/save_panel.h"

#include <QApplication>
#include <QFileInfo>

namespace quorvel {

Point EditorWindowController::toastPosition() const {
    const Rect frame = GlobalCoordinates::fromQt(QRectF(frameGeometry()));
    // The frame is taken in global coordinates, and the toast sits 60 units from its minY edge,
    // centred horizontally.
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

void EditorWindowController::saveToDesktop() {
    const std::optional<QImage> image = canvasItem->renderedImage();
    if (!image) {
        QApplication::beep();
        return;
    }
    const ImageOutput::SaveResult saved = ImageOutput::saveToDesktop(*image, canvasItem->contentScale(), suggested);
    if (saved.failure) {
        SaveFailureAlert::show(saved.path, *saved.failure, this);
        return;
    }
    markKept();
    HUD::show(QStringLiteral("Saved ") + QFileInfo(saved.path).fileName(), toastPosition());
}

std::optional<QString> EditorWindowController::runSavePanel() {
    raise();
    activateWindow();
    // Raised and activated first so the panel comes up over this editor. The proposed name is the
    // suggested base name, or the default name, followed by .png.
    return SavePanel::run(this, suggested.value_or(ImageOutput::defaultFileName()) + QStringLiteral(".png"));
}

// The chosen name's extension decides the format, whatever filter the dialog showed.
void EditorWindowController::saveAs() {
    const std::optional<QImage> image = canvasItem->renderedImage();
    if (!image) {
        QApplication::beep();
        return;
    }
    const std::optional<QString> path = runSavePanel();
    if (!path) {
        return;
    }
    const ImageOutput::SaveResult result = ImageOutput::saveToFile(*image, canvasItem->contentScale(), *path);
    if (result.failure) {
        SaveFailureAlert::show(*path, *result.failure, this);
        return;
    }
    const QFileInfo saved(*path);
    // Later saves propose the name just used, without its extension; the title shows the full file
    // name.
    suggested = saved.completeBaseName();
    markKept();
    showFileInTitle(saved.fileName());
    HUD::show(QStringLiteral("Saved ") + saved.fileName(), toastPosition());
}

}  // namespace quorvel
