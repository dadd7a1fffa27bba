#include "platform/portal/portal_capture_backend.h"
#include "../support/skip_or_fail_on_ci.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quorvel {

// A Screenshot portal on the test's own bus: it answers each request on the path its caller's token
// names, as the real portal does, with a picture written where `folder` says, or with a refusal.
class FakeScreenshotPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    QString folder;
    QSize pictureSize;
    uint response = 0;
    QString writtenFile;
    QVariantMap lastOptions;
    // Answers the next request only when the test says, as a dialog left open does.
    bool holdsAnswer = false;
    std::function<void()> heldAnswer;

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options, const QDBusMessage& message) {
        lastOptions = options;
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        if (response == 0) {
            QImage picture(pictureSize, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            writtenFile = folder + QStringLiteral("/Screenshot.png");
            picture.save(writtenFile);
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(writtenFile).toString());
        }
        const auto answer = [=, this] {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            QDBusConnection(QStringLiteral("fake portal")).send(signal);
        };
        // The answer comes after the call has returned, as the portal's does.
        if (holdsAnswer) {
            heldAnswer = answer;
        } else {
            QTimer::singleShot(0, this, answer);
        }
        return QDBusObjectPath(path);
    }
};

namespace {

class PortalCaptureBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("no D-Bus session bus");
        }
        portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake portal"));
        ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                             QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }
    void startPortal() { ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))); }

    FakeScreenshotPortal portal;
    QDBusConnection portalBus{QString()};
    PortalCaptureBackend backend{QDBusConnection::sessionBus(), std::chrono::seconds(20)};
    PortalCaptureBackend picking{QDBusConnection::sessionBus(), std::chrono::seconds(20), true};
};

// Starts a pick in the desktop's dialog; the answer lands in the returned holder once it comes.
std::shared_ptr<std::optional<CaptureBackend::PickedWindow>> startPick(CaptureBackend& backend) {
    auto answer = std::make_shared<std::optional<CaptureBackend::PickedWindow>>();
    backend.pickWindow([answer](CaptureBackend::PickedWindow picked) { *answer = std::move(picked); });
    return answer;
}

CaptureBackend::PickedWindow pickAndWait(CaptureBackend& backend) {
    const auto answer = startPick(backend);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 20000));
    return answer->value_or(std::nullopt);
}

TEST_F(PortalCaptureBackendTest, ThePictureIsCutAtItsOwnScaleAndItsFileDeletedOnlyWhereScreenshotsGo) {
    startPortal();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize twice = screen->geometry().size() * 2;
    // The temporary folder is one where screenshots go; a folder outside it and Pictures is not. A
    // build inside the temporary folder takes /var/tmp or the home folder for that.
    std::optional<QTemporaryDir> elsewhere;
    for (const QString& parent : {QDir::currentPath(), QStringLiteral("/var/tmp"), QDir::homePath()}) {
        elsewhere.emplace(parent + QStringLiteral("/portal-XXXXXX"));
        if (elsewhere->isValid() &&
            !PortalCaptureBackend::liesIn(elsewhere->path(), PortalCaptureBackend::disposableFolders())) {
            break;
        }
        elsewhere.reset();
    }
    if (!elsewhere) GTEST_SKIP() << "no writable folder outside the temporary and Pictures folders";
    struct Case {
        QString folder;
        bool deleted;
    };
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir().mkpath(pictures + QStringLiteral("/Screenshots")));
    for (const Case& c : {Case{QDir::tempPath(), true}, Case{pictures + QStringLiteral("/Screenshots"), true},
                          Case{elsewhere->path(), false}}) {
        portal.folder = c.folder;
        portal.pictureSize = twice;
        const auto content = backend.shareableContent();
        ASSERT_TRUE(content) << c.folder.toStdString();
        EXPECT_EQ(portal.lastOptions.value(QStringLiteral("interactive")), QVariant(false));
        ASSERT_EQ(content->displays.size(), QGuiApplication::screens().size());
        const auto image = backend.screenshot(content->displays[0], {});
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), twice);
        EXPECT_EQ(backend.screens()[0].scale, 2.0);
        EXPECT_EQ(QFile::exists(portal.writtenFile), !c.deleted) << c.folder.toStdString();
    }
}

TEST_F(PortalCaptureBackendTest, RefusalsAndAMissingPortalAreToldApart) {
    // Without a bus (an installed portal would be started on demand on the test's own).
    PortalCaptureBackend withoutBus(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_FALSE(withoutBus.shareableContent());
    EXPECT_EQ(withoutBus.lastRefusal(), CaptureRefusal::portalMissing);
    startPortal();
    for (const uint response : {1u, 2u}) {
        portal.response = response;
        EXPECT_FALSE(backend.shareableContent());
        EXPECT_EQ(backend.lastRefusal(), CaptureRefusal::portalRefused);
    }
}

// The desktop's own dialog: the user's choice comes back whole, at the largest scale, and a closed
// dialog is a refusal, not a missing portal.
TEST_F(PortalCaptureBackendTest, TheWindowPickAsksForTheDesktopsDialog) {
    EXPECT_FALSE(backend.offersWindowPick());
    EXPECT_TRUE(picking.offersWindowPick());
    startPortal();
    portal.folder = QDir::tempPath();
    portal.pictureSize = QSize(321, 123);
    const auto picked = pickAndWait(picking);
    EXPECT_EQ(portal.lastOptions.value(QStringLiteral("interactive")), QVariant(true));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->first.size(), QSize(321, 123));
    EXPECT_EQ(picked->first.pixelColor(0, 0), QColor(Qt::darkCyan));
    EXPECT_EQ(picked->second, QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_FALSE(QFile::exists(portal.writtenFile));

    portal.response = 1;
    EXPECT_FALSE(pickAndWait(picking));
    EXPECT_EQ(picking.lastRefusal(), CaptureRefusal::portalRefused);
}

// The dialog may stay open for minutes: the pick returns at once and the program's own event loop goes
// on until the portal answers; a portal that goes away meanwhile ends the pick as missing.
TEST_F(PortalCaptureBackendTest, TheWindowPickAnswersLaterWhileTheEventLoopGoesOn) {
    startPortal();
    portal.folder = QDir::tempPath();
    portal.pictureSize = QSize(64, 48);
    portal.holdsAnswer = true;
    const auto answer = startPick(picking);
    EXPECT_FALSE(answer->has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(portal.heldAnswer); }, 20000));
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 20000));
    EXPECT_FALSE(answer->has_value());

    std::exchange(portal.heldAnswer, nullptr)();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 20000));
    ASSERT_TRUE(answer->value());
    EXPECT_EQ((*answer)->value().first.size(), QSize(64, 48));

    const auto abandoned = startPick(picking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(portal.heldAnswer); }, 20000));
    portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return abandoned->has_value(); }, 20000));
    EXPECT_FALSE(abandoned->value());
    EXPECT_EQ(picking.lastRefusal(), CaptureRefusal::portalMissing);
}

TEST(PortalDisposableFilesTest, OnlyFilesInsideTheFoldersCount) {
    QTemporaryDir root;
    const QString inside = root.path() + QStringLiteral("/pictures");
    ASSERT_TRUE(QDir().mkpath(inside + QStringLiteral("/deeper")));
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/pictures-not")));
    for (const QString& name : {QStringLiteral("/pictures/a.png"), QStringLiteral("/pictures/deeper/b.png"),
                                QStringLiteral("/pictures-not/c.png")}) {
        QFile(root.path() + name).open(QIODevice::WriteOnly);
    }
    const QStringList folders{inside};
    EXPECT_TRUE(PortalCaptureBackend::liesIn(root.path() + QStringLiteral("/pictures/a.png"), folders));
    EXPECT_TRUE(PortalCaptureBackend::liesIn(root.path() + QStringLiteral("/pictures/deeper/b.png"), folders));
    EXPECT_FALSE(PortalCaptureBackend::liesIn(root.path() + QStringLiteral("/pictures-not/c.png"), folders));
    EXPECT_FALSE(PortalCaptureBackend::liesIn(root.path() + QStringLiteral("/pictures/missing.png"), folders));
    EXPECT_FALSE(PortalCaptureBackend::liesIn(QStringLiteral("pictures/a.png"), folders));
}

}  // namespace
}  // namespace quorvel

#include "portal_capture_backend_test.moc"
