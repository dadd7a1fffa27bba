#include "app/app_delegate.h"

#include "app/app_environment.h"
#include "app/capture_row_keys.h"
#include "platform/global_coordinates.h"

#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QSettings>
#include <QStringList>
#include <QSystemTrayIcon>

#include <algorithm>
#include <array>

namespace quorvel {
namespace {

// The application's icon, a white pointer on a blue tile, stands out on dark and light panels alike (a
// black glyph vanishes on a dark one: trays draw the pixels they are sent as they are). Taken from the
// icon theme where Quorvel is installed, so that tray hosts also get its name and draw it at their own
// size; from the program's own copy when it runs from the build folder.
QIcon statusIcon() {
    return QIcon::fromTheme(QStringLiteral("quorvel"), QIcon(QStringLiteral(":/quorvel/icons/quorvel.svg")));
}

const QString gnomeShortcutsAdded =
    QStringLiteral("Shortcut: Print Screen  ·  Ctrl+Shift+Super+4 (GNOME keyboard shortcuts)");

const QString captureRegionTitle = QStringLiteral("Capture Region…");
const QString captureFullScreenTitle = QStringLiteral("Capture Full Screen");
const QString captureWindowTitle = QStringLiteral("Capture Window");

// The key goes into the menu's column of keys as text. As the row's own shortcut it would be a second
// binding of the key, one that does nothing in a tray menu: the session's hot key is what works.
QString withKey(const QString& title, const std::string& key) {
    return key.empty() ? title : title + QLatin1Char('\t') + QString::fromStdString(key);
}

// The delays a delayed capture offers, the first one being what it waits until the user picks another.
constexpr std::array captureDelayChoices{3, 5, 10};

}  // namespace

int AppDelegate::chosenCaptureDelay() {
    const int seconds = environment.settings().value(captureDelayKey, captureDelayChoices.front()).toInt();
    return std::ranges::find(captureDelayChoices, seconds) != captureDelayChoices.end() ? seconds
                                                                                      : captureDelayChoices.front();
}

void AppDelegate::addDelayedCaptureRows(QMenu& menu) {
    QAction* region = menu.addAction(QString());
    QObject::connect(region, &QAction::triggered, this, &AppDelegate::captureRegionLater);
    QAction* screen = menu.addAction(QString());
    QObject::connect(screen, &QAction::triggered, this, &AppDelegate::captureFullScreenLater);
    QAction* window = nullptr;
    if (environment.capturesWindows()) {
        window = menu.addAction(QString());
        QObject::connect(window, &QAction::triggered, this, &AppDelegate::captureWindowLater);
    }
    const auto retitle = [region, screen, window](int seconds) {
        region->setText(QStringLiteral("Capture Region in %1 Seconds").arg(seconds));
        screen->setText(QStringLiteral("Capture Full Screen in %1 Seconds").arg(seconds));
        if (window != nullptr) {
            window->setText(QStringLiteral("Capture Window in %1 Seconds").arg(seconds));
        }
    };
    QMenu* delays = menu.addMenu(QStringLiteral("Capture Delay"));
    auto* choices = new QActionGroup(delays);
    const int chosen = chosenCaptureDelay();
    for (const int seconds : captureDelayChoices) {
        QAction* choice = delays->addAction(QStringLiteral("%1 Seconds").arg(seconds));
        choice->setCheckable(true);
        choice->setChecked(seconds == chosen);
        choices->addAction(choice);
        QObject::connect(choice, &QAction::triggered, this, [this, seconds, retitle] {
            environment.settings().setValue(captureDelayKey, seconds);
            retitle(seconds);
        });
    }
    retitle(chosen);
}

// The shortcut row says what the session's route for hot keys gives. Rows that only inform are disabled.
void AppDelegate::addShortcutRow(QMenu& menu) {
    const auto information = [&](const QString& text) {
        shortcutRow = menu.addAction(text);
        shortcutRow->setEnabled(false);
    };
    const auto command = [&](const QString& text, auto action) {
        shortcutRow = menu.addAction(text);
        QObject::connect(shortcutRow, &QAction::triggered, this, action);
    };
    switch (environment.hotKeyRoute()) {
    case HotKeyRoute::x11Grabs:
        information(keys.printScreenAvailable()
                        ? QStringLiteral("Shortcut: Print Screen  ·  Ctrl+Shift+Super+4")
                        : QStringLiteral("Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by another app"));
        break;
    case HotKeyRoute::globalShortcutsPortal:
        information(QStringLiteral("Shortcuts: waiting for the desktop to confirm them"));
        break;
    case HotKeyRoute::gnomeCustomShortcuts:
        if (environment.gnomeShortcutsAdded()) {
            information(gnomeShortcutsAdded);
        } else {
            command(QStringLiteral("Add Shortcuts to GNOME Keyboard Settings"), [this] { addGnomeShortcuts(); });
        }
        break;
    case HotKeyRoute::compositorConfig:
        command(QStringLiteral("Shortcuts: Lines for Your Compositor's Configuration…"),
                [this] { environment.showShortcutLines(); });
        break;
    case HotKeyRoute::none:
        information(QStringLiteral("Shortcuts: none in this session"));
        break;
    }
}

// The desktop names the keys that work, which the user may have changed in its settings, and the programs
// that hold the others.
void AppDelegate::showDesktopAnswer(const DesktopShortcutAnswer& answer) {
    if (shortcutRow == nullptr) {
        return;
    }
    showCaptureKeys(answer);
    shortcutRow->disconnect(this);
    shortcutRow->setEnabled(false);
    if (!answer) {
        shortcutRow->setText(QStringLiteral("Shortcuts: not allowed by the desktop"));
        return;
    }
    QStringList working;
    QStringList taken;
    for (const HotKeyID id : {HotKeyID::regionCapture, HotKeyID::regionCaptureAlt}) {
        const auto found = answer->bound.find(static_cast<std::uint32_t>(id));
        if (found == answer->bound.end() || found->second.trigger.empty()) {
            continue;
        }
        const DesktopShortcut& shortcut = found->second;
        const QString trigger = QString::fromStdString(shortcut.trigger);
        if (shortcut.active) {
            working.push_back(trigger);
        } else if (!shortcut.heldBy.empty()) {
            taken.push_back(QStringLiteral("%1 is taken by %2").arg(trigger, QString::fromStdString(shortcut.heldBy)));
        }
    }
    if (!working.isEmpty()) {
        shortcutRow->setText(QStringLiteral("Shortcut: ") + (working + taken).join(QStringLiteral("  ·  ")));
    } else if (answer->settingsOpenable) {
        shortcutRow->setText(QStringLiteral("Shortcuts: none active  ·  Open Shortcut Settings…"));
        shortcutRow->setEnabled(true);
        QObject::connect(shortcutRow, &QAction::triggered, this, [this] { keys.openShortcutSettings(); });
    } else {
        shortcutRow->setText(QStringLiteral("Shortcuts: none assigned in the desktop's settings"));
    }
}

void AppDelegate::addGnomeShortcuts() {
    if (!environment.addGnomeShortcuts() || shortcutRow == nullptr) {
        return;
    }
    shortcutRow->setText(gnomeShortcutsAdded);
    shortcutRow->disconnect(this);
    shortcutRow->setEnabled(false);
    showCaptureKeys({});
}

// Each capture row names the key that starts its capture in this session: the shortcut row's truth.
void AppDelegate::showCaptureKeys(const DesktopShortcutAnswer& desktopAnswer) {
    const HotKeyRoute route = environment.hotKeyRoute();
    const CaptureRowKeys found = captureRowKeys(
        {route, keys.grabbedKeys(), desktopAnswer,
         route == HotKeyRoute::gnomeCustomShortcuts && environment.gnomeShortcutsAdded()});
    captureRegionRow->setText(withKey(captureRegionTitle, found.region));
    captureFullScreenRow->setText(withKey(captureFullScreenTitle, found.fullScreen));
    if (captureWindowRow != nullptr) {
        captureWindowRow->setText(withKey(captureWindowTitle, found.window));
    }
}

void AppDelegate::setupStatusItem() {
    item = std::make_unique<QSystemTrayIcon>(statusIcon());
    item->setToolTip(QStringLiteral("Quorvel"));
    statusMenu = std::make_unique<QMenu>();
    QMenu& menu = *statusMenu;
    const auto add = [&](const QString& title, void (AppDelegate::*action)()) {
        QAction* row = menu.addAction(title);
        QObject::connect(row, &QAction::triggered, this, action);
        return row;
    };

    captureRegionRow = add(captureRegionTitle, &AppDelegate::captureRegion);
    captureFullScreenRow = add(captureFullScreenTitle, &AppDelegate::captureFullScreen);
    // Wayland shows a client no other program's windows: there the row needs the desktop's own pick.
    if (environment.capturesWindows()) {
        captureWindowRow = add(captureWindowTitle, &AppDelegate::captureWindow);
    }
    addDelayedCaptureRows(menu);
    add(QStringLiteral("Open Image in Editor…"), &AppDelegate::openImage);
    menu.addSeparator();
    add(QStringLiteral("Date Shift…"), &AppDelegate::openDateShift);
    menu.addSeparator();
    // Without a file manager the menus would have nowhere to go.
    if (environment.fileManagerFound()) {
        add(environment.finderExtensionEnabled() ? QStringLiteral("Manage File Manager Menus…")
                                                 : QStringLiteral("Enable File Manager Right-Click Menu…"),
            &AppDelegate::manageFinderMenu);
        menu.addSeparator();
    }
    addShortcutRow(menu);
    showCaptureKeys({});
    // No row for a screen-recording permission: X11 has none, and a desktop whose screenshot portal
    // has one asks for it itself.
    menu.addSeparator();
    // No key: Ctrl+Q does nothing in a tray menu.
    add(QStringLiteral("Quit Quorvel"), &AppDelegate::quit);

    item->setContextMenu(statusMenu.get());
    // A status item opens its menu on any click, not only the one that opens context menus. An X11 tray
    // opens it on the context click itself; a Wayland tray host that draws no menus of its own (swaybar)
    // asks the program to.
    QObject::connect(item.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger ||
            (reason == QSystemTrayIcon::Context && !GlobalCoordinates::pointerKnownEverywhere())) {
            environment.openStatusMenu(*statusMenu);
        }
    });
    environment.showStatusItem(*item);
}

}  // namespace quorvel
