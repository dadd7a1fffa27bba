#include "platform/portal/screenshot_portal_request.h"

#include "platform/portal/portal_request_names.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>


namespace quorvel {
namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

}  // namespace

// Receives the Request's Response signal; QtDBus delivers signals only to slots.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    explicit PortalResponse(QEventLoop& loop) : loop(loop) {}

    bool answered = false;
    uint response = 2;
    QVariantMap results;

public slots:
    void receive(uint code, const QVariantMap& values) {
        answered = true;
        response = code;
        results = values;
        loop.quit();
    }

private:
    QEventLoop& loop;
};

bool screenshotPortalRunning(QDBusConnection bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(PortalNames::service);
    if (registered.isValid() && registered.value()) {
        return true;
    }
    // A portal that the bus starts on demand counts too.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(PortalNames::service);
}

ScreenshotPortalAnswer requestPortalScreenshot(QDBusConnection bus, std::chrono::milliseconds giveUpAfter,
                                               PortalScreenshotMode mode) {
    if (!bus.isConnected()) {
        return {};
    }
    QEventLoop loop;
    PortalResponse response(loop);
    const QString token = PortalNames::newHandleToken();
    QString requestPath = PortalNames::requestPathFor(bus, token);
    const auto subscribe = [&](const QString& path) {
        return bus.connect(PortalNames::service, path, PortalNames::requestInterface, QStringLiteral("Response"), &response,
                           SLOT(receive(uint, QVariantMap)));
    };
    if (!subscribe(requestPath)) {
        return {};
    }

    QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service, PortalNames::desktopPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), mode == PortalScreenshotMode::userChooses},
                                     {QStringLiteral("modal"), false}};
    bool unavailable = false;
    QDBusPendingCallWatcher pending(bus.asyncCall(call));
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, [&] {
        const QDBusMessage reply = pending.reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            unavailable = true;
            loop.quit();
            return;
        }
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        // Portals older than handle tokens choose the path themselves.
        if (!handle.isEmpty() && handle != requestPath) {
            bus.disconnect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), &response,
                           SLOT(receive(uint, QVariantMap)));
            requestPath = handle;
            subscribe(requestPath);
        }
    });
    // A portal that goes away mid-request never answers.
    QDBusServiceWatcher vanished(PortalNames::service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&vanished, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        unavailable = true;
        loop.quit();
    });
    // The desktop may ask the user first; past this the request counts as refused.
    QTimer::singleShot(giveUpAfter, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    bus.disconnect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), &response,
                   SLOT(receive(uint, QVariantMap)));

    if (response.answered) {
        const QString uri = response.results.value(QStringLiteral("uri")).toString();
        if (response.response == 0 && !uri.isEmpty()) {
            return {ScreenshotPortalAnswer::Status::taken, uri};
        }
        return {ScreenshotPortalAnswer::Status::refused, {}};
    }
    return {unavailable ? ScreenshotPortalAnswer::Status::unavailable : ScreenshotPortalAnswer::Status::refused, {}};
}

}  // namespace quorvel

#include "screenshot_portal_request.moc"
