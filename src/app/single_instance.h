#pragma once

#include "app/handover_frame.h"
#include "app/handover_server.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

// One running application per user: the first start takes a lock and listens on a user-only socket
// beside it; a later start hands its working directory and arguments over and ends.
class SingleInstance : public QObject {
public:
    enum class Outcome { primary, handedOver, failed };

    // `folder` holds the lock and the socket; it must be private to the user (see chooseRuntimeFolder).
    explicit SingleInstance(QString folder);
    ~SingleInstance() override;

    // Becomes the primary (and listens), or hands `handover` to the primary that holds the lock. Failed
    // when the primary cannot be reached or is not this user's, the arguments are too long for a frame,
    // or the socket cannot be listened on; failure() then says which. Where no lock can be made at all
    // the process runs alone, as a primary.
    Outcome claim(const Handover& handover);
    QString failure() const { return problem; }

    // Called on the primary, from the event loop, for each well-formed handover of this user.
    std::function<void(const Handover&)> onHandover;

    QString socketPath() const;
    QString lockPath() const;

private:
    bool listen();
    bool handOver(const Handover& handover);
    bool ownedByUs(const QString& path, unsigned fileType);

    QString folder;
    QLockFile lock;
    std::unique_ptr<HandoverServer> server;
    QString problem;
};

}  // namespace quorvel
