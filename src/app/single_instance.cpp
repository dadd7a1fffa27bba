#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// How often a later start looks again for a primary that holds the lock but does not listen yet. It
// listens right after taking the lock, before its toolkit starts, so the wait is short.
constexpr auto lookAgainAfter = std::chrono::milliseconds(5);

enum class Owner { nobody, us, someoneElse };

// Another user's lock or socket is never trusted, wherever it lies; nor a file of ours of another type.
Owner ownerOf(const std::string& path, mode_t type) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return Owner::nobody;
    return (info.st_mode & S_IFMT) == type && info.st_uid == geteuid() ? Owner::us : Owner::someoneElse;
}

std::string notOursProblem(const std::string& path) { return path + " is not this user's; nothing was handed to it"; }

std::optional<sockaddr_un> addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Whether `descriptor` became ready for `events` before `deadline`.
bool readyBefore(int descriptor, short events, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) return false;
        pollfd watched{descriptor, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int descriptor, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EAGAIN) {
            if (!readyBefore(descriptor, POLLOUT, deadline)) return false;
        } else if (sent < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The primary hangs up once it has read the frame; one still busy with earlier work reads it later, so
// waiting ends with the patience whatever happened.
void awaitHangUp(int descriptor, Clock::time_point deadline) {
    char byte;
    while (readyBefore(descriptor, POLLIN, deadline)) {
        const ssize_t count = ::read(descriptor, &byte, 1);
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
}

}  // namespace

bool peerIsThisUser(int descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

SingleInstance::SingleInstance(std::string folder) : folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (listening >= 0) {
        ::close(listening);
        ::unlink(socketPath().c_str());
    }
    if (lock >= 0) ::close(lock);
}

SingleInstance::Outcome SingleInstance::claim(const Handover& handover) {
    const std::optional<std::string> frame = encodeHandover(handover);
    const Clock::time_point deadline = Clock::now() + patience;
    while (true) {
        // Most starts find a primary that answers, and end here having taken nothing.
        switch (deliver(frame)) {
        case Delivery::delivered:
            return Outcome::handedOver;
        case Delivery::refused:
            return Outcome::failed;
        case Delivery::nobodyListens:
            break;
        }
        switch (takeLock()) {
        case Lock::taken:
            return listen() ? Outcome::primary : Outcome::failed;
        case Lock::unavailable:
            // The lock cannot be made here at all: nobody holds it, so run on without handovers.
            return Outcome::primary;
        case Lock::notOurs:
            return Outcome::failed;
        case Lock::heldByAnother:
            // A primary still on its way to listening, unless what is in its place is somebody else's.
            if (ownerOf(socketPath(), S_IFSOCK) == Owner::someoneElse) {
                problem = notOursProblem(socketPath());
                return Outcome::failed;
            }
            break;
        }
        if (Clock::now() > deadline) {
            problem = "the running Quorvel could not be reached";
            return Outcome::failed;
        }
        std::this_thread::sleep_for(lookAgainAfter);
    }
}

SingleInstance::Delivery SingleInstance::deliver(const std::optional<std::string>& frame) {
    // Whether a socket of somebody else's is in the way, the lock decides.
    const std::optional<sockaddr_un> address = addressOf(socketPath());
    if (!address || ownerOf(socketPath(), S_IFSOCK) != Owner::us) return Delivery::nobodyListens;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connection < 0) return Delivery::nobodyListens;
    const Delivery delivery = deliverOver(connection, *address, frame);
    ::close(connection);
    return delivery;
}

SingleInstance::Delivery SingleInstance::deliverOver(int connection, const sockaddr_un& address,
                                                     const std::optional<std::string>& frame) {
    // Refused: a killed primary left its socket. Would block: the primary's queue is full.
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return Delivery::nobodyListens;
    }
    if (!peerIsThisUser(connection)) {
        problem = socketPath() + " is served by another user; nothing was handed to it";
        return Delivery::refused;
    }
    if (!frame) {
        problem = "the arguments are too long to hand to the running Quorvel (more than " +
                  std::to_string(maxHandoverPayload >> 20) + " MiB)";
        return Delivery::refused;
    }
    if (!sendAll(connection, *frame, Clock::now() + patience)) {
        problem = "the running Quorvel could not be reached";
        return Delivery::refused;
    }
    awaitHangUp(connection, Clock::now() + patience);
    return Delivery::delivered;
}

SingleInstance::Lock SingleInstance::takeLock() {
    if (lock < 0) {
        // Never unlinked: the kernel lets go of the lock when its holder ends, however it ends.
        lock = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0 && ownerOf(lockPath(), S_IFREG) != Owner::someoneElse) return Lock::unavailable;
        struct stat info {};
        if (lock < 0 || fstat(lock, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
            problem = notOursProblem(lockPath());
            return Lock::notOurs;
        }
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
    return errno == EWOULDBLOCK ? Lock::heldByAnother : Lock::unavailable;
}

bool SingleInstance::listen() {
    const std::string path = socketPath();
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) {
        problem = "cannot listen on " + path + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    // Holding the lock, nobody else listens: a socket left here belongs to a primary that was killed.
    ::unlink(path.c_str());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Nobody can connect before listen(), so the mode is set in time.
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        problem = "cannot listen on " + path + ": " + std::strerror(errno);
        if (descriptor >= 0) ::close(descriptor);
        return false;
    }
    listening = descriptor;
    return true;
}

}  // namespace quorvel
