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

// Asks org.freedesktop.portal.Screenshot for one picture of every screen without asking the user each
// time, and waits for the answer in a local event loop. The request's object path is ours to predict
// (a handle token of our own), so its Response is subscribed to before the call and cannot be missed.
ScreenshotPortalAnswer requestPortalScreenshot(QDBusConnection bus, std::chrono::milliseconds giveUpAfter);

// Whether the session bus has a portal that can take screenshots, without starting one.
bool screenshotPortalRunning(QDBusConnection bus);

}  // namespace quorvel
