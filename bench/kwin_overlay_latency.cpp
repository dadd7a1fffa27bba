// Request → overlay latency on KDE Plasma's compositor as a person sees it, and how long the command that
// asked runs, as wayland_overlay_latency measures it on wlroots compositors: KWin has no screencopy, so
// the pixel is read through KWin's screenshot interface (org.kde.KWin.ScreenShot2), which renders the
// scene as it stands when asked. KWin answers only programs whose desktop entry starts this executable and
// lists that interface. The probe shows the light picture itself, a white full-screen window, since KWin
// without Plasma's desktop shows black. Prints the same line of JSON.
//
//   kwin_overlay_latency --runs N (--cancel "command" | --until-exit) -- trigger command [arguments…]
#include "pixel_latency_runs.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace {

using quorvel::latency::Clock;
using quorvel::latency::Run;

class WhiteWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white); }
};

class Probe : public quorvel::latency::PixelProbe {
public:
    explicit Probe(QPoint watched) : watched(watched) {}

    std::optional<int> brightness(Run* run) override {
        QCoreApplication::processEvents();
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
        call << watched.x() << watched.y() << 1u << 1u
             << QVariantMap{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
        ::close(ends[1]);
        const QDBusMessage reply = answer(QDBusConnection::sessionBus().asyncCall(call, 10000), run);
        call = QDBusMessage();
        std::optional<int> value;
        const auto results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        // One pixel of a 32-bit format (KWin's own is premultiplied ARGB): blue, green, red, alpha in memory.
        unsigned char pixel[4];
        if (reply.type() == QDBusMessage::ReplyMessage && results.value(QStringLiteral("stride")).toUInt() >= 4 &&
            readFully(ends[0], pixel, sizeof pixel)) {
            value = pixel[0] + pixel[1] + pixel[2];
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "kwin_overlay_latency: %s\n", qPrintable(reply.errorMessage()));
        }
        ::close(ends[0]);
        noteEnd(run, 0);
        return value;
    }

    bool waitUntil(const std::function<bool()>& done, Run* run) override {
        const Clock::time_point giveUpAt = Clock::now() + quorvel::latency::giveUpAfter;
        while (!done()) {
            if (Clock::now() > giveUpAt) return false;
            QCoreApplication::processEvents();
            noteEnd(run, 5);
        }
        return true;
    }

private:
    // KWin answers a screenshot only after the frames it renders meanwhile, its own screenshots of the
    // timed command's work among them: `run`'s end is noted as it comes while the answer is awaited, not
    // once it is there.
    static QDBusMessage answer(const QDBusPendingCall& pending, Run* run) {
        std::optional<QSocketNotifier> ended;
        if (run != nullptr && run->ended >= 0) {
            ended.emplace(run->ended, QSocketNotifier::Read);
            QObject::connect(&*ended, &QSocketNotifier::activated, [&ended, run] {
                ended->setEnabled(false);
                run->noteEnd();
            });
        }
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!watcher.isFinished()) loop.exec();
        return watcher.reply();
    }
    static bool readFully(int fd, unsigned char* into, size_t count) {
        size_t done = 0;
        while (done < count) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0) return false;
            const ssize_t got = ::read(fd, into + done, count - done);
            if (got <= 0) return false;
            done += size_t(got);
        }
        return true;
    }
    // Notes `run`'s end if it comes within `ms` milliseconds.
    static void noteEnd(Run* run, int ms) {
        if (run == nullptr || run->ended < 0) return;
        pollfd ended{run->ended, POLLIN, 0};
        if (::poll(&ended, 1, ms) > 0) run->noteEnd();
    }

    QPoint watched;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = quorvel::latency::parseOptions(argc, argv, true);
    if (!options) {
        std::fprintf(stderr, "usage: kwin_overlay_latency --runs N (--cancel \"command\" | --until-exit) -- "
                             "trigger command [arguments…]\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    WhiteWindow window;
    window.showFullScreen();
    // The middle of the output, in KWin's logical coordinates.
    Probe probe(QGuiApplication::primaryScreen()->geometry().center());
    return quorvel::latency::measureRuns("kwin_overlay_latency", probe, *options);
}
