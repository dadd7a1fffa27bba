#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>

class QWidget;

namespace quorvel {

using ProgressReport = std::function<void(std::size_t done)>;
// Work for a worker thread: it reports how far it has come, and returns soon once asked to stop.
using LongJob = std::function<void(const ProgressReport&, std::stop_token)>;

struct LongWork {
    QString label;
    // How many files the work goes through; absent while nobody knows, and the dialog then
    // counts the files found so far.
    std::optional<std::size_t> total;
    // Whether the dialog offers Cancel (and takes Escape and closing as one).
    bool cancellable = false;
    std::chrono::milliseconds showAfter{500};
};

// Runs the job to its end while the caller waits, as if on the caller's thread, but on a worker
// so that the application's windows stay painted and its timers and sockets keep being served.
// Input waits until the work is over, and once the work has taken longer than `showAfter` a modal
// progress dialog shows how far it has come. False when the user cancelled: the job has then been
// asked to stop and has returned, and what it did is the caller's to throw away.
bool runLongWork(QWidget* parent, const LongWork& work, const LongJob& job);

// The same, for work that cannot be cancelled and knows its number of files.
void runLongWork(QWidget* parent, const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job,
                 std::chrono::milliseconds showAfter = std::chrono::milliseconds(500));

}  // namespace quorvel
