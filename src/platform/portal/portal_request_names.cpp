/*
 * Makes handle tokens from one process-wide counter and predicts the request path the portal gives
 * each token.
 */
#include "platform/portal/portal_request_names.h"

#include <atomic>

namespace quorvel::PortalNames {

QString newHandleToken() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("quorvel_%1").arg(++counter);
}

QString requestPathFor(const QDBusConnection& bus, const QString& token) {
    // A unique name ":1.42" becomes "1_42", so token three's path ends in /request/1_42/quorvel_3.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return desktopPath + QStringLiteral("/request/%1/%2").arg(sender, token);
}

}  // namespace quorvel::PortalNames
