/*
 * Counts down the seconds before a delayed capture on a small dark badge beside the pointer, then
 * runs the capture. start creates an instance that owns itself, and a one-second timer drives
 * tick. tick redraws the number until it reaches zero; then it stops, removes the badge, waits for
 * the uncovered areas to settle, runs the capture and schedules its own deletion. picture draws
 * the face both for a desktop-provided badge, when one loads, and for this widget's paintEvent
 * otherwise.
 */
#include "capture/capture_countdown.h"

#include "platform/own_windows_hidden.h"
#include "platform/platform_loader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace quorvel {
namespace {

constexpr int badgeSize = 56;

QPoint badgePosition() {
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    // When no screen lies under the pointer, the badge is placed at the pointer itself.
    return screen != nullptr ? badgePlaceBeside(pointer, QSize(badgeSize, badgeSize), screen->geometry())
                             : pointer;
}

}  // namespace

void CaptureCountdown::start(int seconds, std::function<void()> capture) {
    // The object is freed by the deleteLater in its last tick.
    new CaptureCountdown(seconds, std::move(capture));
}

CaptureCountdown::CaptureCountdown(int seconds, std::function<void()> capture)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      left(seconds), capture(std::move(capture)), desktopBadge(PlatformLoader::loadPointerBadge()) {
    setWindowTitle(QStringLiteral("Quorvel Countdown"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(badgeSize, badgeSize);
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &CaptureCountdown::tick);
    timer.start();
    if (desktopBadge) {
        desktopBadge->show(picture(desktopBadge->pixelRatio()));
    } else {
        move(badgePosition());
        show();
    }
}

void CaptureCountdown::tick() {
    // Pre-decrement: started at 3, the ticks show 2 and then 1, and the third tick reaches 0 and
    // captures about three seconds after start. With 1 or fewer seconds, the first tick captures,
    // one second in.
    if (--left > 0) {
        if (desktopBadge) {
            desktopBadge->show(picture(desktopBadge->pixelRatio()));
        }
        // The widget is repainted even when the desktop badge is in use; it is then never shown,
        // so this has no visible effect.
        update();
        return;
    }
    timer.stop();
    hide();
    desktopBadge.reset();
    OwnWindowsHidden::letUncoveredAreasSettle();
    capture();
    deleteLater();
}

QImage CaptureCountdown::picture(double pixelRatio) const {
    // The image is badgeSize times pixelRatio device pixels, while painting stays in points. At
    // ratio 2, a 112-pixel image holds a 56-point face with 28-point digits.
    QImage face(QSize(badgeSize, badgeSize) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(pixelRatio);
    face.fill(QColor(40, 40, 40));
    QPainter painter(&face);
    QFont font = painter.font();
    font.setPixelSize(badgeSize / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, badgeSize, badgeSize), Qt::AlignCenter, QString::number(left));
    return face;
}

void CaptureCountdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture(devicePixelRatioF()));
}

}  // namespace quorvel
