// The status item's icon as a tray host gets it: over the StatusNotifierItem D-Bus interface, from an
// item that registered with the test's own StatusNotifierWatcher. Run inside
// scripts/run-in-x11-session (Qt's desktop theme is what offers the item over D-Bus) through
// with_installed_application.sh, which installs the program's icons where the XDG data folders lead.
#include "app/app_delegate.h"
#include "support/skip_or_fail_on_ci.h"
#include "../recording_environment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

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

// WCAG's relative luminance of an sRGB colour.
double luminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// How a picture reads on a panel of one colour: of its ink (its pixels weighted by their opacity), the
// share that, laid over the panel, contrasts with it by at least 3:1, the least WCAG asks of icons; and
// how much of the picture's area the ink covers.
struct InkOnPanel {
    double contrasting = 0;
    double coverage = 0;
};

InkOnPanel inkOn(const QImage& picture, QRgb panel) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const double panelLuminance = luminance(panel);
    double ink = 0;
    double contrastingInk = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            const double opacity = qAlpha(pixel) / 255.0;
            const auto over = [&](int colour, int background) {
                return static_cast<int>(std::lround(opacity * colour + (1 - opacity) * background));
            };
            const double shown = luminance(qRgb(over(qRed(pixel), qRed(panel)), over(qGreen(pixel), qGreen(panel)),
                                                over(qBlue(pixel), qBlue(panel))));
            const double ratio = (std::max(shown, panelLuminance) + 0.05) / (std::min(shown, panelLuminance) + 0.05);
            ink += opacity;
            contrastingInk += ratio >= 3 ? opacity : 0;
        }
    }
    const double area = static_cast<double>(pixels.width()) * pixels.height();
    return ink == 0 ? InkOnPanel{} : InkOnPanel{contrastingInk / ink, ink / area};
}

// Seen on black and on white panels: most of its ink stands out on both, and there is ink enough.
void expectSeenOnDarkAndLightPanels(const QImage& picture) {
    ASSERT_FALSE(picture.isNull());
    for (const QRgb panel : {qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
        SCOPED_TRACE(panel == qRgb(0, 0, 0) ? "on a black panel" : "on a white panel");
        const InkOnPanel ink = inkOn(picture, panel);
        EXPECT_GE(ink.contrasting, 0.5) << "too little of the icon stands out";
        EXPECT_GE(ink.coverage, 0.1) << "the icon is nearly empty";
    }
}

// The pictures of an IconPixmap property: a(iiay), each ARGB32 in network byte order.
std::vector<QImage> picturesOf(const QDBusArgument& argument) {
    std::vector<QImage> pictures;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        if (width <= 0 || height <= 0 || data.size() != qsizetype{width} * height * 4) {
            ADD_FAILURE() << "a malformed picture of " << width << "x" << height << " in " << data.size() << " bytes";
            continue;
        }
        QImage picture(width, height, QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uchar* argb = bytes + 4 * (y * width + x);
                picture.setPixel(x, y, qRgba(argb[1], argb[2], argb[3], argb[0]));
            }
        }
        pictures.push_back(picture);
    }
    argument.endArray();
    return pictures;
}

// The file a tray host shows for an icon name when no theme of its own has it: the hicolor theme's,
// looked up in the folders its index.theme lists, under every XDG data folder, as freedesktop icon
// themes are searched. None when the theme or the icon is missing.
std::optional<QString> hicolorIconFile(const QString& name) {
    QStringList iconFolders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        iconFolders.push_back(data + QStringLiteral("/icons/hicolor"));
    }
    QStringList themeFolders;
    for (const QString& folder : iconFolders) {
        QFile index(folder + QStringLiteral("/index.theme"));
        if (!index.open(QIODevice::ReadOnly)) continue;
        while (!index.atEnd()) {
            const QString line = QString::fromUtf8(index.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("Directories="))) {
                themeFolders = line.mid(line.indexOf('=') + 1).split(',', Qt::SkipEmptyParts);
            }
        }
        break;
    }
    for (const QString& folder : iconFolders) {
        for (const QString& themeFolder : themeFolders) {
            for (const char* extension : {"png", "svg", "xpm"}) {
                const QString file = QStringLiteral("%1/%2/%3.%4").arg(folder, themeFolder, name, extension);
                if (QFile::exists(file)) return file;
            }
        }
    }
    return std::nullopt;
}

bool hicolorThemeInstalled() {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("icons/hicolor/index.theme"))
                .isEmpty();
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
        if (!hicolorThemeInstalled()) {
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
    const QString name = itemProperty(QStringLiteral("IconName")).toString();
    ASSERT_FALSE(name.isEmpty()) << "the item gives no icon name, only pixels";
    const std::optional<QString> file = hicolorIconFile(name);
    ASSERT_TRUE(file.has_value()) << "no icon named " << qPrintable(name) << " in the hicolor theme";
    for (const int size : {16, 22, 32}) {
        SCOPED_TRACE(testing::Message() << qPrintable(*file) << " at " << size << " px");
        expectSeenOnDarkAndLightPanels(QIcon(*file).pixmap(QSize(size, size)).toImage());
    }
}

// A host that does not find the name, or never looks, draws the pixels; every size sent must be seen.
TEST_F(StatusIconTest, EveryPictureSentAsPixelsIsSeenOnDarkAndLightPanels) {
    const std::vector<QImage> pictures = picturesOf(itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
    ASSERT_FALSE(pictures.empty()) << "the item sends no pixels";
    for (const QImage& picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.width() << "x" << picture.height() << " px");
        expectSeenOnDarkAndLightPanels(picture);
    }
}

}  // namespace
}  // namespace quorvel

#include "status_icon_test.moc"
