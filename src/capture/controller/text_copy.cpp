/*
 * Reads the text in captures on a low-priority QThread, then reports on the main thread. start
 * reads at once when idle; otherwise it keeps the newest image in `waiting`, and finishReading
 * starts that image after reporting the previous result. The worker writes `lastRead` and is given
 * `stopped`. stop, also run on aboutToQuit, sets that flag, drops the waiting image and waits for
 * the worker, so finishReading then finds no worker.
 */
#include "capture/controller/text_copy.h"

#include "ui/hud.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QThread>

#include <utility>

namespace quorvel {
namespace {

// An empty outcome is reported as recognition not being installed; for example, 3 words gives
// "Copied 3 words".
QString outcomeMessage(const std::optional<RecognizedText>& read) {
    if (!read) {
        return QStringLiteral("Text recognition is not installed");
    }
    if (read->words == 0) {
        return QStringLiteral("No text found");
    }
    return read->words == 1 ? QStringLiteral("Copied 1 word") : QStringLiteral("Copied %1 words").arg(read->words);
}

}  // namespace

TextCopy::TextCopy() {
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TextCopy::stop);
}

TextCopy::~TextCopy() { stop(); }

void TextCopy::start(const QImage& image) {
    // After stop, every request is ignored.
    if (stopped) {
        return;
    }
    if (worker) {
        // A worker is running: this image replaces any earlier waiting one.
        waiting = image;
        return;
    }
    read(image);
}

void TextCopy::stop() {
    stopped = true;
    waiting.reset();
    if (worker) {
        worker->wait();
        worker.reset();
    }
}

void TextCopy::read(const QImage& image) {
    // The grey copy and the locale name are made here on the caller's thread, and the lambda
    // captures both by value.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const std::string locale = QLocale().name().toStdString();
    worker.reset(QThread::create([this, grey, locale] {
        const GreyPixels pixels{grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine())};
        // `&stopped` lets stop reach the reading under way.
        lastRead = recognizeText(pixels, recognitionLanguages(locale, installedRecognitionLanguages()), &stopped);
    }));
    // `this` as the context makes finishReading run on TextCopy's thread rather than the worker's.
    connect(worker.get(), &QThread::finished, this, &TextCopy::finishReading);
    worker->start(QThread::LowPriority);
}

void TextCopy::finishReading() {
    // A stop has already waited for the worker and dropped its result.
    if (!worker) {
        return;
    }
    // `finished` comes from the worker just before it ends; destroying a thread still running aborts.
    worker->wait();
    worker.reset();
    // Clearing `lastRead` leaves it empty for the next reading.
    const std::optional<RecognizedText> outcome = std::exchange(lastRead, std::nullopt);
    if (outcome && outcome->words > 0) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(outcome->text));
    }
    HUD::show(outcomeMessage(outcome));
    // The waiting image starts only after the previous result is reported, so toasts come in
    // request order.
    if (waiting) {
        read(*std::exchange(waiting, std::nullopt));
    }
}

}  // namespace quorvel
