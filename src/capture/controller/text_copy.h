#pragma once

#include "text_recognition/text_recognition.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace quorvel {

// Reads the text in a capture on a worker thread, then puts it on the clipboard as plain text and says
// how many words it found in a toast. The clipboard is left alone when no text is found.
//
// One capture is read at a time. One more request waits its turn; a newer one takes the waiting one's
// place, since the clipboard would keep only the last text anyway. When the application quits, the
// reading under way is stopped and the worker waited for, so the program never ends with it running.
class TextCopy : public QObject {
    Q_OBJECT

public:
    TextCopy();
    ~TextCopy() override;

    void start(const QImage& image);
    // Drops the waiting request, stops the reading under way without a word and returns once the
    // worker has ended. Later requests are ignored: this is for quitting.
    void stop();

    // A capture is being read, or its result has yet to reach the clipboard.
    bool isReading() const { return worker != nullptr; }

private:
    void read(const QImage& image);
    // On the main thread, once the worker has ended.
    void finishReading();

    std::unique_ptr<QThread> worker;
    std::optional<QImage> waiting;
    std::atomic<bool> stopped = false;
    // Written by the worker, read once it has ended.
    std::optional<RecognizedText> lastRead;
};

}  // namespace quorvel
