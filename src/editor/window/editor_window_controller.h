#pragma once

#include "editor/annotation.h"
#include "editor/color.h"
#include "editor/undo_history.h"
#include "geometry/geometry.h"
#include "ui/main_menu_builder.h"
#include "ui/menu_responder.h"

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QToolButton;

namespace quorvel {

class CanvasScrollView;
class CanvasView;
class ColorWell;

// One image in its own window for annotation: a toolbar strip with the tools, the colour well and
// swatches, the line-width and font-size menus, undo and delete, copy and save; below it the canvas
// in its zoomable view, centred on a dark background, and a status bar with the zoom. The window is its
// own controller: it answers the editor's main-menu commands and, while it is open, is kept in
// openEditors(). Closing it with annotations that were neither copied nor saved asks first.
class EditorWindowController : public QMainWindow, public MenuResponder {
    Q_OBJECT

public:
    static constexpr std::array<Color, 8> palette{SystemColor::red,  SystemColor::orange, SystemColor::yellow,
                                                  SystemColor::green, SystemColor::blue,  SystemColor::purple,
                                                  SystemColor::black, SystemColor::white};
    static constexpr std::array<double, 7> widths{1, 2, 3, 5, 8, 12, 18};
    static constexpr std::array<double, 8> fontSizes{12, 14, 18, 24, 32, 48, 64, 96};

    // Opens `image` (its pixels; `scale` pixels per point, below 1 counts as 1) in a new editor window,
    // makes the application regular and brings the window to the front. `suggestedName` is the base
    // file name, without extension, that saving proposes; `fileName`, the name of the file the image
    // came from, is shown in the title. The window owns itself until it closes.
    static EditorWindowController* open(const QImage& image, double scale,
                                        std::optional<QString> suggestedName = std::nullopt,
                                        std::optional<QString> fileName = std::nullopt);

    // The editor's tools as the main menu's "Tools" lists them.
    static std::vector<MainMenuBuilder::ToolMenuItem> toolMenuItems();

    // The open editors, oldest first.
    static const std::vector<EditorWindowController*>& openEditors();
    // Closes the open editors one by one, each asking first when it holds unsaved annotations; stops
    // and returns false at the first that stays open.
    static bool closeAll();

    CanvasView* canvas() const { return canvasItem; }
    CanvasScrollView* scrollView() const { return scroll; }
    QButtonGroup* toolSegments() const { return tools; }
    ColorWell* colorWell() const { return well; }
    QComboBox* widthPopUp() const { return widthMenu; }
    QComboBox* fontPopUp() const { return fontMenu; }
    QToolButton* deleteButton() const { return deleteBar; }
    QToolButton* undoButton() const { return undoBar; }
    const std::optional<QString>& suggestedName() const { return suggested; }
    QLabel* zoomLabel() const { return zoomText; }

    // Whether the annotations differ from those the window opened with or last copied or saved.
    bool hasUnsavedChanges() const;

    bool respondsTo(MenuAction action) const override;
    // Undo and Redo only while the canvas has a step to take back or to do again.
    bool canPerform(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;

    void undo();
    void redo();
    // A tool's tag (its row in toolTable) picks it; any other tag is ignored.
    void selectTool(int tag);
    void copyImage();
    // A PNG on the Desktop, never overwriting; saveAs asks where.
    void saveToDesktop();
    void saveAs();
    void clearAnnotations();
    void zoomIn();
    void zoomOut();
    void zoomActual();
    // The magnification at which the whole image fills the view along its tighter side.
    void zoomToFit();

    // Enables the toolbar's controls for the canvas's selection, tool and undo history.
    void updateControls();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    EditorWindowController(const QImage& image, double scale, std::optional<QString> suggestedName);

    void buildUI(QSize contentSize);
    QWidget* buildToolPicker();
    QWidget* buildSwatches();
    QComboBox* buildSizeMenu(std::span<const double> sizes, double current, int fallbackIndex, const QString& toolTip);
    QToolButton* barButton(const QString& symbol, const QString& toolTip, void (EditorWindowController::*action)());
    void buildStatusBar();
    void showZoom();
    void showFileInTitle(const QString& fileName);
    // The annotations and the picture as they are now count as kept (copied or saved).
    void markKept();
    // Asks about unsaved annotations before the window closes; false to keep it open.
    bool mayClose();

    void toolChanged();
    void colorChanged();
    void swatchClicked(int index);
    void widthChanged();
    void fontSizeChanged();
    void undoAction();
    void deleteAction();
    void windowWillClose();

    // Where the copy and save toasts appear: 60 points above the middle of the window's bottom edge.
    Point toastPosition() const;
    // The save dialog's chosen path, or none when cancelled.
    std::optional<QString> runSavePanel();

    CanvasView* canvasItem;
    CanvasScrollView* scroll;
    QButtonGroup* tools = nullptr;
    ColorWell* well = nullptr;
    QComboBox* widthMenu = nullptr;
    QComboBox* fontMenu = nullptr;
    QToolButton* deleteBar = nullptr;
    QToolButton* undoBar = nullptr;
    QLabel* zoomText = nullptr;
    std::optional<QString> suggested;
    Snapshot kept;
    qint64 keptPicture = 0;  // the picture's cache key: a crop makes a new one
};

}  // namespace quorvel
