/*
 * Builds five menus into one shared MainMenu and shows them in the menu bar of every attached
 * window. Each item stores its MenuAction in the action's data and, when triggered, sends it down
 * ResponderChain, beeping when no link answers. Items are enabled from ResponderChain::canSend
 * only while their menu is open. attach records windows and install rebuilds the menus: it deletes
 * the old ones and adds the new set to each attached window still alive. The Window menu rebuilds
 * its list of windows from that same record each time it opens.
 */
#include "app/main_menu_builder.h"

#include "app/responder_chain.h"
#include "editor/window/tool_descriptions.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel::MainMenuBuilder {
namespace {

// Command is Ctrl on Linux, Option is Alt.
constexpr auto command = Qt::CTRL;
constexpr auto option = Qt::ALT;
constexpr auto shift = Qt::SHIFT;

// `menus` owns the built menus, which install deletes. `windows` holds QPointers, so a destroyed
// window reads as null and is skipped or pruned.
struct MainMenu {
    std::vector<QMenu*> menus;
    std::vector<QPointer<QMainWindow>> windows;
};

// A function-local static, made on first use and shared by install, attach and listWindows.
MainMenu& mainMenu() {
    static MainMenu menu;
    return menu;
}

// Separators and Window-list entries carry no data, so they get none here and enabling leaves them
// alone.
std::optional<MenuAction> commandOf(const QAction* item) {
    const QVariant data = item->data();
    return data.isValid() ? std::optional(static_cast<MenuAction>(data.toInt())) : std::nullopt;
}

// `tag` carries the command's argument, such as the tool for selectTool.
void perform(MenuAction action, int tag) {
    if (!ResponderChain::send(action, tag)) {
        QApplication::beep();
    }
}

// The menu owns the action. Connecting in the item's context drops the lambda together with the
// item. An empty key sets no shortcut.
QAction* addItem(QMenu* menu, const QString& title, MenuAction action, const QKeySequence& key = {}, int tag = 0) {
    QAction* item = menu->addAction(title);
    item->setData(static_cast<int>(action));
    item->setShortcut(key);
    QObject::connect(item, &QAction::triggered, item, [action, tag] { perform(action, tag); });
    return item;
}

// Enabling is for the eye while the menu is open; afterwards every item is enabled again, so that its
// key equivalent reaches perform(), which asks the chain as it stands when the key is pressed.
void validateWhileOpen(QMenu* menu) {
    // Runs just before the menu shows, so the chain is asked as it stands at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (const auto action = commandOf(item)) {
                item->setEnabled(ResponderChain::canSend(*action));
            }
        }
    });
    // Only items with a command are re-enabled, the ones validation may have disabled.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (commandOf(item)) {
                item->setEnabled(true);
            }
        }
    });
}

QMenu* applicationMenu() {
    // Made without a parent: MainMenu owns it, and install deletes it on the next rebuild.
    auto* menu = new QMenu(QStringLiteral("Quorvel"));
    addItem(menu, QStringLiteral("About Quorvel"), MenuAction::orderFrontStandardAboutPanel);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Hide Quorvel"), MenuAction::hide, command | Qt::Key_H);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quit Quorvel"), MenuAction::terminate, command | Qt::Key_Q);
    return menu;
}

QMenu* fileMenu() {
    auto* menu = new QMenu(QStringLiteral("File"));
    addItem(menu, QStringLiteral("New Capture"), MenuAction::newCapture, command | Qt::Key_N);
    addItem(menu, QStringLiteral("Date Shift…"), MenuAction::newDateShift, command | shift | Qt::Key_D);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Save to Desktop"), MenuAction::saveDocument, command | shift | Qt::Key_S);
    addItem(menu, QStringLiteral("Save As…"), MenuAction::saveDocumentAs, command | Qt::Key_S);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Close"), MenuAction::performClose, command | Qt::Key_W);
    return menu;
}

QMenu* editMenu() {
    auto* menu = new QMenu(QStringLiteral("Edit"));
    addItem(menu, QStringLiteral("Undo"), MenuAction::undo, command | Qt::Key_Z);
    addItem(menu, QStringLiteral("Redo"), MenuAction::redo, command | shift | Qt::Key_Z);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Cut"), MenuAction::cut, command | Qt::Key_X);
    addItem(menu, QStringLiteral("Copy"), MenuAction::copy, command | Qt::Key_C);
    addItem(menu, QStringLiteral("Paste"), MenuAction::paste, command | Qt::Key_V);
    addItem(menu, QStringLiteral("Select All"), MenuAction::selectAll, command | Qt::Key_A);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Copy Image to Clipboard"), MenuAction::copyImage, command | option | Qt::Key_C);
    addItem(menu, QStringLiteral("Delete All Annotations"), MenuAction::clearAnnotations);
    return menu;
}

QMenu* toolsMenu() {
    auto* menu = new QMenu(QStringLiteral("Tools"));
    // Each tool's shortcut and tag come from its enum value. Tag 0 gets Ctrl+1 and tag 2 gets
    // Ctrl+3, and the tag tells perform which tool to select.
    for (const ToolKind tool : allToolKinds) {
        const int tag = static_cast<int>(tool);
        addItem(menu, QString::fromUtf8(toolDescription(tool)), MenuAction::selectTool,
                command | static_cast<Qt::Key>(Qt::Key_1 + tag), tag);
    }
    menu->addSeparator();
    addItem(menu, QStringLiteral("Zoom In"), MenuAction::zoomIn, command | Qt::Key_Plus);
    addItem(menu, QStringLiteral("Zoom Out"), MenuAction::zoomOut, command | Qt::Key_Minus);
    addItem(menu, QStringLiteral("Actual Size"), MenuAction::zoomActual, command | Qt::Key_0);
    return menu;
}

// After its two items the Window menu lists the attached windows that are open, the active one checked.
void listWindows(QMenu* menu) {
    // Indexes 0 and 1 are Minimize and Bring All to Front. Everything after them, separator
    // included, is removed and deleted, so repeated openings do not pile up entries.
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = 2; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        delete items[i];
    }
    // Drops windows that have been destroyed since the last opening.
    std::erase_if(mainMenu().windows, [](const QPointer<QMainWindow>& w) { return w == nullptr; });
    bool separated = false;
    for (QMainWindow* window : mainMenu().windows) {
        // A hidden window is not listed, and the separator goes in only before the first window
        // that is.
        if (!window->isVisible()) {
            continue;
        }
        if (!std::exchange(separated, true)) {
            menu->addSeparator();
        }
        QAction* item = menu->addAction(window->windowTitle());
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
        // In the window's context, so the connection ends when the window is destroyed.
        QObject::connect(item, &QAction::triggered, window, [window] {
            if (window->isMinimized()) {
                window->showNormal();
            }
            window->raise();
            window->activateWindow();
        });
    }
}

QMenu* windowMenu() {
    auto* menu = new QMenu(QStringLiteral("Window"));
    addItem(menu, QStringLiteral("Minimize"), MenuAction::performMiniaturize, command | Qt::Key_M);
    addItem(menu, QStringLiteral("Bring All to Front"), MenuAction::arrangeInFront);
    // Connected here, before install adds validateWhileOpen, so the list is rebuilt first. The
    // rebuilt entries carry no data, so validation passes over them.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { listWindows(menu); });
    return menu;
}

void showMenusIn(QMainWindow* window) {
    for (QMenu* menu : mainMenu().menus) {
        window->menuBar()->addMenu(menu);
    }
}

}  // namespace

void install() {
    MainMenu& main = mainMenu();
    // On the first call the list is empty and nothing is deleted.
    for (QMenu* menu : main.menus) {
        delete menu;  // leaves every menu bar that showed it
    }
    // The order here is the order of the menus in each bar.
    main.menus = {applicationMenu(), fileMenu(), editMenu(), toolsMenu(), windowMenu()};
    for (QMenu* menu : main.menus) {
        validateWhileOpen(menu);
    }
    // Windows already destroyed are skipped here but stay in the list until listWindows prunes
    // them.
    for (QMainWindow* window : main.windows) {
        if (window != nullptr) {
            showMenusIn(window);
        }
    }
}

void attach(QMainWindow* window, MenuResponder* controller) {
    ResponderChain::setWindowController(window, controller);
    // A window attached before the first install shows no menus until install runs and adds them.
    mainMenu().windows.emplace_back(window);
    showMenusIn(window);
}

}  // namespace quorvel::MainMenuBuilder
