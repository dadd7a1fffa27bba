/*
 * Runs ImageOutput's saving and copying against a private home folder. saveToDesktop takes the
 * Desktop folder from user-dirs.dirs or HOME and adds .png. It numbers a taken name from (2)
 * upward and never overwrites, names unnamed shots by local time to the second, and refuses rather
 * than creates a missing Desktop folder. The clipboard tests check that a copy offers PNG then
 * TIFF, carrying every pixel and the scale's resolution, and that a failed copy leaves the
 * clipboard without formats.
 */
#include "image_output/image_output.h"
#include "noise_picture.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

QImage picture() {
    QImage image(40, 30, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(200, 30, 30));
    return image;
}

// A home folder of its own, so that the desktop folder is HOME/Desktop unless user-dirs.dirs says otherwise.
class DesktopTest : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point at the temporary folder and are put back in the destructor,
    // so the real desktop is never touched.
    DesktopTest() : savedHome(qgetenv("HOME")), savedConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        QDir(home.path()).mkpath("Desktop");
    }
    ~DesktopTest() override {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QString desktop() const { return home.path() + "/Desktop"; }
    void touch(const QString& name) const {
        QFile file(desktop() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedConfig;
};

TEST_F(DesktopTest, NamesAndCollisions) {
    touch("base.png");
    touch("base (2).png");
    struct Case {
        std::optional<QString> name;
        QString expectedFile;
    };
    // Cases run in order in one folder: the second sample sees the first, and base skips (2)
    // because touch made it.
    const Case cases[] = {
        {"sample", "sample.png"},
        {"sample", "sample (2).png"},
        {"base", "base (3).png"},
        {"shot.png", "shot.png.png"},
    };
    for (const auto& c : cases) {
        const auto saved = ImageOutput::saveToDesktop(picture(), 2, c.name);
        ASSERT_FALSE(saved.failure) << saved.failure->toStdString();
        EXPECT_EQ(saved.path, desktop() + "/" + c.expectedFile);
        QImageReader reader(saved.path);
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), QSize(40, 30));
    }
    // touch left base.png empty, so a size of 0 shows no save replaced it.
    EXPECT_EQ(QFile(desktop() + "/base.png").size(), 0);  // never overwritten
}

TEST_F(DesktopTest, DefaultNameIsTheLocalTime) {
    // One second earlier, since the name carries only whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto saved = ImageOutput::saveToDesktop(picture(), 1);
    ASSERT_FALSE(saved.failure);
    const QString file = QFileInfo(saved.path).fileName();
    const QRegularExpression pattern(R"(^Screenshot (\d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d)\.png$)");
    const auto match = pattern.match(file);
    ASSERT_TRUE(match.hasMatch()) << file.toStdString();
    const QDateTime stamped = QDateTime::fromString(match.captured(1), "yyyy-MM-dd 'at' HH.mm.ss");
    EXPECT_GE(stamped, before.addMSecs(-before.time().msec()));
    EXPECT_LE(stamped, QDateTime::currentDateTime());
    // Compared by length only, against a sample of the same shape, so the name keeps its
    // fixed-width fields.
    EXPECT_EQ(ImageOutput::defaultFileName().size(), QStringLiteral("Screenshot 2024-03-05 at 14.07.09").size());
}

TEST_F(DesktopTest, FollowsUserDirsAndNeverCreatesTheFolder) {
    QDir(home.path()).mkpath(".config");
    QFile dirs(home.path() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // $HOME inside the quotes is expected to expand to the temporary home.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    // The Schreibtisch folder does not exist yet; the intended path is still reported alongside
    // the failure.
    const auto missing = ImageOutput::saveToDesktop(picture(), 1, QString("x"));
    EXPECT_EQ(missing.path, home.path() + "/Schreibtisch/x.png");
    EXPECT_EQ(missing.failure, "There is no Desktop folder at " + home.path() + "/Schreibtisch.");
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/Schreibtisch"));

    QDir(home.path()).mkpath("Schreibtisch");
    const auto saved = ImageOutput::saveToDesktop(picture(), 1, QString("x"));
    ASSERT_FALSE(saved.failure);
    EXPECT_EQ(saved.path, home.path() + "/Schreibtisch/x.png");
}

// Tall enough for the encoders to split the picture into bands; both representations carry every
// pixel, the transparent ones included.
TEST(ClipboardTest, PngThenTiffWithEveryPixel) {
    for (const bool withTransparency : {false, true}) {
        SCOPED_TRACE(withTransparency ? "with transparency" : "opaque");
        // 301 rows tall, with the flat band in the middle.
        const QImage source = noise(45, 301, withTransparency);
        ASSERT_TRUE(ImageOutput::copyToClipboard(source, 2));
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        // Order matters: PNG is offered before TIFF.
        EXPECT_EQ(mime->formats(), (QStringList{"image/png", "image/tiff"}));
        for (const QString& format : mime->formats()) {
            SCOPED_TRACE(format.toStdString());
            const QImage image = QImage::fromData(mime->data(format));
            EXPECT_EQ(image.hasAlphaChannel(), withTransparency);
            EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
            // Scale 2 gives 72 × 2 = 144 pixels per inch.
            EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 144, 0.5);
        }
    }
}

TEST(ClipboardTest, NothingEncodableLeavesItEmpty) {
    // A successful copy first, so an empty clipboard afterwards can only come from the failed
    // copy.
    ASSERT_TRUE(ImageOutput::copyToClipboard(picture(), 1));
    EXPECT_FALSE(ImageOutput::copyToClipboard(QImage(), 1));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(mime == nullptr || mime->formats().isEmpty());
}

}  // namespace
}  // namespace quorvel
