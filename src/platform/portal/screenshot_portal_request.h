#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>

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

// Asks org.freedesktop.portal.Screenshot for one picture and waits for the answer in a local event
// loop. The request's object path is ours to predict (a handle token of our own), so its Response is
// subscribed to before the call and cannot be missed.
ScreenshotPortalAnswer requestPortalScreenshot(QDBusConnection bus, std::chrono::milliseconds giveUpAfter,
                                               PortalScreenshotMode mode = PortalScreenshotMode::everyScreen);

// Whether the session bus has a portal that can take screenshots, without starting one.
bool screenshotPortalRunning(QDBusConnection bus);

}  // namespace quorvel
