#pragma once

#include <QDBusConnection>
#include <QString>

// What every call to xdg-desktop-portal names: the service, its object, and the Request object a
// call's answer comes through.
namespace quorvel::PortalNames {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A handle token of our own; tokens become object path elements, so letters, digits and underscores.
QString newHandleToken();

// Where the portal will put the request for `token`: the sender's unique name without its colon,
// dots as underscores, then the token.
QString requestPathFor(const QDBusConnection& bus, const QString& token);

}  // namespace quorvel::PortalNames
