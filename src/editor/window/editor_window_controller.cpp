#include "editor/window/editor_window_controller.h"

#include "app/main_menu_builder.h"
#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"
#include "editor/qt_conversions.h"
#include "editor/window/color_well.h"
#include "editor/window/editor_window_size.h"
#include "platform/app_activation.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace quorvel {
namespace {

std::vector<EditorWindowController*>& editors() {
    static std::vector<EditorWindowController*> list;
    return list;
}

std::optional<FrameSize> mainScreenVisibleFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    const QRect visible = screen->availableGeometry();
    return FrameSize{static_cast<double>(visible.width()), static_cast<double>(visible.height())};
}

constexpr double zoomStep = 1.25;

}  // namespace

EditorWindowController* EditorWindowController::open(const QImage& image, double scale,
                                                     std::optional<QString> suggestedName) {
    AppActivation::setOpenEditorsSource([] { return !editors().empty(); });
    auto* controller = new EditorWindowController(image, scale, std::move(suggestedName));
    editors().push_back(controller);
    AppActivation::setPolicy(ActivationPolicy::regular);
    controller->show();
    controller->raise();
    controller->activateWindow();
    return controller;
}

const std::vector<EditorWindowController*>& EditorWindowController::openEditors() { return editors(); }

EditorWindowController::EditorWindowController(const QImage& image, double scale, std::optional<QString> suggestedName)
    : canvasItem(new CanvasView(image, scale)), scroll(new CanvasScrollView(canvasItem)), suggested(std::move(suggestedName)) {
    const EditorWindowSize size = editorWindowSize(
        {static_cast<double>(image.width()), static_cast<double>(image.height())}, scale, mainScreenVisibleFrame());

    setWindowTitle(QStringLiteral("Quorvel Editor"));
    MainMenuBuilder::attach(this, this);
    connect(canvasItem, &CanvasView::canvasSelectionDidChange, this, &EditorWindowController::updateControls);
    connect(canvasItem, &CanvasView::canvasDidChange, this, &EditorWindowController::updateControls);

    canvasItem->setStrokeColor(SystemColor::red);
    canvasItem->setLineWidth(3);
    canvasItem->setFontSize(24);

    const QSize content(static_cast<int>(std::lround(size.content.width)),
                        static_cast<int>(std::lround(size.content.height)));
    buildUI(content);
    // The content excludes the menu bar when the window carries it itself.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(content.width(), content.height() + menuHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        move(visible.center() - QPoint(width() / 2, height() / 2));
    }

    scroll->setMagnification(size.magnification);
    scroll->setFocus();
    updateControls();
}

bool EditorWindowController::respondsTo(MenuAction action) const {
    switch (action) {
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::selectTool:
    case MenuAction::copyImage:
    case MenuAction::saveDocument:
    case MenuAction::saveDocumentAs:
    case MenuAction::clearAnnotations:
    case MenuAction::zoomIn:
    case MenuAction::zoomOut:
    case MenuAction::zoomActual:
        return true;
    default:
        return false;
    }
}

void EditorWindowController::perform(MenuAction action, int tag) {
    switch (action) {
    case MenuAction::undo:
        undo();
        break;
    case MenuAction::redo:
        redo();
        break;
    case MenuAction::selectTool:
        selectTool(tag);
        break;
    case MenuAction::copyImage:
        copyImage();
        break;
    case MenuAction::saveDocument:
        saveDocument();
        break;
    case MenuAction::saveDocumentAs:
        saveDocumentAs();
        break;
    case MenuAction::clearAnnotations:
        clearAnnotations();
        break;
    case MenuAction::zoomIn:
        zoomIn();
        break;
    case MenuAction::zoomOut:
        zoomOut();
        break;
    case MenuAction::zoomActual:
        zoomActual();
        break;
    default:
        break;
    }
}

void EditorWindowController::undo() { canvasItem->undo(); }
void EditorWindowController::redo() { canvasItem->redo(); }
void EditorWindowController::clearAnnotations() { canvasItem->clearAll(); }

void EditorWindowController::selectTool(int tag) {
    if (!toolKindFromRaw(tag)) {
        return;
    }
    tools->button(tag)->setChecked(true);
    toolChanged();
}

void EditorWindowController::zoomIn() { scroll->setMagnification(scroll->magnification() * zoomStep); }
void EditorWindowController::zoomOut() { scroll->setMagnification(scroll->magnification() / zoomStep); }
void EditorWindowController::zoomActual() { scroll->setMagnification(1 / canvasItem->contentScale()); }

void EditorWindowController::updateControls() {
    const AnnotationPtr& selected = canvasItem->selected();
    const bool textTool = canvasItem->tool() == ToolKind::text;
    deleteBar->setEnabled(selected != nullptr);
    undoBar->setEnabled(!canvasItem->history().undoStack().empty());
    fontMenu->setEnabled(textTool || (selected && selected->kind == Annotation::Kind::text));
    widthMenu->setEnabled(!textTool);
}

void EditorWindowController::toolChanged() {
    const auto tool = toolKindFromRaw(tools->checkedId());
    if (!tool) {
        return;
    }
    canvasItem->setTool(*tool);
    if (*tool != ToolKind::select) {
        canvasItem->select(nullptr);
    }
    canvasItem->commitTextEditing();
    updateControls();
}

void EditorWindowController::colorChanged() { canvasItem->setStrokeColor(fromQColor(well->color())); }

void EditorWindowController::swatchClicked(int index) {
    const Color color = palette.at(static_cast<std::size_t>(index));
    well->setColor(toQColor(color));
    canvasItem->setStrokeColor(color);
}

void EditorWindowController::widthChanged() {
    canvasItem->setLineWidth(widths.at(static_cast<std::size_t>(widthMenu->currentIndex())));
}

void EditorWindowController::fontSizeChanged() {
    canvasItem->setFontSize(fontSizes.at(static_cast<std::size_t>(fontMenu->currentIndex())));
}

void EditorWindowController::undoAction() { canvasItem->undo(); }
void EditorWindowController::deleteAction() { canvasItem->deleteSelection(); }

// Keys arrive here after the canvas has passed them on: the digits 1 to 6 pick the tools in toolbar
// order, unless a text is being typed or Ctrl (the menu's tool items) is held.
void EditorWindowController::keyPressEvent(QKeyEvent* event) {
    const int digit = event->key() - Qt::Key_1 + 1;
    const bool typing = canvasItem->textView() != nullptr;
    if (!typing && digit >= 1 && digit <= 6 && !event->modifiers().testFlag(Qt::ControlModifier)) {
        selectTool(digit - 1);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void EditorWindowController::closeEvent(QCloseEvent* event) {
    windowWillClose();
    event->accept();
}

void EditorWindowController::windowWillClose() {
    canvasItem->commitTextEditing();
    std::erase(editors(), this);
    AppActivation::considerAccessory();
    deleteLater();
}

}  // namespace quorvel
