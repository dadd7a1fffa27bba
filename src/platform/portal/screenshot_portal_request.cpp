#include "platform/portal/screenshot_portal_request.h"

#include "platform/portal/portal_request_names.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>

#include <utility>

namespace quorvel {
namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

}  // namespace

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

ScreenshotPortalRequest::ScreenshotPortalRequest(QDBusConnection bus, std::chrono::milliseconds giveUpAfter,
                                                 PortalScreenshotMode mode, Done done)
    : bus(std::move(bus)), done(std::move(done)) {
    if (!this->bus.isConnected()) {
        finish({});
        return;
    }
    const QString token = PortalNames::newHandleToken();
    if (!listen(PortalNames::requestPathFor(this->bus, token))) {
        finish({});
        return;
    }
    // A portal that goes away mid-request never answers.
    vanished.setConnection(this->bus);
    vanished.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    vanished.addWatchedService(PortalNames::service);
    connect(&vanished, &QDBusServiceWatcher::serviceUnregistered, this, [this] { finish({}); });
    // The desktop may ask the user first; past this the request counts as refused.
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, this, [this] { finish({ScreenshotPortalAnswer::Status::refused, {}}); });
    patience.start(giveUpAfter);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service, PortalNames::desktopPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), mode == PortalScreenshotMode::userChooses},
                                     {QStringLiteral("modal"), false}};
    auto* pending = new QDBusPendingCallWatcher(this->bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        callAnswered(pending->reply());
        pending->deleteLater();
    });
}

ScreenshotPortalRequest::~ScreenshotPortalRequest() { stopListening(); }

bool ScreenshotPortalRequest::listen(const QString& path) {
    requestPath = path;
    return bus.connect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), this,
                       SLOT(receive(uint, QVariantMap)));
}

void ScreenshotPortalRequest::stopListening() {
    if (!requestPath.isEmpty()) {
        bus.disconnect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), this,
                       SLOT(receive(uint, QVariantMap)));
        requestPath.clear();
    }
}

void ScreenshotPortalRequest::callAnswered(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        finish({});
        return;
    }
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // Portals older than handle tokens choose the path themselves.
    if (done && !handle.isEmpty() && handle != requestPath) {
        stopListening();
        listen(handle);
    }
}

void ScreenshotPortalRequest::receive(uint code, const QVariantMap& values) {
    const QString uri = values.value(QStringLiteral("uri")).toString();
    if (code == 0 && !uri.isEmpty()) {
        finish({ScreenshotPortalAnswer::Status::taken, uri});
    } else {
        finish({ScreenshotPortalAnswer::Status::refused, {}});
    }
}

void ScreenshotPortalRequest::finish(ScreenshotPortalAnswer answer) {
    if (!done) {
        return;
    }
    stopListening();
    patience.stop();
    disconnect(&vanished, nullptr, this, nullptr);
    // From the event loop, never from inside D-Bus's delivery or the constructor, so that `done` may
    // open menus and dialogs.
    QMetaObject::invokeMethod(
        this, [answered = std::exchange(done, nullptr), answer = std::move(answer)] { answered(answer); },
        Qt::QueuedConnection);
}

ScreenshotPortalAnswer requestPortalScreenshot(QDBusConnection bus, std::chrono::milliseconds giveUpAfter) {
    QEventLoop loop;
    ScreenshotPortalAnswer answer;
    const ScreenshotPortalRequest request(std::move(bus), giveUpAfter, PortalScreenshotMode::everyScreen,
                                          [&](const ScreenshotPortalAnswer& given) {
                                              answer = given;
                                              loop.quit();
                                          });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

}  // namespace quorvel

