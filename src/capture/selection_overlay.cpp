#include "capture/selection_overlay.h"

#include "capture/overlay_view.h"
#include "capture/overlay_window_pool.h"
#include "capture/selection_geometry.h"
#include "platform/global_coordinates.h"
#include "platform/pointer_grab.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace quorvel {
namespace {

// Qt's Wayland plug-in, where a program can neither place its windows nor open a pop-up without one.
bool onWayland() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

}  // namespace

OverlayWindow::OverlayWindow(const DisplayShot& shot)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      overlayView(new OverlayView(shot, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(GlobalCoordinates::toQt(shot.frame).toRect());
    overlayView->setGeometry(rect());
}

void OverlayWindow::showOnDisplay() {
    QScreen* screen = overlayView->shot().screen;
    if (screen == nullptr || !onWayland()) {
        show();
        return;
    }
    setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

void OverlayWindow::resizeEvent(QResizeEvent*) { overlayView->setGeometry(rect()); }

// sway shows a window's new state only once the window has drawn after taking it, and waits 200 ms
// otherwise. Qt draws nothing when the size stays, as it does when the overlay, already the output's
// size, is told that it is full screen and active: one pixel drawn again is enough.
void OverlayWindow::changeEvent(QEvent* event) {
    if ((event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange) && onWayland()) {
        overlayView->update(0, 0, 1, 1);
    }
    QWidget::changeEvent(event);
}

std::optional<CaptureResult> cropSelection(const DisplayShot& shot, const Rect& selection) {
    const int pixelWidth = shot.image.width();
    const int pixelHeight = shot.image.height();
    const auto crop = SelectionGeometry::cropRect(selection, {shot.frame.width, shot.frame.height}, pixelWidth,
                                                  pixelHeight);
    if (!crop) {
        return std::nullopt;
    }
    QImage image = shot.image.copy(crop->x, crop->y, crop->width, crop->height);
    if (image.isNull()) {
        return std::nullopt;
    }
    return CaptureResult{std::move(image), pixelWidth / shot.frame.width,
                         SelectionGeometry::globalRect(selection, shot.frame)};
}

SelectionOverlayController::~SelectionOverlayController() { putWindowsAway(); }

void SelectionOverlayController::begin(std::vector<DisplayShot> shots, Completion done,
                                       const std::vector<Rect>& windows) {
    const Point pointer = windows.empty() ? Point{} : GlobalCoordinates::pointerLocation();
    completion = std::move(done);
    for (DisplayShot& shot : shots) {
        OverlayWindow* window = OverlayWindowPool::take(std::move(shot));
        OverlayView* view = window->view();
        const DisplayShot* own = &view->shot();
        // A view outlives its capture in the pool; the capture may be gone when an old listener runs.
        const QPointer<SelectionOverlayController> self(this);
        view->onSelect = [self, own](Rect rect) {
            if (self != nullptr) {
                self->finish(*own, rect);
            }
        };
        view->onCancel = [self, own] {
            if (self != nullptr) {
                self->finish(*own, std::nullopt);
            }
        };
        if (!windows.empty()) {
            const Rect& frame = own->frame;
            view->setWindows(SelectionGeometry::windowsOnDisplay(windows, frame),
                             {pointer.x - frame.minX(), pointer.y - frame.minY()});
        }
        window->installEventFilter(this);
        view->installEventFilter(this);
        window->showOnDisplay();
        window->windowHandle()->installEventFilter(this);
        // Showing queues a repaint of the whole window, which would come after the one the window's
        // exposure starts and paint the whole display a second time; one repaint is enough.
        QCoreApplication::removePostedEvents(window, QEvent::UpdateLater);
        QCoreApplication::removePostedEvents(view, QEvent::UpdateLater);
        view->update();
        overlayWindows.push_back(window);
    }
    // Kept windows that no display took belong to screens that changed.
    OverlayWindowPool::clear();
    if (overlayWindows.empty()) {
        return;
    }
    keyOverlay = overlayWindows.front()->view();
    grabInput(overlayWindows.front());
}

void SelectionOverlayController::grabInput(OverlayWindow* window) {
    window->activateWindow();
    window->raise();
    window->view()->setFocus();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || finished) {
        return;
    }
    // An X grab needs a viewable window; the server may not have mapped it yet, so try again shortly.
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    const bool pointer = grabPointer(*handle);
    if ((!keyboard || !pointer) && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTimer::singleShot(20, this, [this, window] {
            if (!finished && !overlayWindows.empty() && overlayWindows.front() == window) {
                grabInput(window);
            }
        });
    }
}

void SelectionOverlayController::putWindowsAway() {
    for (OverlayWindow* window : std::exchange(overlayWindows, {})) {
        window->removeEventFilter(this);
        window->view()->removeEventFilter(this);
        window->windowHandle()->removeEventFilter(this);
        OverlayWindowPool::giveBack(window);
    }
    keyOverlay = pressedOverlay = nullptr;
}

OverlayView* SelectionOverlayController::viewAt(QPointF globalPosition) const {
    for (OverlayWindow* window : overlayWindows) {
        if (window->geometry().contains(globalPosition.toPoint())) {
            return window->view();
        }
    }
    return nullptr;
}

void SelectionOverlayController::takeDisplayAt(QPointF globalPosition, OverlayView& receiver) {
    pointerFoundAt = GlobalCoordinates::fromQt(globalPosition);
    OverlayView* target = viewAt(globalPosition);
    (target != nullptr ? target : &receiver)->selectWholeDisplay();
}

bool SelectionOverlayController::eventFilter(QObject* watched, QEvent* event) {
    if (finished) {
        return false;
    }
    auto* receiver = qobject_cast<QWidget*>(watched);
    auto* handle = qobject_cast<QWindow*>(watched);
    OverlayView* own = nullptr;
    for (OverlayWindow* window : overlayWindows) {
        if (window == receiver || window->view() == receiver || (handle != nullptr && window->windowHandle() == handle)) {
            own = window->view();
        }
    }
    if (own == nullptr) {
        return false;
    }
    if (handle != nullptr) {
        // The window hears of the pointer's arrival from the windowing system alone. Its widgets hear
        // of it from Qt too, which on showing a window makes up an arrival where it last saw the pointer:
        // on Wayland perhaps long ago, over another display.
        if (takesDisplayUnderPointer && event->type() == QEvent::Enter) {
            takeDisplayAt(static_cast<QEnterEvent*>(event)->globalPosition(), *own);
            return true;
        }
        return false;
    }
    if (takesDisplayUnderPointer &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        takeDisplayAt(static_cast<QSinglePointEvent*>(event)->globalPosition(), *own);
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        OverlayView* target = viewAt(mouse->globalPosition());
        target = target != nullptr ? target : own;
        if (mouse->button() == Qt::LeftButton) {
            pressedOverlay = keyOverlay = target;
            target->buttonDown(target->viewPoint(mouse->globalPosition()));
        } else if (mouse->button() == Qt::RightButton) {
            target->rightButtonDown();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressedOverlay != nullptr && (mouse->buttons() & Qt::LeftButton)) {
            pressedOverlay->dragged(pressedOverlay->viewPoint(mouse->globalPosition()));
        } else if (OverlayView* target = viewAt(mouse->globalPosition())) {
            target->pointerMoved(target->viewPoint(mouse->globalPosition()));
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && pressedOverlay != nullptr) {
            OverlayView* target = std::exchange(pressedOverlay, nullptr);
            target->buttonUp(target->viewPoint(mouse->globalPosition()));
        }
        return true;
    }
    case QEvent::KeyPress:
        return keyOverlay != nullptr && keyOverlay->keyDown(OverlayView::keyCode(static_cast<QKeyEvent*>(event)->key()));
    default:
        return false;
    }
}

void SelectionOverlayController::finish(const DisplayShot& shot, std::optional<Rect> rect) {
    if (finished) {
        return;
    }
    finished = true;
    // The crop is taken before the windows let their pictures go.
    std::optional<CaptureResult> result = rect ? cropSelection(shot, *rect) : std::nullopt;
    // A Wayland pop-up menu needs a window of ours to open from: there the overlays stay while the
    // completion shows the destination menu.
    const bool menuNeedsParent = result && onWayland();
    if (!menuNeedsParent) {
        putWindowsAway();
    }
    if (Completion done = std::exchange(completion, nullptr)) {
        done(std::move(result));
    }
    if (menuNeedsParent) {
        putWindowsAway();
    }
}

}  // namespace quorvel
