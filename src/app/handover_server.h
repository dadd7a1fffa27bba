#pragma once

#include "app/handover_frame.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <functional>

namespace quorvel {

// The primary's side of the hand-over socket. It keeps listening whatever its callers do: a connection
// that has not sent its whole frame in time is closed, the oldest waiting connection makes room for a
// new one, and running out of descriptors only delays accepting, never ends it.
class HandoverServer : public QObject {
public:
    static constexpr int frameTimeoutMs = 5000;
    static constexpr std::size_t maxConnections = 16;

    // Serves `listener`, a listening socket for this user only that its owner keeps open for as long as
    // the server lives (SingleInstance::listener()).
    explicit HandoverServer(int listener);
    ~HandoverServer() override;

    // Called from the event loop for each well-formed handover of this user.
    std::function<void(const Handover&)> onHandover;

private:
    class Connection;

    void acceptWaiting();
    void admit(int descriptor);
    void readFrom(Connection* connection);
    void drop(Connection* connection);

    int listener;
    QSocketNotifier incoming;
    // Accepting again after running out of descriptors.
    QTimer retry;
    // Oldest first.
    std::deque<Connection*> connections;
};

}  // namespace quorvel
