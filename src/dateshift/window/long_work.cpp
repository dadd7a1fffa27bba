#include "dateshift/window/long_work.h"

#include "dateshift/window/import_texts.h"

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

class WorkProgressDialog : public QProgressDialog {
public:
    WorkProgressDialog(QWidget* parent, const LongWork& work) : QProgressDialog(parent), work(work) {
        setWindowTitle(QStringLiteral("Quorvel"));
        setWindowModality(Qt::ApplicationModal);
        setLabelText(work.label);
        if (work.cancellable)
            setCancelButtonText(QStringLiteral("Cancel"));
        else
            setCancelButton(nullptr);
        setAutoReset(false);
        setAutoClose(false);
        setMinimumDuration(0);
        auto* bar = new QProgressBar(this);
        bar->setFormat(QStringLiteral("%v of %m files"));
        setBar(bar);
        // Without a total the bar only shows that work goes on.
        setRange(0, static_cast<int>(work.total.value_or(0)));
    }

    void showProgress(std::size_t done) {
        if (work.total) {
            setValue(static_cast<int>(done));
        } else if (done != shownFound) {
            shownFound = done;
            setLabelText(work.label + QLatin1Char('\n') + QString::fromStdString(DateShiftTexts::foundSoFar(done)));
        }
    }

    // Escape: cancels where that is offered, and is ignored otherwise.
    void reject() override {
        if (work.cancellable) emit canceled();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (work.cancellable)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    const LongWork& work;
    std::size_t shownFound = 0;
};

}  // namespace

bool runLongWork(QWidget* parent, const LongWork& work, const LongJob& job) {
    std::atomic<std::size_t> done{0};
    std::atomic<bool> finished{false};
    std::stop_source stop;
    QObject waiter;
    std::thread worker([&] {
        job([&done](std::size_t count) { done.store(count, std::memory_order_relaxed); }, stop.get_token());
        finished.store(true);
        // Wakes the waiting loop below at once.
        QMetaObject::invokeMethod(&waiter, [] {}, Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;  // keeps the loop coming round to show the dialog and move its bar
    tick.start(updateInterval);
    std::unique_ptr<WorkProgressDialog> dialog;
    while (!finished.load()) {
        if (!dialog && std::chrono::milliseconds(clock.elapsed()) >= work.showAfter) {
            dialog = std::make_unique<WorkProgressDialog>(parent, work);
            QObject::connect(dialog.get(), &QProgressDialog::canceled, [&stop] { stop.request_stop(); });
            dialog->show();
        }
        if (dialog && !stop.stop_requested()) dialog->showProgress(done.load(std::memory_order_relaxed));
        // Before the dialog is up, and once it has gone with a cancel, input is left queued, as a
        // busy window would leave it; the modal dialog keeps it from every other window.
        const bool dialogUp = dialog && dialog->isVisible();
        const auto flags = dialogUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    return !stop.stop_requested();
}

void runLongWork(QWidget* parent, const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job,
                 std::chrono::milliseconds showAfter) {
    runLongWork(parent, LongWork{label, total, false, showAfter},
                [&job](const ProgressReport& progress, std::stop_token) { job(progress); });
}

}  // namespace quorvel
