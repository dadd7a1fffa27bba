#pragma once

#include "geometry/geometry.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace quorvel::HUD {

// Shows `message` in a small dark toast whose bottom edge sits 24 points above `near` (global
// coordinates: points, origin at the bottom-left of the primary display, y up), or above the pointer,
// centred horizontally on it. The toast takes no focus and lets clicks through; it stays fully visible
// for 1.6 seconds, then fades out over 0.35 seconds. A new toast hides the one before it at once.
void show(const QString& message, std::optional<Point> near = std::nullopt);

// The newest toast while it is visible or fading, otherwise null.
QWidget* window();

// Runs `step` on the main thread after `delay`. The event loop's timers by default; tests put in their
// own to drive the toast's schedule. Null restores the default.
using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;
void setScheduler(Scheduler scheduler);

}  // namespace quorvel::HUD
