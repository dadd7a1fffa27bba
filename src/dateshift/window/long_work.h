#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>

class QWidget;

namespace quorvel {

using ProgressReport = std::function<void(std::size_t done)>;

// Runs `job` to its end while the caller waits, as if on the caller's thread, but on a worker so
// that the application's windows stay painted. Nothing else can be done meanwhile: input waits
// until the work is over, and once the work has taken longer than `showAfter` a modal progress
// dialog, which cannot be cancelled, shows how many of `total` files are done.
void runLongWork(QWidget* parent, const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job,
                 std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

}  // namespace quorvel
