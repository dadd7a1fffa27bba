/*
 * Asks the desktop's Screenshot portal for a picture and reports its answer once. The constructor
 * subscribes to the Response signal at the predicted request path, watches for the portal leaving
 * the bus, starts a timeout and only then sends the call asynchronously; callAnswered moves the
 * subscription if the portal named another path. A Response, the timeout, the portal vanishing or
 * an early failure all end in finish, which tears these down and queues `done`.
 * requestPortalScreenshot waits for that answer in a local loop, and screenshotPortalRunning
 * checks the bus beforehand.
 */
#include "platform/portal/screenshot_portal_request.h"

#include "platform/portal/portal_logging.h"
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

// First a name already registered, then one the bus could activate; neither query starts the
// portal.
bool screenshotPortalRunning(QDBusConnection bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        qCWarning(lcPortal, "no session bus: %s", qUtf8Printable(bus.lastError().message()));
        return false;
    }
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(PortalNames::service);
    if (registered.isValid() && registered.value()) {
        return true;
    }
    // A portal that the bus starts on demand counts too.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (!activatable.isValid()) {
        qCWarning(lcPortal, "ListActivatableNames failed: %s", qUtf8Printable(activatable.error().message()));
        return false;
    }
    if (!activatable.value().contains(PortalNames::service)) {
        qCDebug(lcPortal, "%s neither runs nor can be started on the session bus", qUtf8Printable(PortalNames::service));
        return false;
    }
    return true;
}

ScreenshotPortalRequest::ScreenshotPortalRequest(QDBusConnection bus, std::chrono::milliseconds giveUpAfter,
                                                 PortalScreenshotMode mode, Done done)
    : bus(std::move(bus)), done(std::move(done)) {
    if (!this->bus.isConnected()) {
        qCWarning(lcPortal, "no session bus for a screenshot: %s", qUtf8Printable(this->bus.lastError().message()));
        // An empty answer has status unavailable; finish queues it, so `done` still runs only
        // after the constructor has returned.
        finish({});
        return;
    }
    const QString token = PortalNames::newHandleToken();
    // Subscribed before the call is sent, so a Response that comes right after the reply still
    // finds a listener.
    if (!listen(PortalNames::requestPathFor(this->bus, token))) {
        qCWarning(lcPortal, "cannot hear the screenshot's Response: %s", qUtf8Printable(this->bus.lastError().message()));
        finish({});
        return;
    }
    // A portal that goes away mid-request never answers.
    vanished.setConnection(this->bus);
    vanished.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    vanished.addWatchedService(PortalNames::service);
    connect(&vanished, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        qCWarning(lcPortal, "the portal left the bus before it answered the screenshot");
        finish({});
    });
    // The desktop may ask the user first; past this the request counts as refused.
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, this, [this] {
        qCWarning(lcPortal, "no screenshot from the portal within %d ms; counted as refused", patience.interval());
        // The timeout reports refused, unlike the unavailable answers for a missing bus, a failed
        // call or a vanished portal.
        finish({ScreenshotPortalAnswer::Status::refused, {}});
    });
    patience.start(giveUpAfter);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service, PortalNames::desktopPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    // The empty string is the parent window; interactive is true only in userChooses mode, and
    // modal is always false.
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), mode == PortalScreenshotMode::userChooses},
                                     {QStringLiteral("modal"), false}};
    // Parented to the request, so destroying the request also drops the watcher of a reply still
    // pending.
    auto* pending = new QDBusPendingCallWatcher(this->bus.asyncCall(call), this);
    // With the log's time stamps, this and the answer's message tell the portal's time from ours.
    qCDebug(lcPortal, "Screenshot asked for: %s", qUtf8Printable(requestPath));
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        callAnswered(pending->reply());
        pending->deleteLater();
    });
}

ScreenshotPortalRequest::~ScreenshotPortalRequest() { stopListening(); }

bool ScreenshotPortalRequest::listen(const QString& path) {
    // Remembered so that stopListening undoes exactly this subscription.
    requestPath = path;
    return bus.connect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), this,
                       SLOT(receive(uint, QVariantMap)));
}

void ScreenshotPortalRequest::stopListening() {
    // Empty means nothing to undo, so a second call, as from the destructor after finish, does
    // nothing.
    if (!requestPath.isEmpty()) {
        bus.disconnect(PortalNames::service, requestPath, PortalNames::requestInterface, QStringLiteral("Response"), this,
                       SLOT(receive(uint, QVariantMap)));
        requestPath.clear();
    }
}

void ScreenshotPortalRequest::callAnswered(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPortal, "Screenshot failed: %s: %s", qUtf8Printable(reply.errorName()), qUtf8Printable(reply.errorMessage()));
        finish({});
        return;
    }
    // The reply's first argument is the request's object path; a missing one gives an empty
    // string, which keeps the predicted path.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // Portals older than handle tokens choose the path themselves.
    if (done && !handle.isEmpty() && handle != requestPath) {
        // Only while unanswered: once finish has cleared `done`, the Response has already come and
        // moving the subscription would serve nothing.
        stopListening();
        listen(handle);
    }
}

void ScreenshotPortalRequest::receive(uint code, const QVariantMap& values) {
    qCDebug(lcPortal, "Screenshot answered: %s (response %u)", qUtf8Printable(requestPath), code);
    const QString uri = values.value(QStringLiteral("uri")).toString();
    // A success without a uri is reported as refused, the same as a cancel or any other end.
    if (code == 0 && !uri.isEmpty()) {
        finish({ScreenshotPortalAnswer::Status::taken, uri});
        return;
    }
    if (code == 0) {
        qCWarning(lcPortal, "Screenshot: the portal answered without a uri");
    } else {
        logPortalRefusal("Screenshot", code);
    }
    finish({ScreenshotPortalAnswer::Status::refused, {}});
}

void ScreenshotPortalRequest::finish(ScreenshotPortalAnswer answer) {
    // A cleared `done` means the request has already finished, so a late Response, timeout or
    // departure of the portal is ignored.
    if (!done) {
        return;
    }
    stopListening();
    patience.stop();
    // `done` is swapped for null before being queued with a copy of the answer; the queued call is
    // tied to this object, so destroying the request before it runs drops it.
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
    // The callback captures locals only, which is sound because the request, the loop and the
    // answer all live until this function returns.
    const ScreenshotPortalRequest request(std::move(bus), giveUpAfter, PortalScreenshotMode::everyScreen,
                                          [&](const ScreenshotPortalAnswer& given) {
                                              answer = given;
                                              loop.quit();
                                          });
    // Returns once `done` quits the loop; every path in the constructor either queues finish or
    // starts the timeout, which bounds the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

}  // namespace quorvel

