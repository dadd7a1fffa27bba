#include "app/single_instance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

constexpr int connectPatienceMs = 10000;  // a primary that has the lock but is still starting up

}  // namespace

SingleInstance::SingleInstance(QString folder) : folder(folder), lock(folder + "/quorvel.lock") {
    // The primary runs for days: only a dead holder makes the lock stale, never its age.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const { return folder + "/quorvel.socket"; }
QString SingleInstance::lockPath() const { return folder + "/quorvel.lock"; }

SingleInstance::Outcome SingleInstance::claim(const Handover& handover) {
    if (lock.tryLock(0)) {
        return listen() ? Outcome::primary : Outcome::failed;
    }
    if (lock.error() != QLockFile::LockFailedError) {
        // The lock cannot be made here at all: nobody holds it, so run on without handovers.
        return Outcome::primary;
    }
    return handOver(handover) ? Outcome::handedOver : Outcome::failed;
}

bool SingleInstance::listen() {
    server = std::make_unique<HandoverServer>();
    server->onHandover = [this](const Handover& handover) {
        if (onHandover) onHandover(handover);
    };
    // Holding the lock, nobody else listens: a socket left here belongs to a primary that was killed.
    if (!server->listen(socketPath())) {
        problem = "cannot listen on " + socketPath() + ": " + QString::fromLocal8Bit(std::strerror(errno));
        server.reset();
        return false;
    }
    return true;
}

// Another user's lock or socket is never trusted, wherever it lies. False without a problem when the
// file is not there (yet, or any more).
bool SingleInstance::ownedByUs(const QString& path, unsigned fileType) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    if ((info.st_mode & S_IFMT) != fileType || info.st_uid != geteuid()) {
        problem = path + " is not this user's; nothing was handed to it";
        return false;
    }
    return true;
}

bool SingleInstance::handOver(const Handover& handover) {
    const std::optional<std::string> frame = encodeHandover(handover);
    if (!frame) {
        problem = QStringLiteral("the arguments are too long to hand to the running Quorvel (more than %1 MiB)")
                      .arg(maxHandoverPayload >> 20);
        return false;
    }
    if (!ownedByUs(lockPath(), S_IFREG) && !problem.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    while (true) {
        // The primary may hold the lock before its socket exists.
        if (ownedByUs(socketPath(), S_IFSOCK)) {
            socket.connectToServer(socketPath());
            if (socket.waitForConnected(500)) break;
        } else if (!problem.isEmpty()) {
            return false;
        }
        if (waited.elapsed() > connectPatienceMs) {
            problem = QStringLiteral("the running Quorvel could not be reached");
            return false;
        }
        QThread::msleep(50);
    }
    if (!peerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
        problem = socketPath() + " is served by another user; nothing was handed to it";
        return false;
    }
    socket.write(frame->data(), static_cast<qint64>(frame->size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(connectPatienceMs)) {
            problem = QStringLiteral("the running Quorvel could not be reached");
            return false;
        }
    }
    // The primary hangs up once it has read the frame; one still busy with earlier work reads it later.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(connectPatienceMs);
    }
    return true;
}

}  // namespace quorvel
