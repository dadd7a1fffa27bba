/*
 * Shows one toast at a time: show() places a Toast by the anchor, records it as current and
 * schedules fade() after visibleTime. fade() animates windowOpacity to zero and schedules finish()
 * after fadeTime, which hides and deletes the toast. Each step holds a QPointer, so a toast
 * deleted earlier makes the later steps return. Timing goes through a replaceable Scheduler,
 * falling back to single-shot timers.
 */
#include "ui/hud.h"

#include "platform/global_coordinates.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quorvel::HUD {
namespace {

using namespace std::chrono_literals;

constexpr auto visibleTime = 1600ms;
constexpr auto fadeTime = 350ms;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 8;
// Added to the anchor's y, which in the upward-growing global coordinates puts the toast above the
// anchor.
constexpr double gapAboveAnchor = 24;

// A borderless, always-on-top, click-through window that never takes focus, on a translucent dark
// rounded background.
class Toast : public QWidget {
public:
    explicit Toast(const QString& message)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        // Showing without activating keeps the user's window focused, and the translucent
        // background lets the rounded corners painted in paintEvent show what lies behind.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* label = new QLabel(message, this);
        QFont font = QApplication::font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        label->adjustSize();
        label->move(horizontalPadding, verticalPadding);
        // The window is the label plus padding on each side: a 100×16 label gives a 132×32 toast.
        resize(label->width() + 2 * horizontalPadding, label->height() + 2 * verticalPadding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 30, 30, 220));
        painter.drawRoundedRect(rect(), 10, 10);
    }
};

// The newest toast; the QPointer turns null by itself once that toast is deleted.
QPointer<QWidget>& current() {
    static QPointer<QWidget> toast;
    return toast;
}

Scheduler& scheduler() {
    static Scheduler s;
    return s;
}

void schedule(std::chrono::milliseconds delay, std::function<void()> step) {
    if (scheduler()) {
        scheduler()(delay, std::move(step));
    } else {
        QTimer::singleShot(delay, qApp, std::move(step));
    }
}

void finish(const QPointer<QWidget>& toast) {
    if (toast == nullptr) {
        return;
    }
    toast->hide();
    // Clears the current toast only if no newer toast has replaced it since.
    if (current() == toast) {
        current() = nullptr;
    }
    toast->deleteLater();
}

void fade(const QPointer<QWidget>& toast) {
    if (toast == nullptr) {
        return;
    }
    auto* animation = new QPropertyAnimation(toast, "windowOpacity", toast);
    animation->setDuration(static_cast<int>(fadeTime.count()));
    animation->setEndValue(0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // finish() is scheduled for the fade's length; the animation, parented to the toast, is
    // deleted along with it.
    schedule(fadeTime, [toast] { finish(toast); });
}

}  // namespace

void show(const QString& message, std::optional<Point> near) {
    if (current() != nullptr) {
        current()->hide();  // its own schedule still runs and then deletes it
    }
    auto* toast = new Toast(message);
    // The frame's x centres the toast on the anchor: anchor x 500 and width 132 give 434.
    const Point anchor = near.value_or(GlobalCoordinates::pointerLocation());
    const Rect frame{anchor.x - toast->width() * 0.5, anchor.y + gapAboveAnchor, static_cast<double>(toast->width()),
                     static_cast<double>(toast->height())};
    toast->move(GlobalCoordinates::toQt(frame).topLeft().toPoint());
    toast->show();
    current() = toast;
    const QPointer<QWidget> guarded(toast);
    schedule(visibleTime, [guarded] { fade(guarded); });
}

QWidget* window() { return current(); }

void setScheduler(Scheduler s) { scheduler() = std::move(s); }

}  // namespace quorvel::HUD
