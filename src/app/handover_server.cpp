#include "app/handover_server.h"

#include "app/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvel {
namespace {

constexpr int retryAfterMs = 200;

}  // namespace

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

HandoverServer::HandoverServer(int listener)
    : listener(listener), incoming(listener, QSocketNotifier::Read) {
    QObject::connect(&incoming, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    retry.setSingleShot(true);
    QObject::connect(&retry, &QTimer::timeout, this, [this] {
        incoming.setEnabled(true);
        acceptWaiting();
    });
}

HandoverServer::~HandoverServer() {
    for (Connection* connection : connections) delete connection;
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
        incoming.setEnabled(false);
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
