/*
 * Wraps a QFile as an unbuffered, read-only device for a decoder on another thread. Each read
 * first checks the stop token and fails with "Stopped" once a stop is requested. Otherwise it
 * passes straight to the file, then raises the shared fraction to the file's position over its
 * size. Seeks move this device and the file together.
 */
#include "editor/stoppable_file_device.h"

#include <QFile>

namespace quorvel {

StoppableFileDevice::StoppableFileDevice(QFile& file, std::stop_token stop, std::atomic<double>* fractionRead)
    : file(file), stop(std::move(stop)), fractionRead(fractionRead) {
    // Unbuffered, so that this device's position is always the file's.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 StoppableFileDevice::size() const { return file.size(); }

bool StoppableFileDevice::seek(qint64 position) { return QIODevice::seek(position) && file.seek(position); }

qint64 StoppableFileDevice::readData(char* data, qint64 maxSize) {
    if (stop.stop_requested()) {
        setErrorString(QStringLiteral("Stopped"));
        return -1;
    }
    const qint64 count = file.read(data, maxSize);
    if (count < 0) {
        setErrorString(file.errorString());
    }
    if (fractionRead != nullptr && file.size() > 0) {
        // Only the reading thread writes it.
        const double reached = static_cast<double>(file.pos()) / static_cast<double>(file.size());
        // Stored only when larger, so a seek back to an earlier part of the file never lowers the
        // fraction another thread is following.
        if (reached > fractionRead->load()) {
            fractionRead->store(reached);
        }
    }
    return count;
}

qint64 StoppableFileDevice::writeData(const char*, qint64) { return -1; }

}  // namespace quorvel
