/*
 * Takes screenshots through KWin's screenshot service on the session bus, and passes everything
 * else to a fallback backend. A capture opens a pipe, hands its write end to KWin's CaptureScreen
 * call, and drops our own copy of that end. It then waits for the reply, reads the pixel layout
 * from the reply's results, reads exactly that many bytes from the read end, and wraps them in a
 * QImage. The `refused` flag is shared by every method: once an error sets it, screens, content,
 * screenshots and refusals all come from the fallback.
 */
#include "platform/kwin/kwin_capture_backend.h"

#include "platform/kwin/kwin_raw_picture.h"
#include "platform/own_windows_hidden.h"
#include "platform/platform_logging.h"
#include "platform/screen_numbers.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quorvel {
namespace {

const QString service = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString path = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString interface = QStringLiteral("org.kde.KWin.ScreenShot2");
// KWin answers within a frame or two; past this it is stuck.
constexpr int patienceMs = 10000;

// Both ends of a pipe, closed when it goes.
struct Pipe {
    // Both ends stay -1 when pipe2 fails, which is what captureOutput checks through readEnd.
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int ends[2];
        // O_CLOEXEC keeps the ends from leaking into any process this one later executes.
        if (pipe2(ends, O_CLOEXEC) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        closeWriteEnd();
        if (readEnd >= 0) {
            close(readEnd);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // Resetting to -1 lets the destructor call this again without closing a descriptor twice.
    void closeWriteEnd() {
        if (writeEnd >= 0) {
            close(writeEnd);
            writeEnd = -1;
        }
    }
};

// Reads exactly `count` bytes from `fd`, which KWin writes from a thread of its own after it has answered.
std::optional<QByteArray> readAll(int fd, qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype done = 0;
    // One deadline covers the whole read rather than each poll, so a slow trickle of bytes still
    // gives up after patienceMs in all.
    const QDeadlineTimer deadline(patienceMs);
    while (done < count) {
        pollfd ready{fd, POLLIN, 0};
        // Once the deadline has passed the remaining time is 0, so poll returns 0 at once and the
        // timeout branch below ends the read.
        const int polled = poll(&ready, 1, int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            qCWarning(lcPlatform, "KWin sent %lld of %lld bytes of its screenshot in time", qlonglong(done),
                      qlonglong(count));
            return std::nullopt;
        }
        // A pipe read may return fewer bytes than asked for, so the loop keeps going until `done`
        // reaches `count`.
        const ssize_t got = read(fd, bytes.data() + done, size_t(count - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means every write end is closed. This is why captureOutput closes ours:
        // KWin finishing early then shows up here at once, not as a timeout.
        if (got <= 0) {
            qCWarning(lcPlatform, "KWin's screenshot ended after %lld of %lld bytes", qlonglong(done), qlonglong(count));
            return std::nullopt;
        }
        done += got;
    }
    return bytes;
}

}  // namespace

KwinCaptureBackend::KwinCaptureBackend(QDBusConnection bus, std::unique_ptr<CaptureBackend> fallback)
    : bus(std::move(bus)), fallback(std::move(fallback)) {}

// File-descriptor passing is required because the capture hands KWin the pipe's write end over the
// bus.
bool KwinCaptureBackend::offered(const QDBusConnection& bus) {
    const QDBusConnectionInterface* busInterface = bus.interface();
    return busInterface != nullptr && busInterface->isServiceRegistered(service).value() &&
           bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing);
}

std::optional<ShareableContent> KwinCaptureBackend::shareableContent() {
    if (refused) {
        return fallback->shareableContent();
    }
    ShareableContent content;
    // Screens without a QScreen are left out, so their numbers leave gaps rather than shifting the
    // rest.
    for (const ScreenDescription& screen : ScreenNumbers::describeScreens()) {
        if (screen.screen != nullptr) {
            content.displays.push_back({screen.number, screen.frame.width, screen.frame.height});
        }
    }
    return content;
}

// Looks the display up by its number, then captures the matching output by its Qt screen name.
std::optional<QImage> KwinCaptureBackend::screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) {
    if (!refused) {
        const std::vector<ScreenDescription> screens = ScreenNumbers::describeScreens();
        const auto screen = std::ranges::find(screens, display.displayID, &ScreenDescription::number);
        if (screen == screens.end() || screen->screen == nullptr) {
            qCDebug(lcPlatform, "display %u: no such screen", display.displayID);
            return std::nullopt;
        }
        std::optional<QImage> picture = captureOutput(screen->screen->name(), request.hidesOwnWindows);
        // captureOutput may have set `refused` just now. In that case this same request is retried
        // through the fallback instead of failing.
        if (!refused) {
            return picture;
        }
        // The portal's pictures come from its own look at the whole desktop, taken first.
        if (!fallback->shareableContent()) {
            return std::nullopt;
        }
    }
    // Reached when KWin refused earlier or during this call.
    return fallback->screenshot(display, request);
}

std::optional<QImage> KwinCaptureBackend::captureOutput(const QString& name, bool hideOwnWindows) {
    Pipe pipe;
    if (pipe.readEnd < 0) {
        qCWarning(lcPlatform, "no pipe for KWin's screenshot: %s", strerror(errno));
        return std::nullopt;
    }
    QDBusMessage reply;
    {
        // The windows come back when this block ends, after KWin has answered but before its
        // pixels are read from the pipe.
        std::optional<OwnWindowsHidden> hidden;
        if (hideOwnWindows) {
            hidden.emplace();
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CaptureScreen"));
        const QVariantMap options{{QStringLiteral("native-resolution"), true},
                                  {QStringLiteral("include-cursor"), false},
                                  {QStringLiteral("hide-caller-windows"), hideOwnWindows}};
        call << name << options << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.writeEnd));
        // The message keeps a copy of the write end of its own, gone with it at the end of this block.
        pipe.closeWriteEnd();
        // Blocks for up to patienceMs; a timeout arrives as an ErrorMessage reply and is handled
        // below.
        reply = bus.call(call, QDBus::Block, patienceMs);
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Only these error names stop using KWin for the rest of the session; any other error
        // fails this one capture.
        if (KwinRawPicture::meansNotForUs(reply.errorName())) {
            qCInfo(lcPlatform, "KWin does not let us take screenshots (%s: %s); the Screenshot portal takes them",
                   qUtf8Printable(reply.errorName()), qUtf8Printable(reply.errorMessage()));
            refused = true;
        } else {
            qCWarning(lcPlatform, "KWin did not capture %s: %s", qUtf8Printable(name), qUtf8Printable(reply.errorMessage()));
        }
        return std::nullopt;
    }
    // The first reply argument is the results map that describes the pixels.
    const auto results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const std::optional<KwinRawPicture::Layout> layout = KwinRawPicture::layoutFrom(results);
    if (!layout) {
        qCWarning(lcPlatform, "KWin's screenshot of %s comes in a form we do not read", qUtf8Printable(name));
        return std::nullopt;
    }
    // Reads stride × height bytes, e.g. 7680 × 1080 = 8,294,400 for a 1920-pixel-wide 32-bit
    // output.
    std::optional<QByteArray> bytes = readAll(pipe.readEnd, layout->byteCount());
    if (!bytes) {
        return std::nullopt;
    }
    return KwinRawPicture::pictureOver(std::move(*bytes), *layout);
}

std::vector<ScreenDescription> KwinCaptureBackend::screens() {
    return refused ? fallback->screens() : ScreenNumbers::describeScreens();
}

void KwinCaptureBackend::releaseSpareMemory() { fallback->releaseSpareMemory(); }

// While KWin still serves us, a failure is reported as no screen access; after a refusal, the
// portal's own reason is passed on.
CaptureRefusal KwinCaptureBackend::lastRefusal() const {
    return refused ? fallback->lastRefusal() : CaptureRefusal::noScreenAccess;
}

}  // namespace quorvel
