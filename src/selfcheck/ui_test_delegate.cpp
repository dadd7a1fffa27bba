/*
 * Snapshot mode: renders the editor and the selection overlay on the synthetic sample picture and
 * saves each one as a PNG in the output folder. applicationDidFinishLaunching drives the run: it
 * creates the folder, renders the editor with populateForUITest's annotations, renders two overlay
 * states, then schedules the exit. write is the shared sink: it grabs the widget, encodes a PNG in
 * memory, writes the file and prints one line.
 */
#include "selfcheck/ui_test_delegate.h"

#include "capture/overlay_view.h"
#include "editor/canvas_view.h"
#include "editor/window/editor_window_controller.h"
#include "image_output/image_output.h"
#include "platform/app_activation.h"
#include "platform/screen_numbers.h"
#include "selfcheck/sample_image.h"
#include "ui/main_menu_builder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <utility>

namespace quorvel {
namespace {

// A nested loop lets queued paint and layout events run for the given time; the single-shot timer
// tied to the loop quits it.
void runEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

UITestDelegate::UITestDelegate(QString outputDirectory, std::ostream& out)
    : outputDirectory(std::move(outputDirectory)), out(out) {}

void UITestDelegate::applicationDidFinishLaunching() {
    // Like the menu-bar application, the mode starts without a taskbar presence.
    AppActivation::setPolicy(ActivationPolicy::accessory);
    MainMenuBuilder::install(EditorWindowController::toolMenuItems());
    // The folder is made before either render, so each write has somewhere to go.
    QDir().mkpath(outputDirectory);
    renderEditor();
    renderOverlay();
    // The exit is queued on the application, so it takes effect only once control is back in the
    // main event loop.
    QTimer::singleShot(std::chrono::milliseconds(200), qApp, [] { QCoreApplication::exit(0); });
}

void UITestDelegate::renderEditor() {
    const std::optional<QImage> sample = SampleImage::make(1600, 1000);
    if (!sample) {
        return;
    }
    EditorWindowController* editor = EditorWindowController::open(*sample, 2, QStringLiteral("sample"));
    QWidget* content = editor != nullptr ? editor->centralWidget() : nullptr;
    if (content == nullptr) {
        return;
    }
    // Annotations are added before polishing and the pause, so the grabbed picture shows them with
    // the first one selected.
    populateForUITest(*editor);
    editor->ensurePolished();
    content->update();
    // 250 ms of events lets the window lay out and paint before it is grabbed.
    runEventLoopFor(std::chrono::milliseconds(250));
    write(*content, QStringLiteral("editor.png"));
    editor->hide();
}

void UITestDelegate::renderOverlay() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const double w = screen->geometry().width();
    const double h = screen->geometry().height();
    const double s = screen->devicePixelRatio();
    // The sample is made in device pixels: a 1920×1080 screen at ratio 1.5 gives 2880×1620, while
    // the shot's rectangle stays in logical units.
    const std::optional<QImage> sample = SampleImage::make(static_cast<int>(w * s), static_cast<int>(h * s));
    if (!sample) {
        return;
    }
    const DisplayShot shot{ScreenNumbers::number(screen), *sample, {0, 0, w, h}, s, screen};

    OverlayView idle(shot);
    // Only the mouse position is set, so the idle overlay shows no selection.
    idle.mouse = {0.42 * w, 0.55 * h};
    write(idle, QStringLiteral("overlay-idle.png"));

    OverlayView selecting(shot);
    const Rect selection{0.22 * w, 0.28 * h, 0.44 * w, 0.38 * h};
    // With the anchor at the selection's top-left and current and mouse at its bottom-right, the
    // overlay draws a drag in progress. On a 1000×800 screen that drag runs from (220,224) to
    // (660,528).
    selecting.anchor = Point{selection.minX(), selection.minY()};
    selecting.current = selecting.mouse = Point{selection.maxX(), selection.maxY()};
    write(selecting, QStringLiteral("overlay-selecting.png"));
}

void UITestDelegate::write(QWidget& view, const QString& name) {
    const QPixmap bitmap = view.grab();
    if (bitmap.isNull()) {
        out << "  FAIL could not create a bitmap for " << name.toStdString() << '\n';
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means encoding and file writing fail with separate messages.
    if (!bitmap.toImage().save(&buffer, "PNG")) {
        out << "  FAIL could not encode " << name.toStdString() << '\n';
        return;
    }
    const QString path = outputDirectory + QLatin1Char('/') + name;
    if (const auto failure = ImageOutput::writeFile(path, bytes)) {
        out << "  FAIL writing " << path.toStdString() << ": " << failure->toStdString() << '\n';
        return;
    }
    // The size printed is the widget's, not the grabbed bitmap's.
    out << "  ok   wrote " << path.toStdString() << " (" << view.width() << "\u00d7" << view.height() << ")\n";
    out.flush();
}

void populateForUITest(EditorWindowController& editor) {
    CanvasView* canvas = editor.canvas();
    const auto add = [canvas](Annotation::Kind kind, Point p1, Point p2, Color color, double lineWidth,
                              double fontSize, std::string text = {}) {
        canvas->annotations.push_back(
            std::make_shared<Annotation>(Annotation{kind, p1, p2, color, lineWidth, fontSize, std::move(text)}));
    };
    add(Annotation::Kind::rectangle, {140, 120}, {640, 420}, SystemColor::red, 3, 24);
    add(Annotation::Kind::ellipse, {760, 140}, {1180, 420}, SystemColor::blue, 5, 24);
    add(Annotation::Kind::arrow, {300, 780}, {720, 520}, SystemColor::orange, 6, 24);
    add(Annotation::Kind::text, {780, 640}, {1480, 730}, SystemColor::yellow, 3, 28, "Annotated with Quorvel");
    // The rectangle, added first, becomes the selection.
    canvas->select(canvas->annotations.front());
    canvas->update();
}

}  // namespace quorvel
