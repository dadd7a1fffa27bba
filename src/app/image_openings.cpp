/*
 * Tracks the image files being opened, one entry each with an id, a timer that delays the dialog,
 * an optional progress dialog and a background load. open starts the load and the timer; if the
 * timer fires first, showDialog puts up the dialog. A single shared tick moves the bar of every
 * dialog on screen from its load's fraction. finish runs on the event loop, looks up the entry by
 * id, removes it and hands the result on unless the entry was cancelled.
 */
#include "app/image_openings.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>

namespace quorvel {
namespace {

// Bars run from 0 to 1000, so a read fraction of 0.4567 shows as 456.
constexpr int barSteps = 1000;
constexpr int tickMs = 100;

}  // namespace

ImageOpenings::ImageOpenings(Opened opened) : opened(std::move(opened)) {
    progressTick.setInterval(tickMs);
    connect(&progressTick, &QTimer::timeout, this, [this] {
        for (Opening& opening : openings) {
            // A cancelled dialog is no longer updated; its bar stays where it stood.
            if (opening.dialog && !opening.cancelled) {
                opening.dialog->setValue(static_cast<int>(opening.load->fractionRead() * barSteps));
            }
        }
    });
}

ImageOpenings::~ImageOpenings() = default;

void ImageOpenings::open(const QString& path) {
    const std::uint64_t id = nextId++;
    // A std::list keeps references valid while other entries are erased, which is what lets the
    // lambdas hold &opening. Erasing this entry destroys its timer and dialog, and that ends their
    // connections.
    Opening& opening = openings.emplace_back(Opening{id, path, std::make_unique<QTimer>(), nullptr, false, nullptr});
    opening.dialogDelay->setSingleShot(true);
    connect(opening.dialogDelay.get(), &QTimer::timeout, this, [this, &opening] { showDialog(opening); });
    opening.dialogDelay->start(dialogAfterMs);
    opening.load = std::make_unique<BackgroundImageLoad>(
        path, this, [this, id](BackgroundImageLoad::Result result) { finish(id, std::move(result)); });
}

void ImageOpenings::showDialog(Opening& opening) {
    const QString label = QStringLiteral("Opening “%1”…").arg(QFileInfo(opening.path).fileName());
    opening.dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, barSteps);
    opening.dialog->setWindowTitle(QStringLiteral("Quorvel"));
    // The dialog is shown at once, because the delay has already passed; with autoReset off, it
    // does not reset on reaching the maximum.
    opening.dialog->setMinimumDuration(0);
    opening.dialog->setAutoReset(false);
    connect(opening.dialog.get(), &QProgressDialog::canceled, this, [&opening] {
        opening.cancelled = true;
        opening.load->stop();
    });
    opening.dialog->setValue(static_cast<int>(opening.load->fractionRead() * barSteps));
    opening.dialog->show();
    progressTick.start();
}

void ImageOpenings::finish(std::uint64_t id, BackgroundImageLoad::Result result) {
    const auto found = std::ranges::find(openings, id, &Opening::id);
    if (found == openings.end()) {
        return;
    }
    const bool cancelled = found->cancelled;
    const QString path = found->path;
    openings.erase(found);
    // The shared tick stops only once no remaining entry has a dialog.
    if (std::ranges::none_of(openings, [](const Opening& opening) { return opening.dialog != nullptr; })) {
        progressTick.stop();
    }
    // The path is copied out before the erase, since the erase destroys the entry; a cancelled
    // load's result is dropped without a word.
    if (!cancelled) {
        opened(path, std::move(result));
    }
}

}  // namespace quorvel
