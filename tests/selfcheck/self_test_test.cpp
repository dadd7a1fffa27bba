/*
 * Checks the self-test. An in-process run must print an exact report and write a 1200×800 PNG. An
 * unwritable path must count as one failure without stopping later checks. The orientation marker
 * must sample correctly, and the built program must pass with no display in its environment.
 */
#include "selfcheck/self_test.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <sstream>

namespace quorvel {
namespace {

// The full report of a passing run. The caller fills in the written path and the byte count,
// reading the size from the file itself so the test does not fix it.
std::string passingOutput(const std::string& path, qint64 bytes) {
    return "  ok   canvas uses a flipped (top-left origin) coordinate space\n"
           "  ok   canvas bounds match image pixels\n"
           "  ok   rectangle edge hit-tests true\n"
           "  ok   rectangle interior hit-tests false\n"
           "  ok   line midpoint hit-tests true\n"
           "  ok   point away from line hit-tests false\n"
           "  ok   bottom-right handle resize\n"
           "  ok   dragging a handle past its opposite normalizes\n"
           "  ok   text fitting height accounts for the font\n"
           "  ok   undo removes the last annotation\n"
           "  ok   redo restores it\n"
           "  ok   export keeps full pixel resolution (1200\u00D7800)\n"
           "  ok   wrote " + path + " (" + std::to_string(bytes) + " bytes)\n"
           "  ok   exported top-left stays red (not vertically flipped)\n"
           "  ok   exported bottom-right stays blue (not vertically flipped)\n"
           "\n"
           "All self-tests passed.\n";
}

TEST(SelfTestTest, PassesAndWritesTheAnnotatedPicture) {
    QTemporaryDir folder;
    const QString path = folder.filePath("out.png");
    std::ostringstream out;
    EXPECT_EQ(SelfTest::run(path, out), 0);
    EXPECT_EQ(out.str(), passingOutput(path.toStdString(), QFileInfo(path).size()));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage picture = reader.read();
    EXPECT_EQ(picture.size(), QSize(1200, 800));
    // PNG resolution is stored per metre, and multiplying by 0.0254 metres per inch gives dots per
    // inch: 5669 dots per metre is 144.0.
    EXPECT_NEAR(picture.dotsPerMeterX() * 0.0254, 144, 0.5);
}

TEST(SelfTestTest, UnwritablePathIsACountedFailure) {
    QTemporaryDir folder;
    // The folder named missing is never created, so this write must fail.
    const std::string path = folder.filePath("missing/out.png").toStdString();
    std::ostringstream out;
    EXPECT_EQ(SelfTest::run(QString::fromStdString(path), out), 1);
    const std::string text = out.str();
    EXPECT_NE(text.find("\n  FAIL could not write " + path + ": "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n\n1 self-test(s) failed.\n")) << text;
    // A later check is still reported, so the failed write does not end the run.
    EXPECT_NE(text.find("  ok   exported bottom-right stays blue"), std::string::npos);
}

TEST(SelfTestTest, OrientationMarkerAndSampling) {
    const auto marker = SelfTest::orientationMarker(64, 48);
    ASSERT_TRUE(marker.has_value());
    const SelfTest::Rgba red = SelfTest::sampleRGBA(*marker, 4, 4);
    // Points five pixels in from the top-left and bottom-right corners of the 64×48 marker, then
    // its centre; column 64 is one past the last, where the sample is all zero.
    const SelfTest::Rgba blue = SelfTest::sampleRGBA(*marker, 59, 43);
    const SelfTest::Rgba white = SelfTest::sampleRGBA(*marker, 32, 24);
    EXPECT_EQ((std::array{red.red, red.green, red.blue, red.alpha}), (std::array{255, 59, 48, 255}));
    EXPECT_EQ((std::array{blue.red, blue.green, blue.blue, blue.alpha}), (std::array{0, 122, 255, 255}));
    EXPECT_EQ((std::array{white.red, white.green, white.blue}), (std::array{255, 255, 255}));
    const SelfTest::Rgba outside = SelfTest::sampleRGBA(*marker, 64, 0);
    EXPECT_EQ((std::array{outside.red, outside.green, outside.blue, outside.alpha}), (std::array{0, 0, 0, 0}));
    std::ostringstream out;
    EXPECT_EQ(SelfTest::orientationCheck(out), 0);
}

// The program run as a user would, with no display at all, writing the default file name.
TEST(SelfTestTest, ProgramRunsWithoutADisplay) {
    QTemporaryDir folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With none of these set, Qt can neither reach a display nor be told which platform to use.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    // Started in the scratch folder, so the default selftest.png lands there and is reported by
    // its relative name.
    program.start(QUORVEL_PROGRAM, {"--selftest"});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString written = folder.filePath("selftest.png");
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), passingOutput("selftest.png", QFileInfo(written).size()));
}

}  // namespace
}  // namespace quorvel
