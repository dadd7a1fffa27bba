#include "ui/menu_at_pointer.h"

#include "platform/global_coordinates.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// A full-screen window over one display: clear, or showing the display's picture.
class MenuCover : public QWidget {
public:
    MenuCover(QScreen* screen, QImage backdrop)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), backdrop(std::move(backdrop)) {
        setAttribute(Qt::WA_TranslucentBackground, this->backdrop.isNull());
        setWindowTitle(QStringLiteral("Quorvel"));
        setScreen(screen);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!backdrop.isNull()) {
            QPainter(this).drawImage(rect(), backdrop);
        }
    }

private:
    QImage backdrop;
};

// Opens the menu at the first place a cover learns of the pointer, and takes the covers away with it.
// A grabbing pop-up needs the serial of a click or key the program itself received, which it has not
// when the click went to the tray: the menu and its submenus open as pop-ups that grab nothing, while
// the covers, which have the keyboard, pass keys on to the menu and close it on a click beside it.
class PointerFinder : public QObject {
public:
    PointerFinder(QMenu& menu, std::vector<MenuBackdrop> backdrops) : menu(&menu) {
        connect(&menu, &QMenu::aboutToHide, this, &PointerFinder::finish);
        for (QScreen* screen : QGuiApplication::screens()) {
            const auto backdrop = std::ranges::find(backdrops, screen, &MenuBackdrop::screen);
            auto* cover = new MenuCover(screen, backdrop != backdrops.end() ? std::move(backdrop->picture) : QImage());
            cover->installEventFilter(this);
            cover->showFullScreen();
            cover->windowHandle()->installEventFilter(this);
            covers.emplace_back(cover);
        }
    }

    // Later than the menu's closing, in which its kind cannot change.
    ~PointerFinder() override {
        for (auto& [shown, flags] : restored) {
            if (shown != nullptr) {
                shown->removeEventFilter(this);
                shown->setWindowFlags(flags);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            return windowEvent(*window, event);
        }
        if (auto* shown = qobject_cast<QMenu*>(watched)) {
            // Its window exists once it shows.
            if (event->type() == QEvent::Show) {
                shown->windowHandle()->installEventFilter(this);
            }
            return false;
        }
        return coverEvent(*static_cast<QWidget*>(watched), event);
    }

private:
    bool windowEvent(QWindow& window, QEvent* event) {
        // The window hears of the pointer's arrival from the windowing system; its widget also hears of
        // arrivals Qt makes up where it last saw the pointer, perhaps long ago on another display.
        if (event->type() == QEvent::Enter) {
            openAt(static_cast<QEnterEvent*>(event)->globalPosition().toPoint(), window);
            return false;
        }
        // Qt hands a release on a pop-up that grabs nothing to no widget, and the menu, given it, keeps
        // still: the row under the release is chosen here, as the menu would.
        if (event->type() == QEvent::MouseButtonRelease) {
            for (const auto& [shown, flags] : restored) {
                if (shown != nullptr && shown->windowHandle() == &window) {
                    choose(shown->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
                    return true;
                }
            }
        }
        return false;
    }

    bool coverEvent(QWidget& cover, QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseMove:
            openAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(), *cover.windowHandle());
            return true;
        case QEvent::MouseButtonPress:
            if (menu != nullptr && menu->isVisible()) {
                menu->hide();
            } else {
                finish();
            }
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (menu != nullptr && menu->isVisible()) {
                QCoreApplication::sendEvent(openMenu(), event);
            } else if (event->type() == QEvent::KeyPress) {
                finish();
            }
            return true;
        default:
            return false;
        }
    }

    void choose(QAction* row) {
        if (row == nullptr || !row->isEnabled() || row->isSeparator() || row->menu() != nullptr) {
            return;
        }
        if (menu != nullptr) {
            menu->hide();
        }
        row->trigger();
    }

    // The innermost open menu, the one keys move in.
    QMenu* openMenu() const {
        QMenu* open = menu;
        while (QAction* active = open->activeAction()) {
            if (active->menu() == nullptr || !active->menu()->isVisible()) {
                break;
            }
            open = active->menu();
        }
        return open;
    }

    void makeNonGrabbing(QMenu& shown) {
        restored.emplace_back(&shown, shown.windowFlags());
        shown.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        shown.installEventFilter(this);
        for (QAction* action : shown.actions()) {
            if (action->menu() != nullptr) {
                makeNonGrabbing(*action->menu());
            }
        }
    }

    void openAt(QPoint at, QWindow& cover) {
        if (opened || menu == nullptr) {
            return;
        }
        opened = true;
        makeNonGrabbing(*menu);
        menu->winId();
        menu->windowHandle()->setTransientParent(&cover);
        menu->popup(at);
    }

    // The covers hide at once, so that nothing the chosen row starts, a capture above all, meets them.
    void finish() {
        if (menu != nullptr) {
            disconnect(menu, nullptr, this, nullptr);
        }
        for (const QPointer<QWidget>& cover : std::exchange(covers, {})) {
            if (cover != nullptr) {
                cover->hide();
                cover->deleteLater();
            }
        }
        deleteLater();
    }

    QPointer<QMenu> menu;
    std::vector<QPointer<QWidget>> covers;
    std::vector<std::pair<QPointer<QMenu>, Qt::WindowFlags>> restored;
    bool opened = false;
};

}  // namespace

void openMenuAtPointer(QMenu& menu, const std::function<std::vector<MenuBackdrop>()>& backdrops) {
    // A second click before the first one's menu is up opens nothing more.
    static QPointer<PointerFinder> opening;
    if (menu.isVisible() || opening != nullptr) {
        return;
    }
    if (GlobalCoordinates::pointerKnownEverywhere()) {
        menu.popup(QCursor::pos());
        return;
    }
    opening = new PointerFinder(menu, backdrops ? backdrops() : std::vector<MenuBackdrop>{});
}

}  // namespace quorvel
