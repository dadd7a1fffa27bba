/*
 * Runs the program's --uitest mode as a child process and checks its three snapshot files and
 * report lines, including how the overlay dims outside a selection. It then checks SampleImage
 * directly: no image for zero width, and the expected format, corner colours, cards and bar at
 * 1600×1000.
 */
#include "selfcheck/sample_image.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct SnapshotRun {
    // Stays -1 when the program did not exit normally, so a crash never passes as success.
    int exitCode = -1;
    QStringList lines;
};

// Runs the program's snapshot mode on Qt's offscreen platform.
SnapshotRun runSnapshotMode(const QStringList& arguments, const QString& workingDirectory) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QUORVEL_PROGRAM, QStringList{"--uitest"} + arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)};
}

TEST(UITestModeTest, WritesTheThreeSnapshotsIntoANewFolder) {
    QTemporaryDir scratch;
    // Two folder levels that do not exist yet, so the run must create the whole path.
    const QString folder = scratch.filePath("deep/er");
    const SnapshotRun run = runSnapshotMode({folder}, scratch.path());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 3);
    const QStringList names{"editor.png", "overlay-idle.png", "overlay-selecting.png"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpression line("^  ok   wrote " + QRegularExpression::escape(folder + "/" + names[i]) +
                                      " \\((\\d+)\u00d7(\\d+)\\)$");
        EXPECT_TRUE(line.match(run.lines[i]).hasMatch()) << run.lines[i].toStdString();
        EXPECT_FALSE(QImage(folder + "/" + names[i]).isNull()) << names[i].toStdString();
    }

    // The selection S is undimmed in one overlay and dimmed in the other; both show the same sample.
    const QImage idle(folder + "/overlay-idle.png");
    const QImage selecting(folder + "/overlay-selecting.png");
    ASSERT_EQ(idle.size(), selecting.size());
    // 30% across and 40% up from the bottom: on a 1600×1000 overlay that is (480, 600).
    const QPoint insideS(static_cast<int>(idle.width() * 0.30), static_cast<int>(idle.height() * (1 - 0.40)));
    // The sample is rebuilt at the overlay's size to learn the unchanged colour at that point.
    const std::optional<QImage> sample = SampleImage::make(idle.width(), idle.height());
    ASSERT_TRUE(sample);
    const QColor original = sample->pixelColor(insideS);
    const QColor undimmed = selecting.pixelColor(insideS);
    const QColor dimmed = idle.pixelColor(insideS);
    EXPECT_NEAR(undimmed.red(), original.red(), 2);
    // Dimming must bring the red channel to about 0.55 of the original, within 3.
    EXPECT_NEAR(dimmed.red(), original.red() * 0.55, 3);
    // Outside S both are dimmed alike.
    const QPoint outside(5, idle.height() - 5);
    EXPECT_EQ(selecting.pixelColor(outside), idle.pixelColor(outside));
}

TEST(UITestModeTest, DefaultsToUitestInTheWorkingFolder) {
    QTemporaryDir scratch;
    const SnapshotRun run = runSnapshotMode({}, scratch.path());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 3);
    // With no folder argument, the files go into uitest under the working folder and are reported
    // as ./uitest.
    EXPECT_TRUE(run.lines[0].startsWith("  ok   wrote ./uitest/editor.png ("));
    EXPECT_TRUE(QFile::exists(scratch.filePath("uitest/overlay-selecting.png")));
}

TEST(UITestModeTest, AnUnusableFolderFailsEachWriteButNotTheRun) {
    QTemporaryDir scratch;
    QFile blocker(scratch.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file named file keeps the folder file/sub from being made. Each of the three
    // writes must fail, yet the exit code must stay 0.
    const SnapshotRun run = runSnapshotMode({scratch.filePath("file/sub")}, scratch.path());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 3);
    for (const QString& line : run.lines) {
        EXPECT_TRUE(line.startsWith("  FAIL writing " + scratch.filePath("file/sub/"))) << line.toStdString();
    }
}

TEST(SampleImageTest, GradientCardsAndBar) {
    // Zero width yields no image.
    EXPECT_FALSE(SampleImage::make(0, 10));
    const std::optional<QImage> image = SampleImage::make(1600, 1000);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
    const auto near = [](QColor colour, int r, int g, int b) {
        return std::abs(colour.red() - r) <= 4 && std::abs(colour.green() - g) <= 4 && std::abs(colour.blue() - b) <= 4;
    };
    // Colour A at the upper-left corner, B at the lower-right one.
    EXPECT_TRUE(near(image->pixelColor(0, 0), 28, 41, 71));
    EXPECT_TRUE(near(image->pixelColor(1599, 999), 77, 61, 107));
    // The light card (upper left), the dark card (right), the blue bar (bottom), in rows from the top.
    EXPECT_GT(image->pixelColor(450, 350).lightness(), 220);
    EXPECT_LT(image->pixelColor(1140, 480).lightness(), 50);
    const QColor bar = image->pixelColor(680, 775);
    EXPECT_GT(bar.blue(), bar.red() + 100);
}

}  // namespace
}  // namespace quorvel
