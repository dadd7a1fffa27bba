#include "capture/controller/text_copy.h"

#include "capture/hud.h"
#include "text_recognition/text_recognition.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QThread>

#include <optional>

namespace quorvel::TextCopy {
namespace {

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

void start(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const std::string locale = QLocale().name().toStdString();
    QThread* worker = QThread::create([grey, locale] {
        const GreyPixels pixels{grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine())};
        std::optional<RecognizedText> read =
            recognizeText(pixels, recognitionLanguages(locale, installedRecognitionLanguages()));
        QMetaObject::invokeMethod(qApp, [read = std::move(read)] {
            if (read && read->words > 0) {
                QGuiApplication::clipboard()->setText(QString::fromStdString(read->text));
            }
            HUD::show(outcomeMessage(read));
        }, Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

}  // namespace quorvel::TextCopy
