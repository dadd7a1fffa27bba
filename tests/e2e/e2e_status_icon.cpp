// The status item's icon as a desktop's tray host reads it: IconName and IconPixmap of the item at
// BUS_NAME PATH, over the StatusNotifierItem D-Bus interface of the session bus, and whether what a host
// draws of them is seen on dark and on light panels. Prints the icon name, then each reason the icon
// would not be seen; exits 0 when it is seen both ways, 1 when not, 2 when the item cannot be read.
//
//   e2e_status_icon BUS_NAME PATH
#include "support/status_icon_visibility.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdio>

namespace {

QVariant itemProperty(const QString& service, const QString& path, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "e2e_status_icon: reading %s: %s\n", qPrintable(name), qPrintable(reply.errorMessage()));
        return {};
    }
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

}  // namespace

int main(int argc, char* argv[]) {
    // The icon is only drawn into pictures, never shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_status_icon BUS_NAME PATH\n");
        return 2;
    }
    const QString service = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QVariant name = itemProperty(service, path, QStringLiteral("IconName"));
    const QVariant pixmap = itemProperty(service, path, QStringLiteral("IconPixmap"));
    if (!name.isValid() || !pixmap.isValid()) {
        return 2;
    }
    std::printf("IconName %s\n", qPrintable(name.toString()));
    const QStringList unseen = quorvel::testing_support::iconNameUnseen(name.toString()) +
                               quorvel::testing_support::iconPixmapUnseen(pixmap.value<QDBusArgument>());
    for (const QString& reason : unseen) {
        std::printf("unseen: %s\n", qPrintable(reason));
    }
    return unseen.isEmpty() ? 0 : 1;
}
