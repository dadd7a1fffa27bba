/*
 * Builds the editor window's widgets: a toolbar strip above the canvas scroll view, and a zoom
 * label in the status bar. buildUI calls the helper builders while it lays out the toolbar row, so
 * the tool group, size menus and bar buttons exist only after it has run. It expects `scroll` and
 * `canvasItem` to be set beforehand. Each control is connected to a controller slot. Swatches pass
 * their palette index through a lambda, and tool buttons carry their ToolKind value as their group
 * id.
 */
#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"
#include "editor/qt_conversions.h"
#include "editor/window/color_well.h"
#include "editor/window/editor_window_controller.h"
#include "editor/window/editor_window_size.h"
#include "ui/symbol_icon.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// A one-pixel vertical rule drawn in the palette's Mid role. Each call makes a new widget, because
// a Qt widget can sit in only one place in a layout.
QFrame* separator() {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("separator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Truncates rather than rounds, so 2.5 shows as "2 pt" and 0.5 as "0 pt".
QString pointsText(double value) { return QStringLiteral("%1 pt").arg(static_cast<int>(value)); }

}  // namespace

// The tools as one segmented strip of exclusive buttons, in tool order; the rectangle starts chosen,
// as on the canvas.
QWidget* EditorWindowController::buildToolPicker() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("toolPicker"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The group is parented to the controller, so Qt's object tree owns it. Exclusive mode
    // unchecks the previous segment when another one is checked.
    tools = new QButtonGroup(this);
    tools->setExclusive(true);
    for (const ToolTraits& entry : toolTable) {
        const QString description = QString::fromUtf8(entry.name);
        auto* segment = new QToolButton;
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setIcon(symbolIcon(QString::fromUtf8(entry.symbol), QSize(12, 12)));
        segment->setAccessibleName(description);
        // Two spaces, then the entry's digit in brackets: an entry named "Line" with digit '4'
        // shows "Line  (4)".
        segment->setToolTip(QStringLiteral("%1  (%2)").arg(description, QChar::fromLatin1(entry.digit)));
        // The button id is the tool's enum value. This lets the rectangle be looked up by id
        // below, and idClicked hands toolChanged that same value as an int.
        tools->addButton(segment, static_cast<int>(entry.tool));
        layout->addWidget(segment);
    }
    // Requires toolTable to hold the rectangle; QButtonGroup::button returns null for an id that
    // was never added.
    tools->button(static_cast<int>(ToolKind::rectangle))->setChecked(true);
    connect(tools, &QButtonGroup::idClicked, this, &EditorWindowController::toolChanged);
    return strip;
}

QWidget* EditorWindowController::buildSwatches() {
    auto* swatches = new QWidget;
    swatches->setObjectName(QStringLiteral("swatches"));
    auto* layout = new QHBoxLayout(swatches);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // The border color is read once, at build time, into a fixed style sheet string, so it does
    // not follow later palette changes.
    const QString border = QApplication::palette().color(QPalette::Mid).name();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        auto* swatch = new QPushButton;
        swatch->setFixedSize(18, 18);
        swatch->setFlat(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        // The swatch color reaches the button through its style sheet; QColor::name() gives the
        // #rrggbb form the sheet needs.
        swatch->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; border-radius: 4px; }")
                                  .arg(toQColor(palette[i]).name(), border));
        // The index is captured by value, so each swatch reports its own palette slot rather than
        // whatever the loop counter ends at.
        const int index = static_cast<int>(i);
        connect(swatch, &QPushButton::clicked, this, [this, index] { swatchClicked(index); });
        layout->addWidget(swatch);
    }
    return swatches;
}

// A menu of sizes written as whole points, showing the current one (or the item at `fallbackIndex`).
QComboBox* EditorWindowController::buildSizeMenu(std::span<const double> sizes, double current, int fallbackIndex,
                                                 const QString& toolTip) {
    auto* menu = new QComboBox;
    menu->setFocusPolicy(Qt::NoFocus);
    for (const double size : sizes) {
        menu->addItem(pointsText(size));
    }
    // Compares doubles for exact equality. A current size that is not exactly in the list, such as
    // 2.5 against 2 and 3, shows the fallback item instead.
    const auto found = std::find(sizes.begin(), sizes.end(), current);
    menu->setCurrentIndex(found != sizes.end() ? static_cast<int>(found - sizes.begin()) : fallbackIndex);
    menu->setToolTip(toolTip);
    return menu;
}

// Takes a member-function pointer, so each bar button connects straight to a controller action.
// The tooltip doubles as the accessible name.
QToolButton* EditorWindowController::barButton(const QString& symbol, const QString& toolTip,
                                               void (EditorWindowController::*action)()) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(symbolIcon(symbol, QSize(14, 14)));
    button->setAccessibleName(toolTip);
    button->setToolTip(toolTip);
    connect(button, &QToolButton::clicked, this, action);
    return button;
}

// The toolbar strip over the canvas view. Toolbar controls never take the keyboard focus, so keys
// keep going to the canvas.
void EditorWindowController::buildUI(QSize contentSize) {
    auto* container = new QWidget;
    // The container starts at the content size computed for the image. The column then gives the
    // fixed-height strip its share and the rest to the scroll view.
    container->resize(contentSize);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("toolbar"));
    // Must equal editorToolbarHeight as used by editorWindowSize, which adds it to the zoomed
    // image height to get the content height.
    strip->setFixedHeight(static_cast<int>(editorToolbarHeight));
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Window);

    // The well opens on the system red and reports later choices through colorChosen.
    well = new ColorWell(toQColor(SystemColor::red));
    well->setFixedSize(42, 24);
    well->setFocusPolicy(Qt::NoFocus);
    well->setToolTip(QStringLiteral("Stroke / text color"));
    connect(well, &ColorWell::colorChosen, this, &EditorWindowController::colorChanged);

    // The fallbacks, item 2 of the widths and item 3 of the font sizes, apply only when the
    // canvas's current value is not in the list.
    widthMenu = buildSizeMenu(widths, canvasItem->lineWidth(), 2, QStringLiteral("Line width"));
    connect(widthMenu, &QComboBox::activated, this, &EditorWindowController::widthChanged);
    fontMenu = buildSizeMenu(fontSizes, canvasItem->fontSize(), 3, QStringLiteral("Text size"));
    connect(fontMenu, &QComboBox::activated, this, &EditorWindowController::fontSizeChanged);

    undoBar = barButton(QStringLiteral("undo"), QStringLiteral("Undo (Ctrl+Z)"), &EditorWindowController::undoAction);
    deleteBar = barButton(QStringLiteral("delete"), QStringLiteral("Delete selected (Delete)"),
                          &EditorWindowController::deleteAction);
    // Unlike undo and delete, the copy and save buttons are kept only in locals and not stored in
    // members.
    QToolButton* copyBar = barButton(QStringLiteral("copy-image"), QStringLiteral("Copy image to clipboard (Ctrl+Alt+C)"),
                                     &EditorWindowController::copyImage);
    QToolButton* saveBar =
        barButton(QStringLiteral("save"), QStringLiteral("Save as… (Ctrl+S)"), &EditorWindowController::saveAs);

    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("spacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(strip);
    row->setSpacing(8);
    row->setContentsMargins(12, 6, 12, 6);
    // Braced-list elements are evaluated left to right, so buildToolPicker runs and sets `tools`
    // before buildSwatches. Each separator() call adds a fresh rule; the list order is the row's
    // left-to-right order.
    for (QWidget* item : std::initializer_list<QWidget*>{buildToolPicker(), separator(), well, buildSwatches(),
                                                         separator(), widthMenu, fontMenu, separator(), undoBar,
                                                         deleteBar, spacer, copyBar, saveBar}) {
        // Only the spacer gets stretch, which pushes copy and save to the right end of the row.
        row->addWidget(item, item == spacer ? 1 : 0);
    }

    column->addWidget(strip);
    // Stretch 1 gives the scroll view all the height left below the fixed strip; `scroll` must
    // already exist at this point.
    column->addWidget(scroll, 1);
    setCentralWidget(container);
}

// The zoom, in per cent of the actual size, at the right end of the status bar.
void EditorWindowController::buildStatusBar() {
    // The label starts empty. addPermanentWidget keeps it at the bar's right end, where temporary
    // status messages do not cover it.
    zoomText = new QLabel;
    zoomText->setObjectName(QStringLiteral("zoom"));
    zoomText->setToolTip(QStringLiteral("Zoom"));
    statusBar()->addPermanentWidget(zoomText);
}

}  // namespace quorvel
