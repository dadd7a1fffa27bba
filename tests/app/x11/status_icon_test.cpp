// The status item's icon as a tray host gets it: over the StatusNotifierItem D-Bus interface, from an
// item that registered with the test's own StatusNotifierWatcher. Run inside
// scripts/run-in-x11-session (Qt's desktop theme is what offers the item over D-Bus) through
// with_installed_application.sh, which installs the program's icons where the XDG data folders lead.
#include "app/app_delegate.h"
#include "support/skip_or_fail_on_ci.h"
#include "support/status_icon_visibility.h"
#include "../recording_environment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel {

// Takes in status items as the desktop's watcher does; a tray host then reads them. Qt asks it whether a
// host is there, and waits for the answer, while the item is made: it answers from a thread of its own,
// as it would from a process of its own.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        const QMutexLocker lock(&mutex);
        return registered;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        const QMutexLocker lock(&mutex);
        registered.push_back(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex;
    QStringList registered;
};

namespace {

constexpr int patienceMs = 10000;
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

class TrayEnvironment : public RecordingEnvironment {
public:
    void showStatusItem(QSystemTrayIcon& item) override { item.show(); }
};

// Each reason the icon would not be seen, as a failure of its own.
void expectSeen(const QStringList& unseen) {
    for (const QString& reason : unseen) {
        ADD_FAILURE() << qPrintable(reason);
    }
}

class StatusIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs a display: Qt offers the status item over D-Bus only on a desktop");
        }
        if (!host.isConnected()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs a D-Bus session bus");
        }
        if (!testing_support::hicolorThemeInstalled()) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs the hicolor icon theme (hicolor-icon-theme)");
        }
        // The watcher is there before the item is made: Qt asks once whether the desktop has one.
        watcher.moveToThread(&watcherThread);
        watcherThread.start();
        ASSERT_TRUE(host.registerObject(watcherPath, &watcher,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(host.registerService(watcherService));
        env.settingsFile.setValue(didOfferFinderMenuKey, true);
        env.extensionEnabled = true;
        delegate = std::make_unique<AppDelegate>(env, std::make_unique<RecordingGrabber>(env.log));
        delegate->applicationDidFinishLaunching({}, "/");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, patienceMs))
            << "the status item never registered with the watcher";
    }

    void TearDown() override {
        delegate.reset();
        host.unregisterService(watcherService);
        host.unregisterObject(watcherPath);
        watcherThread.quit();
        watcherThread.wait();
    }

    // A property of the registered item, read the way a tray host reads it, without blocking the
    // program that answers.
    QVariant itemProperty(const QString& name) {
        QDBusMessage get =
            QDBusMessage::createMethodCall(watcher.items().front(), QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusPendingCall pending = host.asyncCall(get);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, patienceMs) || pending.isError()) {
            ADD_FAILURE() << "reading " << qPrintable(name) << ": " << qPrintable(pending.error().message());
            return {};
        }
        return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
    }

    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray host"));
    QThread watcherThread;
    FakeStatusNotifierWatcher watcher;
    TrayEnvironment env;
    std::unique_ptr<AppDelegate> delegate;
};

// A host that finds the name draws the named file, at its own size; what it draws must be seen.
TEST_F(StatusIconTest, TheIconNameResolvesInTheIconThemeToAPictureSeenOnDarkAndLightPanels) {
    expectSeen(testing_support::iconNameUnseen(itemProperty(QStringLiteral("IconName")).toString()));
}

// A host that does not find the name, or never looks, draws the pixels; every size sent must be seen.
TEST_F(StatusIconTest, EveryPictureSentAsPixelsIsSeenOnDarkAndLightPanels) {
    expectSeen(testing_support::iconPixmapUnseen(itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>()));
}

}  // namespace
}  // namespace quorvel

#include "status_icon_test.moc"
