#include "dateshift/window/long_work.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace quorvel {
namespace {

constexpr std::chrono::milliseconds updateInterval{50};

class UncancellableProgressDialog : public QProgressDialog {
public:
    UncancellableProgressDialog(QWidget* parent, const QString& label, std::size_t total) : QProgressDialog(parent) {
        setWindowTitle(QStringLiteral("Quorvel"));
        setWindowModality(Qt::ApplicationModal);
        setLabelText(label);
        setCancelButton(nullptr);
        setAutoReset(false);
        setAutoClose(false);
        setMinimumDuration(0);
        auto* bar = new QProgressBar(this);
        bar->setFormat(QStringLiteral("%v of %m files"));
        setBar(bar);
        setRange(0, static_cast<int>(total));
    }

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

void runLongWork(QWidget* parent, const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job,
                 std::chrono::milliseconds showAfter) {
    std::atomic<std::size_t> done{0};
    std::atomic<bool> finished{false};
    QObject waiter;
    std::thread worker([&] {
        job([&done](std::size_t count) { done.store(count, std::memory_order_relaxed); });
        finished.store(true);
        // Wakes the waiting loop below at once.
        QMetaObject::invokeMethod(&waiter, [] {}, Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;  // keeps the loop coming round to show the dialog and move its bar
    tick.start(updateInterval);
    std::unique_ptr<UncancellableProgressDialog> dialog;
    while (!finished.load()) {
        if (!dialog && std::chrono::milliseconds(clock.elapsed()) >= showAfter) {
            dialog = std::make_unique<UncancellableProgressDialog>(parent, label, total);
            dialog->show();
        }
        if (dialog) dialog->setValue(static_cast<int>(done.load(std::memory_order_relaxed)));
        // Before the dialog is up, input is left queued, as a busy window would leave it; the
        // modal dialog then keeps it from every other window.
        const auto flags = dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
}

}  // namespace quorvel
