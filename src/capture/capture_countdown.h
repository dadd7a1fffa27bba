#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

// A small badge near the pointer counting down the seconds before a delayed capture. It is off the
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

    int left;
    std::function<void()> capture;
    QTimer timer;
};

}  // namespace quorvel
