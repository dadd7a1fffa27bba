#pragma once

#include "app/handover_frame.h"

#include <chrono>
#include <optional>
#include <string>

struct sockaddr_un;

namespace quorvel {

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(int descriptor);

// One running application per user: the first start takes a lock and listens on a user-only socket
// beside it; a later start hands its working directory and arguments over and ends. Plain system calls
// only, so that a start runs this before the toolkit opens a display connection: a later one is done
// without ever opening one.
class SingleInstance {
public:
    enum class Outcome { primary, handedOver, failed };

    // How long a later start waits for a primary that holds the lock but does not answer yet, and then
    // for it to take the arguments.
    static constexpr std::chrono::milliseconds patience{10000};

    // `folder` holds the lock and the socket; it must be private to the user (see chooseRuntimeFolder).
    explicit SingleInstance(std::string folder);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // A primary removes its socket, then lets the lock go.
    ~SingleInstance();

    // Hands `handover` to the primary that answers, or becomes the primary: takes the lock and listens.
    // Failed when the primary is not this user's or cannot be reached, the arguments are too long for a
    // frame, or the socket cannot be listened on; failure() then says which. Where no lock can be made
    // at all the process runs alone, as a primary without a socket.
    Outcome claim(const Handover& handover);
    const std::string& failure() const { return problem; }

    // The primary's listening socket, open for as long as this object lives; -1 when it runs alone.
    int listener() const { return listening; }

    std::string socketPath() const { return folder + "/quorvel.socket"; }
    std::string lockPath() const { return folder + "/quorvel.lock"; }

private:
    enum class Delivery { delivered, nobodyListens, refused };
    enum class Lock { taken, heldByAnother, unavailable, notOurs };

    Delivery deliver(const std::optional<std::string>& frame);
    Delivery deliverOver(int connection, const sockaddr_un& address, const std::optional<std::string>& frame);
    Lock takeLock();
    bool listen();

    std::string folder;
    int lock = -1;
    int listening = -1;
    std::string problem;
};

}  // namespace quorvel
