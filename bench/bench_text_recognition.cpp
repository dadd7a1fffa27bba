// "Copy Text" on a full-HD capture of a text-heavy screen: 13-pixel text in lines across the display.
#include "qt_benchmarks.h"
#include "text_recognition/text_recognition.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace quorvel {
namespace {

// Draws a white 1920 × 1080 greyscale page with fifty numbered lines of 13-pixel text, then times
// three recognizer passes over it and reports the words found. The page is built once in main. It
// is handed to the benchmark through std::cref, so it must outlive the benchmark's run.
QImage textScreen() {
    auto screen = std::make_unique<QImage>(1920, 1080, QImage::Format_Grayscale8);
    screen->fill(Qt::white);
    QPainter painter(screen.get());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    const QString line = QStringLiteral("Reading the text of a capture takes one pass of the recognizer over "
                                        "every line of the picture, line number %1 of the page.");
    // Baselines start at y 24 and step 21 pixels, so row 49 lands at 24 + 49 × 21 = 1053, still
    // inside the 1080-pixel height.
    for (int row = 0; row < 50; ++row) {
        painter.drawText(QPoint(24, 24 + row * 21), line.arg(row + 1));
    }
    painter.end();
    return *screen;
}

void recognizeFullHd(benchmark::State& state, const QImage& screen) {
    // The stride is passed apart from the width because Qt scanlines may be padded.
    const GreyPixels pixels{screen.constBits(), screen.width(), screen.height(), int(screen.bytesPerLine())};
    const std::vector<std::string> languages = recognitionLanguages("en_GB.UTF-8", installedRecognitionLanguages());
    std::size_t words = 0;
    for (auto _ : state) {
        const std::optional<RecognizedText> read = recognizeText(pixels, languages);
        // An empty result skips the benchmark instead of timing a pass that read nothing.
        if (!read) {
            state.SkipWithError("Tesseract's English model is not installed");
            return;
        }
        words = read->words;
    }
    // Only the last iteration's word count is reported.
    state.counters["words"] = double(words);
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runQtBenchmarks(argc, argv, [] {
        auto screen = std::make_unique<QImage>(quorvel::textScreen());
        benchmark::RegisterBenchmark("copy_text/1920x1080_13px_text", quorvel::recognizeFullHd, std::cref(*screen))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        return screen;
    });
}
