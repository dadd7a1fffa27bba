#pragma once

#include "platform/pointer_badge.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace quorvel {

// A small badge near the pointer counting down the seconds before a delayed capture: a window of ours,
// or where the desktop offers one a badge of its own that takes no focus (pointer_badge.h). It is off the
// screen, and what it covered repainted, before the capture starts, so no capture ever shows it.
class CaptureCountdown : public QWidget {
public:
    // Shows the badge at `seconds` and runs `capture` once it has counted down to nothing.
    static void start(int seconds, std::function<void()> capture);

    int secondsLeft() const { return left; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureCountdown(int seconds, std::function<void()> capture);
    void tick();
    // The badge's face at `pixelRatio` device pixels per point.
    QImage picture(double pixelRatio) const;

    int left;
    std::function<void()> capture;
    QTimer timer;
    std::unique_ptr<PointerBadge> desktopBadge;
};

}  // namespace quorvel
