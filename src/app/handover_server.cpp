#include "app/handover_server.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

constexpr int retryAfterMs = 200;

}  // namespace

bool peerIsThisUser(int descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

class HandoverServer::Connection : public QObject {
public:
    explicit Connection(int descriptor) : descriptor(descriptor), readable(descriptor, QSocketNotifier::Read) {
        deadline.setSingleShot(true);
        deadline.start(frameTimeoutMs);
    }
    ~Connection() override { close(); }

    void close() {
        if (descriptor >= 0) {
            readable.setEnabled(false);
            deadline.stop();
            ::close(descriptor);
            descriptor = -1;
        }
    }

    int descriptor;
    QSocketNotifier readable;
    QTimer deadline;
    HandoverFrameReader reader;
};

HandoverServer::HandoverServer() {
    retry.setSingleShot(true);
    QObject::connect(&retry, &QTimer::timeout, this, [this] {
        incoming->setEnabled(true);
        acceptWaiting();
    });
}

HandoverServer::~HandoverServer() {
    for (Connection* connection : connections) delete connection;
    if (listener >= 0) {
        incoming.reset();
        ::close(listener);
        ::unlink(QFile::encodeName(path).constData());
    }
}

bool HandoverServer::listen(const QString& socketPath) {
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    ::unlink(name.constData());
    // Nobody can connect before listen(), so the mode is set in time.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return false;
    }
    path = socketPath;
    listener = descriptor;
    incoming = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    QObject::connect(incoming.get(), &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    return true;
}

void HandoverServer::acceptWaiting() {
    while (true) {
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            admit(descriptor);
            continue;
        }
        switch (errno) {
        case EAGAIN:
            return;
        case EINTR:
        case ECONNABORTED:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // A waiting connection gives its descriptor to the newcomer, which has likely sent its frame.
            if (!connections.empty()) {
                drop(connections.front());
                continue;
            }
            break;
        default:
            break;
        }
        // The connection stays queued in the kernel; the listening socket is kept whatever happened.
        incoming->setEnabled(false);
        retry.start(retryAfterMs);
        return;
    }
}

void HandoverServer::admit(int descriptor) {
    // The socket's mode already keeps others out; this also holds where the mode cannot (root).
    if (!peerIsThisUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    if (connections.size() >= maxConnections) drop(connections.front());
    auto* connection = new Connection(descriptor);
    connections.push_back(connection);
    QObject::connect(&connection->readable, &QSocketNotifier::activated, this, [this, connection] { readFrom(connection); });
    QObject::connect(&connection->deadline, &QTimer::timeout, this, [this, connection] { drop(connection); });
}

void HandoverServer::readFrom(Connection* connection) {
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(connection->descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) return;
        if (count <= 0) {
            drop(connection);
            return;
        }
        const HandoverFrameReader::State state =
            connection->reader.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
        if (state == HandoverFrameReader::State::incomplete) continue;
        std::optional<Handover> handover = connection->reader.handover();
        // Hanging up tells the sender that its frame has been read; it can end before the work is done.
        drop(connection);
        if (state == HandoverFrameReader::State::complete && onHandover) onHandover(*handover);
        return;
    }
}

void HandoverServer::drop(Connection* connection) {
    const auto found = std::ranges::find(connections, connection);
    if (found == connections.end()) return;
    connections.erase(found);
    connection->close();
    // It may be in the middle of one of its own signals.
    connection->deleteLater();
}

}  // namespace quorvel
