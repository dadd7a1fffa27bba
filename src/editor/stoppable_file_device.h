#pragma once

#include <QIODevice>

#include <atomic>
#include <stop_token>

class QFile;

namespace quorvel {

// An open file as a decoder reads it, for reads on a thread of their own. Once a stop is requested
// every read fails, so that decoders reading the file bit by bit as they decode (PNG, JPEG, TIFF, GIF,
// BMP) give up at their next read instead of finishing a picture nobody wants. It also tells how far
// into the file the decoder has come.
class StoppableFileDevice : public QIODevice {
public:
    // `fractionRead`, when given, follows the furthest position read as a share of the file, 0 to 1.
    StoppableFileDevice(QFile& file, std::stop_token stop, std::atomic<double>* fractionRead);

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QFile& file;
    std::stop_token stop;
    std::atomic<double>* fractionRead;
};

}  // namespace quorvel
