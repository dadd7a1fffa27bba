/*
 * Tests KwinCaptureBackend against a fake of KWin's ScreenShot2 D-Bus interface, with a
 * CountingBackend as the fallback it hands captures to. The fake is registered under KWin's object
 * path and service name on a second session-bus connection and lives in a thread of its own, so it
 * can answer while the test thread is blocked in the backend's call. SetUp fills a 7 by 5 picture,
 * moves the fake to its thread, registers it, then builds the backend over the ordinary session
 * bus. TearDown unregisters, disconnects the second connection, and stops the thread. The tests
 * cover a whole picture, a cut-short one, and which refusals move later captures to the fallback.
 */
#include "platform/kwin/kwin_capture_backend.h"
#include "../support/skip_or_fail_on_ci.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <unistd.h>

namespace quorvel {

// KWin's screenshot interface on the test's own bus, in a thread of its own as KWin is a process of its
// own: it answers each capture with a refusal, or with the results and then the picture's bytes in the
// pipe, all of them or only the first `bytesWritten`.
class FakeKwinScreenshots : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.ScreenShot2")
public:
    // What the fake sends: the picture, or the D-Bus error name in error when that is not empty.
    QImage picture;
    QString error;
    // -1 writes the whole picture; anything else writes only that many bytes.
    qsizetype bytesWritten = -1;
    // Atomic because the slot runs in the fake's thread while the test thread reads and resets it.
    std::atomic<int> captures = 0;
    QString lastScreen;
    QVariantMap lastOptions;

public slots:
    // Exported through ExportAllSlots, so it is called by name over D-Bus with the screen name,
    // the options and the write end of the pipe.
    QVariantMap CaptureScreen(const QString& name, const QVariantMap& options, const QDBusUnixFileDescriptor& pipe) {
        ++captures;
        lastScreen = name;
        lastOptions = options;
        if (!error.isEmpty()) {
            // After sendErrorReply the caller receives the error, and the returned empty map is
            // not sent.
            sendErrorReply(error, QStringLiteral("refused by the test"));
            return {};
        }
        const qsizetype count = bytesWritten < 0 ? picture.sizeInBytes() : bytesWritten;
        // Small enough for the pipe's buffer: written before the answer, read after it.
        EXPECT_EQ(write(pipe.fileDescriptor(), picture.constBits(), size_t(count)), ssize_t(count));
        // The results describe the bytes already in the pipe: size, row stride, and the format as
        // a QImage::Format number.
        return {{QStringLiteral("type"), QStringLiteral("raw")},
                {QStringLiteral("width"), uint(picture.width())},
                {QStringLiteral("height"), uint(picture.height())},
                {QStringLiteral("stride"), uint(picture.bytesPerLine())},
                {QStringLiteral("format"), uint(picture.format())}};
    }
};

namespace {

// The portal in the backend's place, counting what it is asked.
class CountingBackend : public CaptureBackend {
public:
    int contentAsked = 0;
    int screenshotsAsked = 0;
    // Counts every call and answers with empty content, so the counts show whether the backend
    // reached the fallback.
    std::optional<ShareableContent> shareableContent() override {
        ++contentAsked;
        return ShareableContent{};
    }
    std::optional<QImage> screenshot(const ShareableDisplay&, const ScreenshotRequest&) override {
        ++screenshotsAsked;
        // A 3 by 2 magenta picture, which can never equal the fake's 7 by 5 one.
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        return picture;
    }
    std::vector<ScreenDescription> screens() override { return {}; }
    // Always portalRefused, so a different lastRefusal from the backend shows it did not come from
    // the fallback.
    CaptureRefusal lastRefusal() const override { return CaptureRefusal::portalRefused; }
};

class KwinCaptureBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("no D-Bus session bus");
        }
        kwin.picture = QImage(7, 5, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Each pixel is opaque and distinct, e.g. (6, 4) is (180, 160, 200), so
                // premultiplying leaves it unchanged and any misplaced byte shows.
                kwin.picture.setPixel(x, y, qRgb(x * 30, y * 40, 200));
            }
        }
        // Moved before the thread starts, so the fake's slots run in kwinThread from the first
        // call.
        kwin.moveToThread(&kwinThread);
        kwinThread.start();
        kwinBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake kwin"));
        ASSERT_TRUE(kwinBus.registerObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &kwin, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(kwinBus.registerService(QStringLiteral("org.kde.KWin.ScreenShot2")));
        auto counting = std::make_unique<CountingBackend>();
        portal = counting.get();
        // The backend owns the fallback; portal keeps only a pointer to it for counting.
        backend = std::make_unique<KwinCaptureBackend>(QDBusConnection::sessionBus(), std::move(counting));
    }
    void TearDown() override {
        kwinBus.unregisterService(QStringLiteral("org.kde.KWin.ScreenShot2"));
        kwinBus.unregisterObject(QStringLiteral("/org/kde/KWin/ScreenShot2"));
        // The connection is closed before the thread is stopped, so no call reaches the fake while
        // its thread is ending.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake kwin"));
        kwinThread.quit();
        kwinThread.wait();
    }
    // The first screen, as the capture controller names it.
    static ShareableDisplay firstDisplay(CaptureBackend& backend) {
        const std::optional<ShareableContent> content = backend.shareableContent();
        // Empty content gives a default display, which the first test rejects by checking its
        // displayID.
        return content && !content->displays.empty() ? content->displays.front() : ShareableDisplay{};
    }

    FakeKwinScreenshots kwin;
    QThread kwinThread;
    // Starts as an unconnected connection with an empty name and is replaced in SetUp.
    QDBusConnection kwinBus{QString()};
    CountingBackend* portal = nullptr;
    std::unique_ptr<KwinCaptureBackend> backend;
};

TEST_F(KwinCaptureBackendTest, KWinsPictureOfTheScreenComesThroughThePipeWithoutThePointer) {
    // Offered because the fake owns KWin's service name on the bus.
    ASSERT_TRUE(KwinCaptureBackend::offered(QDBusConnection::sessionBus()));
    const ShareableDisplay display = firstDisplay(*backend);
    ASSERT_NE(display.displayID, 0u);
    const std::optional<QImage> picture = backend->screenshot(display, {});
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, kwin.picture);
    // The display is sent to KWin by its Qt screen name.
    EXPECT_EQ(kwin.lastScreen, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(kwin.lastOptions.value(QStringLiteral("include-cursor")), QVariant(false));
    EXPECT_EQ(kwin.lastOptions.value(QStringLiteral("native-resolution")), QVariant(true));
    // KWin answered, so the fallback was never asked, not even for content.
    EXPECT_EQ(portal->contentAsked + portal->screenshotsAsked, 0);
}

TEST_F(KwinCaptureBackendTest, APictureCutShortIsNoPictureAndNoHang) {
    // Half the bytes: the backend must give no picture instead of an incomplete one or a wait that
    // never ends.
    kwin.bytesWritten = kwin.picture.sizeInBytes() / 2;
    EXPECT_FALSE(backend->screenshot(firstDisplay(*backend), {}));
}

TEST_F(KwinCaptureBackendTest, OnlyARefusalOfUsHandsEveryLaterCaptureToThePortal) {
    struct Case {
        const char* error;
        bool toPortal;
    };
    const Case cases[] = {
        {"org.kde.KWin.ScreenShot2.Error.NoAuthorized", true},
        {"org.kde.KWin.ScreenShot2.Error.InvalidScreen", false},
    };
    for (const Case& c : cases) {
        // A new backend for each case, so a refusal in one case cannot carry over to the next.
        auto counting = std::make_unique<CountingBackend>();
        CountingBackend* fallback = counting.get();
        KwinCaptureBackend tried(QDBusConnection::sessionBus(), std::move(counting));
        kwin.error = QString::fromLatin1(c.error);
        kwin.captures = 0;
        // Each capture asks what there is to capture first, as the controller does.
        const std::optional<QImage> first = tried.screenshot(firstDisplay(tried), {});
        const std::optional<QImage> second = tried.screenshot(firstDisplay(tried), {});
        // The portal takes its look at the whole desktop before it hands out a screen's part, the first
        // time right after KWin's refusal.
        EXPECT_EQ(fallback->contentAsked, c.toPortal ? 2 : 0) << c.error;
        EXPECT_EQ(fallback->screenshotsAsked, c.toPortal ? 2 : 0) << c.error;
        // After NoAuthorized KWin is asked once, then both captures go to the fallback.
        // InvalidScreen is asked of KWin both times and leaves both captures empty with
        // noScreenAccess.
        EXPECT_EQ(kwin.captures, c.toPortal ? 1 : 2) << c.error;
        EXPECT_EQ(first.has_value(), c.toPortal) << c.error;
        EXPECT_EQ(second.has_value(), c.toPortal) << c.error;
        EXPECT_EQ(tried.lastRefusal(), c.toPortal ? CaptureRefusal::portalRefused : CaptureRefusal::noScreenAccess)
            << c.error;
    }
}

}  // namespace
}  // namespace quorvel

#include "kwin_capture_backend_test.moc"
