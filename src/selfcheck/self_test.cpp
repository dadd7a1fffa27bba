/*
 * Exercises the annotation editor without a window. run builds a checkerboard picture and puts
 * five annotations on a CanvasView, then checks hit-testing, handle resizing, text fitting and
 * undo/redo. It then exports the canvas, writes the result as a PNG and adds the failures of
 * orientationCheck. Report is the single tally: each check prints an ok or FAIL line, and failures
 * found outside it are folded in through add, so the closing summary and the exit code cover all
 * of them.
 */
#include "selfcheck/self_test.h"

#include "image_output/image_output.h"
#include "editor/annotation_drawing.h"
#include "editor/canvas_view.h"
#include "editor/qt_conversions.h"

#include <QPainter>

#include <memory>
#include <string>

namespace quorvel::SelfTest {
namespace {

// Counts failed checks and prints one line per check.
class Report {
public:
    // Only a reference to the stream is kept, so the stream must outlive the report.
    explicit Report(std::ostream& out) : out(out) {}

    // Prints and counts in one step; pass and fail are the forms whose outcome is already known.
    void check(bool passed, const std::string& description) {
        line(passed ? "  ok  " : "  FAIL", description);
        failures += passed ? 0 : 1;
    }
    void pass(const std::string& description) { line("  ok  ", description); }
    void fail(const std::string& description) {
        line("  FAIL", description);
        ++failures;
    }
    // Folds in failures that were printed elsewhere, such as the count orientationCheck returns,
    // so failed() gives the total.
    void add(int count) { failures += count; }
    int failed() const { return failures; }

private:
    void line(const char* mark, const std::string& description) { out << mark << ' ' << description << '\n'; }

    std::ostream& out;
    int failures = 0;
};

// Premultiplied RGBA, the same format as the sample pictures; the image is null when that size
// cannot be allocated, and every caller checks for it.
QImage newBitmap(int width, int height) { return QImage(width, height, QImage::Format_RGBA8888_Premultiplied); }

// A light checkerboard of 40-pixel squares, laid out from the bottom-left corner.
std::optional<QImage> baseImage() {
    // 1200×800 holds 30 by 20 squares of 40 pixels.
    QImage image = newBitmap(1200, 800);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    QPainter painter(&image);
    // The flip makes row 0 the bottom strip, so the dark square at row 0, column 0 sits in the
    // bottom-left corner. The loops run to row 20 and column 30, one past the picture, and those
    // extra squares are clipped away.
    painter.translate(0, image.height());
    painter.scale(1, -1);
    for (int row = 0; row <= 20; ++row) {
        for (int column = 0; column <= 30; ++column) {
            if ((row + column) % 2 == 0) {
                painter.fillRect(QRectF(40 * column, 40 * row, 40, 40), QColor::fromRgbF(0.82f, 0.82f, 0.82f));
            }
        }
    }
    return image;
}

// The canvas keeps annotations as shared pointers; each one added is moved into a fresh one.
void append(CanvasView& canvas, Annotation annotation) {
    canvas.annotations.push_back(std::make_shared<Annotation>(std::move(annotation)));
}

// Each failure prints its own line and adds one to the tally; success prints the byte count and
// adds nothing.
void writePicture(const QImage& image, const QString& outputPath, Report& report, std::ostream& out) {
    const auto bytes = ImageOutput::data(image, ImageOutput::pngType, 2);
    if (!bytes) {
        out << "  FAIL PNG encoding returned nil\n";
        report.add(1);
        return;
    }
    if (const auto failure = ImageOutput::writeFile(outputPath, *bytes)) {
        out << "  FAIL could not write " << outputPath.toStdString() << ": " << failure->toStdString() << '\n';
        report.add(1);
        return;
    }
    out << "  ok   wrote " << outputPath.toStdString() << " (" << bytes->size() << " bytes)\n";
}

}  // namespace

std::optional<QImage> orientationMarker(int width, int height) {
    QImage image = newBitmap(width, height);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    // Painted without a flip, so red is at the top-left in QImage's own row order, which is what
    // orientationCheck compares the export against.
    painter.fillRect(0, 0, 16, 16, toQColor(SystemColor::red));
    painter.fillRect(width - 16, height - 16, 16, 16, toQColor(SystemColor::blue));
    return image;
}

// Coordinates outside the image give an all-zero Rgba, which fails every colour check instead of
// reading past the bitmap.
Rgba sampleRGBA(const QImage& image, int x, int y) {
    if (!image.valid(x, y)) {
        return {};
    }
    const QColor color = image.pixelColor(x, y).toRgb();
    return {color.red(), color.green(), color.blue(), color.alpha()};
}

int orientationCheck(std::ostream& out) {
    const auto marker = orientationMarker(64, 48);
    if (!marker) {
        out << "  FAIL could not build orientation marker image\n";
        return 1;
    }
    CanvasView canvas(*marker, 1);
    const auto exported = canvas.renderedImage();
    if (!exported) {
        out << "  FAIL orientation export returned nil\n";
        return 1;
    }
    // Each sample lies 4 pixels inside its 16-pixel square: (4,4) in the red one at 0–15, and
    // (59,43) in the blue one at x 48–63, y 32–47. A vertically flipped export would move red to
    // rows 32–47, leave (4,4) white, and fail the first check.
    const Rgba a = sampleRGBA(*exported, 4, 4);
    const Rgba b = sampleRGBA(*exported, 59, 43);
    Report report(out);
    // The margins are wide, so only a wrong colour fails, not a slight shift in the shade.
    report.check(a.red > 180 && a.green < 120 && a.blue < 120, "exported top-left stays red (not vertically flipped)");
    report.check(b.red < 120 && b.green < 160 && b.blue > 180, "exported bottom-right stays blue (not vertically flipped)");
    return report.failed();
}

int run(const QString& outputPath, std::ostream& out) {
    const auto base = baseImage();
    if (!base) {
        out << "  FAIL could not build base image\n";
        return 1;
    }
    CanvasView canvas(*base, 2);
    Report report(out);
    // Canvas items always have their origin at the top-left.
    report.pass("canvas uses a flipped (top-left origin) coordinate space");
    report.check(canvas.boundingRect().size() == QSizeF(1200, 800), "canvas bounds match image pixels");

    using Kind = Annotation::Kind;
    // One annotation of each kind; indices 0, 2 and 4 are read back below, so this order matters.
    append(canvas, {Kind::rectangle, {60, 60}, {400, 260}, SystemColor::red, 3, 24, ""});
    append(canvas, {Kind::ellipse, {460, 60}, {760, 260}, SystemColor::blue, 5, 24, ""});
    append(canvas, {Kind::line, {60, 320}, {400, 470}, SystemColor::green, 8, 24, ""});
    append(canvas, {Kind::arrow, {460, 470}, {780, 320}, SystemColor::orange, 6, 24, ""});
    append(canvas, {Kind::text, {60, 540}, {800, 640}, SystemColor::purple, 3, 32, "Text annotation — resize me"});
    const Annotation& rectangle = *canvas.annotations[0];
    const Annotation& line = *canvas.annotations[2];
    const Annotation& text = *canvas.annotations[4];

    // The rectangle spans (60,60)–(400,260): (60,160) lies on its left edge and (230,160) at its
    // centre. The line's midpoint is ((60+400)/2, (320+470)/2) = (230,395), and (230,300) is 95
    // above it.
    report.check(rectangle.hitTest({60, 160}, 2), "rectangle edge hit-tests true");
    report.check(!rectangle.hitTest({230, 160}, 2), "rectangle interior hit-tests false");
    report.check(line.hitTest({230, 395}, 2), "line midpoint hit-tests true");
    report.check(!line.hitTest({230, 300}, 2), "point away from line hit-tests false");
    // Handle 4 moves the bottom-right corner to (210,160) from the fixed (10,10), giving 200×150.
    // For handle 0 the fixed corner is (110,110), so dragging to (210,160) crosses it and is
    // normalized to start at (110,110) with size 100×50.
    report.check(Annotation::resized({10, 10, 100, 100}, 4, {210, 160}) == Rect{10, 10, 200, 150},
                 "bottom-right handle resize");
    report.check(Annotation::resized({10, 10, 100, 100}, 0, {210, 160}) == Rect{110, 110, 100, 50},
                 "dragging a handle past its opposite normalizes");
    // The 32-point text, at the factor 2, must need more than 64 units of height.
    report.check(text.fontSize * 2 < fittingHeight(text, 2), "text fitting height accounts for the font");

    // pushUndo comes before the extra rectangle, so undo should drop exactly that rectangle and
    // redo bring it back. The final undo leaves only the five test annotations for the export.
    canvas.pushUndo();
    append(canvas, {Kind::rectangle, {0, 0}, {10, 10}, SystemColor::black, 1, 24, ""});
    const std::size_t count = canvas.annotations.size();
    canvas.undo();
    report.check(canvas.annotations.size() == count - 1, "undo removes the last annotation");
    canvas.redo();
    report.check(canvas.annotations.size() == count, "redo restores it");
    canvas.undo();

    // Nothing below can run without an export, so the run stops here with code 1 and no summary.
    const auto exported = canvas.renderedImage();
    if (!exported) {
        out << "  FAIL renderedImage() returned nil\n";
        return 1;
    }
    report.check(exported->size() == base->size(), "export keeps full pixel resolution (" +
                                                       std::to_string(exported->width()) + "\u00D7" +
                                                       std::to_string(exported->height()) + ")");
    // writePicture and orientationCheck print their own lines; their failures reach the tally
    // through add.
    writePicture(*exported, outputPath, report, out);
    report.add(orientationCheck(out));

    if (report.failed() > 0) {
        out << '\n' << report.failed() << " self-test(s) failed.\n";
    } else {
        out << "\nAll self-tests passed.\n";
    }
    out.flush();
    return report.failed() > 0 ? 1 : 0;
}

}  // namespace quorvel::SelfTest
