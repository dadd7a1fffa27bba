#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace quorvel {

// One answer of the desktop's Screenshot portal.
struct ScreenshotPortalAnswer {
    enum class Status { taken, refused, unavailable };
    Status status = Status::unavailable;
    // The file the portal wrote, when taken.
    QString uri;
};

// What the portal is asked for: a picture of every screen without asking the user each time, or the
// desktop's own dialog, in which the user chooses what to take (on GNOME and KDE Plasma, a window too).
enum class PortalScreenshotMode { everyScreen, userChooses };

// One request to org.freedesktop.portal.Screenshot, answered without holding up the caller. The
// request's object path is ours to predict (a handle token of our own), so its Response is subscribed
// to before the call and cannot be missed. Past `giveUpAfter` without an answer it counts as refused.
class ScreenshotPortalRequest : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const ScreenshotPortalAnswer& answer)>;
    // Sends the request. `done` is called once, from the event loop, never before the constructor has
    // returned; it may let go of the request with deleteLater, not delete it. Destroying the request
    // first forgets it: `done` is not called.
    ScreenshotPortalRequest(QDBusConnection bus, std::chrono::milliseconds giveUpAfter, PortalScreenshotMode mode,
                            Done done);
    ~ScreenshotPortalRequest() override;

private slots:
    // QtDBus delivers signals only to slots.
    void receive(uint code, const QVariantMap& values);

private:
    bool listen(const QString& path);
    void stopListening();
    void callAnswered(const QDBusMessage& reply);
    void finish(ScreenshotPortalAnswer answer);

    QDBusConnection bus;
    Done done;
    QString requestPath;
    QDBusServiceWatcher vanished;
    QTimer patience;
};

// The same for a picture of every screen, waiting for the answer in a local event loop that leaves
// user input for later: the portal answers that within a second unless it asks the user first.
ScreenshotPortalAnswer requestPortalScreenshot(QDBusConnection bus, std::chrono::milliseconds giveUpAfter);

// Whether the session bus has a portal that can take screenshots, without starting one.
bool screenshotPortalRunning(QDBusConnection bus);

}  // namespace quorvel
