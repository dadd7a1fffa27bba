#pragma once

#include "app/handover_frame.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// One running application per user: the first start takes a lock and listens on a user-only socket
// beside it; a later start hands its working directory and arguments over and ends.
class SingleInstance : public QObject {
public:
    enum class Outcome { primary, handedOver, failed };

    // `folder` holds the lock and the socket; it must be private to the user.
    explicit SingleInstance(QString folder);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR, or else a folder of this user's own in the temporary folder, made 0700. None
    // when no such folder can be had safely.
    static std::optional<QString> defaultFolder();

    // Becomes the primary (and listens), or hands `handover` to the primary that holds the lock.
    // Failed when the primary cannot be reached, the arguments are too long for a frame, or the socket
    // cannot be listened on. Where no lock can be made at all the process runs alone, as a primary.
    Outcome claim(const Handover& handover);

    // Called on the primary, from the event loop, for each well-formed handover of this user.
    std::function<void(const Handover&)> onHandover;

    QString socketPath() const;

private:
    bool listen();
    void accept();
    bool handOver(const Handover& handover) const;

    QString folder;
    QLockFile lock;
    std::unique_ptr<QLocalServer> server;
};

}  // namespace quorvel
