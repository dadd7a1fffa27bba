/*
 * Builds each attached window's menu bar from one fixed layout, keeping only the items every
 * window answers or the window's controller responds to. install() stores the tool list and
 * rebuilds every living window, and attach() registers a window and builds at once if install()
 * has already run, so the two calls may come in either order. Items carry their MenuAction in
 * their data and, when triggered, send it down the responder chain, beeping when nothing takes it.
 */
#include "ui/main_menu_builder.h"

#include "ui/responder_chain.h"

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

// Shorter names for the modifiers the layout combines with keys.
constexpr auto ctrl = Qt::CTRL;
constexpr auto alt = Qt::ALT;
constexpr auto shift = Qt::SHIFT;

struct Item {
    QString title;
    MenuAction action;
    // Empty by default: the item has no key equivalent.
    QKeySequence key = {};
    // Passed along with the command; only tool items set it, from their ToolMenuItem.
    int tag = 0;
};

// Separators stand between the groups of a menu that hold something.
struct MenuLayout {
    QString title;
    std::vector<std::vector<Item>> groups;
};

// The mnemonic is the first letter of the title that no tool before it has taken.
std::vector<Item> toolItems(const std::vector<ToolMenuItem>& tools) {
    std::vector<Item> items;
    QString taken;
    for (const ToolMenuItem& tool : tools) {
        QString title = tool.title;
        // The comparison ignores case: after "Arrow" takes a, "Area" becomes "A&rea". A title with
        // no free letter gets no mnemonic.
        for (qsizetype i = 0; i < title.size(); ++i) {
            if (title[i].isLetter() && !taken.contains(title[i].toLower())) {
                taken += title[i].toLower();
                title.insert(i, QLatin1Char('&'));
                break;
            }
        }
        // Every tool item sends selectTool; its tag tells the tools apart.
        items.push_back({title, MenuAction::selectTool, tool.key, tool.tag});
    }
    return items;
}

// "Save As…" keeps Ctrl+S and "Save to Desktop" Ctrl+Shift+S, the editor's own layout.
std::vector<MenuLayout> layout(const std::vector<ToolMenuItem>& tools) {
    // Built afresh on each call, since the Tools menu depends on the tools last installed.
    return {
        {QStringLiteral("&File"),
         {{{QStringLiteral("&New Capture"), MenuAction::newCapture, ctrl | Qt::Key_N},
           {QStringLiteral("&Open Image…"), MenuAction::openImage, ctrl | Qt::Key_O},
           {QStringLiteral("&Date Shift…"), MenuAction::newDateShift, ctrl | shift | Qt::Key_D}},
          {{QStringLiteral("&Save to Desktop"), MenuAction::saveToDesktop, ctrl | shift | Qt::Key_S},
           {QStringLiteral("Save &As…"), MenuAction::saveAs, ctrl | Qt::Key_S}},
          {{QStringLiteral("&Close"), MenuAction::performClose, ctrl | Qt::Key_W},
           {QStringLiteral("&Hide Quorvel"), MenuAction::hide, ctrl | Qt::Key_H},
           {QStringLiteral("&Quit"), MenuAction::terminate, ctrl | Qt::Key_Q}}}},
        {QStringLiteral("&Edit"),
         {{{QStringLiteral("&Undo"), MenuAction::undo, ctrl | Qt::Key_Z},
           {QStringLiteral("&Redo"), MenuAction::redo, ctrl | shift | Qt::Key_Z},
           {QStringLiteral("Undo Dat&e Change"), MenuAction::undoDateChange}},
          {{QStringLiteral("Cu&t"), MenuAction::cut, ctrl | Qt::Key_X},
           {QStringLiteral("&Copy"), MenuAction::copy, ctrl | Qt::Key_C},
           {QStringLiteral("&Paste"), MenuAction::paste, ctrl | Qt::Key_V},
           {QStringLiteral("Select &All"), MenuAction::selectAll, ctrl | Qt::Key_A}},
          {{QStringLiteral("Copy &Image to Clipboard"), MenuAction::copyImage, ctrl | alt | Qt::Key_C},
           {QStringLiteral("&Delete All Annotations"), MenuAction::clearAnnotations}}}},
        {QStringLiteral("&Tools"),
         {toolItems(tools), {{QStringLiteral("&Crop to Selection"), MenuAction::cropToSelection, ctrl | Qt::Key_K}}}},
        {QStringLiteral("&View"),
         {{{QStringLiteral("Zoom &In"), MenuAction::zoomIn, ctrl | Qt::Key_Plus},
           {QStringLiteral("Zoom &Out"), MenuAction::zoomOut, ctrl | Qt::Key_Minus},
           {QStringLiteral("&Actual Size"), MenuAction::zoomActual, ctrl | Qt::Key_0},
           {QStringLiteral("Zoom to &Fit"), MenuAction::zoomToFit, ctrl | Qt::Key_9}}}},
        {QStringLiteral("&Help"), {{{QStringLiteral("&About Quorvel"), MenuAction::orderFrontStandardAboutPanel}}}},
    };
}

// Commands some link of every window's chain answers: the application delegate, the application
// object, the window itself, or a focused text field.
bool everyWindowHas(MenuAction action) {
    // Any other command appears only where the window's controller responds to it.
    switch (action) {
    case MenuAction::newCapture:
    case MenuAction::openImage:
    case MenuAction::newDateShift:
    case MenuAction::performClose:
    case MenuAction::hide:
    case MenuAction::terminate:
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::paste:
    case MenuAction::selectAll:
    case MenuAction::orderFrontStandardAboutPanel:
        return true;
    default:
        return false;
    }
}

// A window with its controller; the QPointer lets install() drop windows that have been destroyed.
struct Attached {
    QPointer<QMainWindow> window;
    MenuResponder* controller;
};

struct MainMenu {
    // Until this is true, attach() only records windows, and install() then builds them all.
    bool installed = false;
    std::vector<ToolMenuItem> tools;
    std::vector<Attached> windows;
};

MainMenu& mainMenu() {
    static MainMenu menu;
    return menu;
}

// Items made by addItem carry their command as an int; separators have invalid data and yield
// none.
std::optional<MenuAction> commandOf(const QAction* item) {
    const QVariant data = item->data();
    return data.isValid() ? std::optional(static_cast<MenuAction>(data.toInt())) : std::nullopt;
}

void perform(MenuAction action, int tag) {
    if (!ResponderChain::send(action, tag)) {
        // Either no link implements the command, or the one that does cannot carry it out now.
        QApplication::beep();
    }
}

void addItem(QMenu* menu, const Item& entry) {
    QAction* item = menu->addAction(entry.title);
    item->setData(static_cast<int>(entry.action));
    item->setShortcut(entry.key);
    // The item is the connection's context, so the lambda goes with it; action and tag are
    // captured by value.
    QObject::connect(item, &QAction::triggered, item, [action = entry.action, tag = entry.tag] { perform(action, tag); });
}

// Enabling is for the eye while the menu is open; afterwards every item is enabled again, so that its
// key equivalent reaches perform(), which asks the chain as it stands when the key is pressed.
void validateWhileOpen(QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (const auto action = commandOf(item)) {
                // A fresh chain is built for each item as the menu opens.
                item->setEnabled(ResponderChain::canSend(*action));
            }
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (commandOf(item)) {
                item->setEnabled(true);
            }
        }
    });
}

void buildMenus(const Attached& attached) {
    QMenuBar* bar = attached.window->menuBar();
    // The old menus are children of the bar, and clear() only removes their actions, so they are
    // deleted first.
    for (QAction* old : bar->actions()) {
        delete old->menu();
    }
    bar->clear();
    // An item is shown when every window has its command or the controller responds to it; a null
    // controller adds nothing.
    const auto applies = [&](const Item& item) {
        return everyWindowHas(item.action) ||
               (attached.controller != nullptr && attached.controller->respondsTo(item.action));
    };
    for (const MenuLayout& menuLayout : layout(mainMenu().tools)) {
        auto* menu = new QMenu(menuLayout.title, bar);
        for (const std::vector<Item>& group : menuLayout.groups) {
            // A group that starts an empty menu needs no separator, and later groups add one just
            // before their first shown item. For example, File on a window whose controller
            // answers no save commands shows New, Open and Date Shift, then one separator, then
            // Close, Hide and Quit.
            bool separated = menu->isEmpty();
            for (const Item& item : group) {
                if (!applies(item)) {
                    continue;
                }
                if (!separated) {
                    menu->addSeparator();
                    separated = true;
                }
                addItem(menu, item);
            }
        }
        // For example, View for a window whose controller answers no zoom commands: none of its
        // items is one every window has, so it is dropped.
        if (menu->isEmpty()) {
            delete menu;
            continue;
        }
        validateWhileOpen(menu);
        bar->addMenu(menu);
    }
}

// F10 opens the first menu, as in the desktop's other applications.
void openFirstMenuOnF10(QMainWindow* window) {
    auto* key = new QAction(window);
    // The action belongs to the window, so F10 works while any of the window's widgets has focus.
    key->setShortcut(Qt::Key_F10);
    QObject::connect(key, &QAction::triggered, window, [window] {
        const QList<QAction*> menus = window->menuBar()->actions();
        if (!menus.isEmpty()) {
            window->menuBar()->setActiveAction(menus.constFirst());
        }
    });
    window->addAction(key);
}

}  // namespace

void install(std::vector<ToolMenuItem> tools) {
    MainMenu& main = mainMenu();
    main.installed = true;
    main.tools = std::move(tools);
    // Drops windows destroyed since they were attached, before rebuilding the rest.
    std::erase_if(main.windows, [](const Attached& a) { return a.window == nullptr; });
    for (const Attached& attached : main.windows) {
        buildMenus(attached);
    }
}

void attach(QMainWindow* window, MenuResponder* controller) {
    // The controller is set as the window's chain link before any of its menu items can send.
    ResponderChain::setWindowController(window, controller);
    openFirstMenuOnF10(window);
    mainMenu().windows.push_back({window, controller});
    if (mainMenu().installed) {
        buildMenus(mainMenu().windows.back());
    }
}

}  // namespace quorvel::MainMenuBuilder
