/*
 * Runs each editor window. open creates one, adds it to a process-wide list that app activation
 * checks for open editors, and shows it; the window leaves that list as it closes and deletes
 * itself later. The constructor sizes the window from the image, its scale and the primary screen
 * before building the controls. Menu commands arrive through respondsTo, canPerform and perform;
 * toolbar slots forward to the canvas, and the canvas's change signals drive updateControls.
 * Unsaved changes are found by comparing a snapshot of the annotations, and the picture's cache
 * key, with what markKept last recorded.
 */
#include "editor/window/editor_window_controller.h"

#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"
#include "editor/qt_conversions.h"
#include "editor/window/color_well.h"
#include "editor/window/editor_window_size.h"
#include "platform/app_activation.h"
#include "ui/modal_alert.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace quorvel {
namespace {

// Holds every window from open until windowWillClose, oldest first. It is a function-local static,
// so it exists before its first use.
std::vector<EditorWindowController*>& editors() {
    static std::vector<EditorWindowController*> list;
    return list;
}

// The primary screen's available area, as width and height only; none when there is no screen, and
// editorWindowSize receives it that way.
std::optional<FrameSize> mainScreenVisibleFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    const QRect visible = screen->availableGeometry();
    return FrameSize{static_cast<double>(visible.width()), static_cast<double>(visible.height())};
}

// Each zoom step multiplies or divides the magnification by 1.25: from 1.0, two steps in give
// 1.5625.
constexpr double zoomStep = 1.25;

}  // namespace

EditorWindowController* EditorWindowController::open(const QImage& image, double scale,
                                                     std::optional<QString> suggestedName,
                                                     std::optional<QString> fileName) {
    // Set again on every open; the source reports open editors while the list is not empty.
    AppActivation::setOpenEditorsSource([] { return !editors().empty(); });
    auto* controller = new EditorWindowController(image, scale, std::move(suggestedName));
    if (fileName) {
        controller->showFileInTitle(*fileName);
    }
    editors().push_back(controller);
    AppActivation::setPolicy(ActivationPolicy::regular);
    controller->show();
    controller->raise();
    controller->activateWindow();
    return controller;
}

const std::vector<EditorWindowController*>& EditorWindowController::openEditors() { return editors(); }

std::vector<MainMenuBuilder::ToolMenuItem> EditorWindowController::toolMenuItems() {
    std::vector<MainMenuBuilder::ToolMenuItem> items;
    for (const ToolTraits& entry : toolTable) {
        items.push_back({QString::fromUtf8(entry.name), QKeySequence::fromString(QString::fromLatin1(entry.menuShortcut), QKeySequence::PortableText),
                         static_cast<int>(entry.tool)});
    }
    return items;
}

bool EditorWindowController::closeAll() {
    // Walks a copy, because each successful close erases its editor from the list. all_of stops at
    // the first close that returns false, so the editors after it are left open.
    const std::vector<EditorWindowController*> open = editors();
    return std::ranges::all_of(open, [](EditorWindowController* editor) { return editor->close(); });
}

EditorWindowController::EditorWindowController(const QImage& image, double scale, std::optional<QString> suggestedName)
    : canvasItem(new CanvasView(image, scale)), scroll(new CanvasScrollView(canvasItem)), suggested(std::move(suggestedName)) {
    // Gives the content size and the starting magnification, worked out from the image's pixel
    // size, its scale and the screen's visible area.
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
    buildStatusBar();
    // The content excludes the menu bar when the window carries it itself, and the status bar.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(content.width(), content.height() + menuHeight + statusBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        // Centres the window on the primary screen's visible area, using the size just set.
        move(visible.center() - QPoint(width() / 2, height() / 2));
    }

    connect(scroll, &CanvasScrollView::magnificationChanged, this, &EditorWindowController::showZoom);
    // Connected first, so setting the starting magnification can already update the zoom label.
    scroll->setMagnification(size.magnification);
    scroll->setFocus();
    // The opening state counts as kept, so closing an untouched window asks nothing.
    markKept();
    updateControls();
}

bool EditorWindowController::respondsTo(MenuAction action) const {
    switch (action) {
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::selectTool:
    case MenuAction::copyImage:
    case MenuAction::saveToDesktop:
    case MenuAction::saveAs:
    case MenuAction::clearAnnotations:
    case MenuAction::zoomIn:
    case MenuAction::zoomOut:
    case MenuAction::zoomActual:
    case MenuAction::zoomToFit:
    case MenuAction::cropToSelection:
        return true;
    default:
        return false;
    }
}

bool EditorWindowController::canPerform(MenuAction action) const {
    if (action == MenuAction::undo) {
        return !canvasItem->history().undoStack().empty();
    }
    if (action == MenuAction::redo) {
        return !canvasItem->history().redoStack().empty();
    }
    if (action == MenuAction::cropToSelection) {
        return canvasItem->cropBox().has_value();
    }
    // Any other action this window responds to is always enabled.
    return true;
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
    case MenuAction::saveToDesktop:
        saveToDesktop();
        break;
    case MenuAction::saveAs:
        saveAs();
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
    case MenuAction::zoomToFit:
        zoomToFit();
        break;
    case MenuAction::cropToSelection:
        canvasItem->cropToBox();
        break;
    default:
        break;
    }
}

void EditorWindowController::undo() { canvasItem->undo(); }
void EditorWindowController::redo() { canvasItem->redo(); }
void EditorWindowController::clearAnnotations() { canvasItem->clearAll(); }

// A tag outside toolTable is dropped before the button group is asked for it. Checking the button
// and then calling toolChanged hands the tool to the canvas.
void EditorWindowController::selectTool(int tag) {
    if (!toolKindFromRaw(tag)) {
        return;
    }
    tools->button(tag)->setChecked(true);
    toolChanged();
}

void EditorWindowController::zoomIn() { scroll->setMagnification(scroll->magnification() * zoomStep); }
void EditorWindowController::zoomOut() { scroll->setMagnification(scroll->magnification() / zoomStep); }
// showZoom's percentage is magnification × scale × 100, so 1 / scale reads 100 %: for a 2x image,
// the magnification is 0.5.
void EditorWindowController::zoomActual() { scroll->setMagnification(1 / canvasItem->contentScale()); }

void EditorWindowController::zoomToFit() {
    const QSize view = scroll->maximumViewportSize();
    const QImage& image = canvasItem->baseImage();
    // Takes the tighter ratio so both sides fit: a 1000×500 view and a 2000×2000 image give
    // min(0.5, 0.25) = 0.25.
    scroll->setMagnification(std::min(static_cast<double>(view.width()) / image.width(),
                                      static_cast<double>(view.height()) / image.height()));
}

// 100 % is Actual Size: one image point per screen point.
void EditorWindowController::showZoom() {
    // For a 2x image at magnification 0.5 this is 0.5 × 2 × 100 = 100 %.
    const double percent = scroll->magnification() * canvasItem->contentScale() * 100;
    zoomText->setText(QStringLiteral("%1%").arg(std::lround(percent)));
}

void EditorWindowController::showFileInTitle(const QString& fileName) {
    setWindowTitle(QStringLiteral("Quorvel Editor — ") + fileName);
}

void EditorWindowController::markKept() {
    kept = snapshotOf(canvasItem->annotations);
    // The base image's cache key changes when the picture is replaced, so cropping alone counts as
    // an unsaved change.
    keptPicture = canvasItem->baseImage().cacheKey();
}

bool EditorWindowController::hasUnsavedChanges() const {
    // Compares value copies, so an annotation moved away and back again counts as unchanged.
    return snapshotOf(canvasItem->annotations) != kept || canvasItem->baseImage().cacheKey() != keptPicture;
}

void EditorWindowController::updateControls() {
    const AnnotationPtr& selected = canvasItem->selected();
    const ToolKind tool = canvasItem->tool();
    const auto selectedKind = selected ? std::optional(selected->kind) : std::nullopt;
    deleteBar->setEnabled(selected != nullptr);
    undoBar->setEnabled(!canvasItem->history().undoStack().empty());
    // Font size is offered while a font-sized tool is active or a text or step-number annotation
    // is selected; line width follows the tool only.
    fontMenu->setEnabled(traitsOf(tool).sizedByFont || selectedKind == Annotation::Kind::text ||
                         selectedKind == Annotation::Kind::stepNumber);
    widthMenu->setEnabled(traitsOf(tool).offersLineWidth);
}

void EditorWindowController::toolChanged() {
    const auto tool = toolKindFromRaw(tools->checkedId());
    if (!tool) {
        return;
    }
    canvasItem->setTool(*tool);
    // Every drawing tool drops the selection; the select tool keeps it.
    if (*tool != ToolKind::select) {
        canvasItem->select(nullptr);
    }
    // A text still being typed is committed when the tool changes.
    canvasItem->commitTextEditing();
    updateControls();
}

void EditorWindowController::colorChanged() { canvasItem->setStrokeColor(fromQColor(well->color())); }

void EditorWindowController::swatchClicked(int index) {
    // The well is only set, not chosen, so colorChosen does not fire and colorChanged does not
    // run; the canvas gets the colour directly here.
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

// Keys arrive here after the canvas has passed them on: a tool's digit picks it, unless a text is
// being typed or Ctrl (the menu's tool items) is held.
void EditorWindowController::keyPressEvent(QKeyEvent* event) {
    const bool typing = canvasItem->textView() != nullptr;
    if (!typing && !event->modifiers().testFlag(Qt::ControlModifier)) {
        for (const ToolTraits& entry : toolTable) {
            // Qt's key codes for 0 to 9 equal their characters, so a plain digit matches the tool
            // whose digit it is. Any other key, or Ctrl with a digit, goes to the base class.
            if (event->key() == entry.digit) {
                selectTool(static_cast<int>(entry.tool));
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

void EditorWindowController::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; windowWillClose runs only when closing goes ahead.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    windowWillClose();
    event->accept();
}

// A text being typed counts as part of the annotations, so its edit ends before the question. The
// window asked about comes to the front, hidden or minimized as it may be, so that the user sees which
// image is meant when quitting asks one editor after another.
bool EditorWindowController::mayClose() {
    canvasItem->commitTextEditing();
    if (!hasUnsavedChanges()) {
        return true;
    }
    show();
    // Clears only the minimized flag, so a maximized or full-screen state is kept.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    const int choice = ModalAlert::run({QStringLiteral("Save changes to the screenshot before closing?"),
                                        QStringLiteral("If you don't save, your annotations will be lost."),
                                        {QStringLiteral("Save…"), QStringLiteral("Discard"), QStringLiteral("Cancel")},
                                        ModalAlert::Icon::warning,
                                        this});
    // The buttons are numbered in order: 0 is Save, 1 is Discard and 2 is Cancel. After Save, the
    // window closes only if nothing is unsaved any more, so a cancelled or failed save keeps it
    // open.
    if (choice == 0) {
        saveAs();
        return !hasUnsavedChanges();
    }
    return choice == 1;
}

void EditorWindowController::windowWillClose() {
    canvasItem->commitTextEditing();
    // Removed before considerAccessory runs, so the open-editors source set in open no longer
    // counts this window. deleteLater frees the window once control is back in the event loop.
    std::erase(editors(), this);
    AppActivation::considerAccessory();
    deleteLater();
}

}  // namespace quorvel
