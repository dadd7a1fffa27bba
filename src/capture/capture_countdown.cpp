#include "capture/capture_countdown.h"

#include "platform/own_windows_hidden.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace quorvel {
namespace {

constexpr int badgeSize = 56;
// Beside the pointer rather than under it, where it would hide what the user is aiming at.
constexpr QPoint offsetFromPointer(24, 24);

QPoint badgePosition() {
    const QPoint pointer = QCursor::pos();
    QPoint position = pointer + offsetFromPointer;
    if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
        const QRect area = screen->geometry();
        // Near the right or bottom edge it goes to the pointer's other side, staying on its screen.
        if (position.x() + badgeSize > area.right()) {
            position.setX(pointer.x() - offsetFromPointer.x() - badgeSize);
        }
        if (position.y() + badgeSize > area.bottom()) {
            position.setY(pointer.y() - offsetFromPointer.y() - badgeSize);
        }
    }
    return position;
}

}  // namespace

void CaptureCountdown::start(int seconds, std::function<void()> capture) {
    auto* countdown = new CaptureCountdown(seconds, std::move(capture));
    countdown->show();
}

CaptureCountdown::CaptureCountdown(int seconds, std::function<void()> capture)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      left(seconds), capture(std::move(capture)) {
    setWindowTitle(QStringLiteral("Quorvel Countdown"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(badgeSize, badgeSize);
    move(badgePosition());
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &CaptureCountdown::tick);
    timer.start();
}

void CaptureCountdown::tick() {
    if (--left > 0) {
        update();
        return;
    }
    timer.stop();
    hide();
    OwnWindowsHidden::letUncoveredAreasSettle();
    capture();
    deleteLater();
}

void CaptureCountdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    QFont font = painter.font();
    font.setPixelSize(badgeSize / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(left));
}

}  // namespace quorvel
