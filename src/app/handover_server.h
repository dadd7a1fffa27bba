#pragma once

#include "app/handover_frame.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace quorvel {

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(int descriptor);

// The primary's side of the hand-over socket. It keeps listening whatever its callers do: a connection
// that has not sent its whole frame in time is closed, the oldest waiting connection makes room for a
// new one, and running out of descriptors only delays accepting, never ends it.
class HandoverServer : public QObject {
public:
    static constexpr int frameTimeoutMs = 5000;
    static constexpr std::size_t maxConnections = 16;

    HandoverServer();
    ~HandoverServer() override;

    // Listens on `path`, replacing whatever is there; the socket is for this user only. The socket file
    // is removed again when the server ends. False with `errno` set when it cannot listen.
    bool listen(const QString& path);

    // Called from the event loop for each well-formed handover of this user.
    std::function<void(const Handover&)> onHandover;

private:
    class Connection;

    void acceptWaiting();
    void admit(int descriptor);
    void readFrom(Connection* connection);
    void drop(Connection* connection);

    QString path;
    int listener = -1;
    std::unique_ptr<QSocketNotifier> incoming;
    // Accepting again after running out of descriptors.
    QTimer retry;
    // Oldest first.
    std::deque<Connection*> connections;
};

}  // namespace quorvel
