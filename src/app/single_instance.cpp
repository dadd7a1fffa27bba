#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quorvel {
namespace {

constexpr int connectPatienceMs = 10000;  // a primary that has the lock but is still starting up

bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// The connecting process runs as the same user; the socket's permissions should ensure that already.
bool fromThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == geteuid();
}

}  // namespace

SingleInstance::SingleInstance(QString folder) : folder(folder), lock(folder + "/quorvel.lock") {
    // The primary runs for days: only a dead holder makes the lock stale, never its age.
    lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

std::optional<QString> SingleInstance::defaultFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        return QString::fromLocal8Bit(runtime);
    }
    const QByteArray own = QFile::encodeName(QDir::tempPath() + "/quorvel-" + QString::number(geteuid()));
    if (mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // Somebody else may have made it first, to listen in our place.
    if (!isPrivateFolder(own)) {
        return std::nullopt;
    }
    return QFile::decodeName(own);
}

QString SingleInstance::socketPath() const { return folder + "/quorvel.socket"; }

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
    // Holding the lock, nobody else listens: a socket left here belongs to a primary that was killed.
    QLocalServer::removeServer(socketPath());
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return server->listen(socketPath());
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fromThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto reader = std::make_shared<HandoverFrameReader>();
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            const QByteArray bytes = socket->readAll();
            const HandoverFrameReader::State state = reader->feed(std::string_view(bytes.constData(), bytes.size()));
            if (state == HandoverFrameReader::State::incomplete) {
                return;
            }
            socket->disconnectFromServer();
            if (state == HandoverFrameReader::State::complete && onHandover) {
                onHandover(*reader->handover());
            }
        });
    }
}

bool SingleInstance::handOver(const Handover& handover) const {
    const std::optional<std::string> frame = encodeHandover(handover);
    if (!frame) {
        return false;
    }
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    socket.connectToServer(socketPath());
    while (!socket.waitForConnected(500)) {
        if (waited.elapsed() > connectPatienceMs) {
            return false;
        }
        QThread::msleep(50);
        socket.connectToServer(socketPath());
    }
    socket.write(frame->data(), static_cast<qint64>(frame->size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(connectPatienceMs)) {
            return false;
        }
    }
    // The primary closes the connection once it has read the frame.
    socket.waitForDisconnected(connectPatienceMs);
    return true;
}

}  // namespace quorvel
