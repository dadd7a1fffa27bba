// Flattening a 5K canvas with 50 annotations, as Copy and Save do before encoding.
#include "editor/canvas_view.h"
#include "qt_benchmarks.h"
#include "synthetic_screenshot.h"


#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace quorvel {
namespace {

// Spread over the picture: the first `redactions` pixelate and blur boxes in turn, then the five
// outlined kinds and texts of a few words in turn.
void addAnnotations(CanvasView& canvas, int count, int redactions = 0) {
    const Color palette[] = {SystemColor::red, SystemColor::orange, SystemColor::green, SystemColor::blue, SystemColor::purple};
    for (int i = 0; i < count; ++i) {
        const auto kind = i < redactions ? (i % 2 == 0 ? Annotation::Kind::pixelate : Annotation::Kind::blur)
                                         : static_cast<Annotation::Kind>(i % 5);
        const Point p1{100.0 + (i % 10) * 480, 100.0 + (i / 10) * 540};
        const Point p2 = p1 + Point{400, kind == Annotation::Kind::text ? 120.0 : 300.0};
        const std::string text = kind == Annotation::Kind::text ? "Annotated text number " + std::to_string(i) : "";
        canvas.annotations.push_back(std::make_shared<Annotation>(
            Annotation{kind, p1, p2, palette[i % 5], 3.0 + i % 4, 24, text}));
    }
}

void exportCanvas(benchmark::State& state, CanvasView& canvas) {
    // In a running editor the fonts and glyphs are loaded by the time anyone exports; here the first
    // export would load them.
    canvas.renderedImage();
    for (auto _ : state) {
        const auto image = canvas.renderedImage();
        if (!image) {
            state.SkipWithError("no bitmap");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

// Every export after the redaction boxes have moved by a pixel, so that none of their patches is kept.
void exportCanvasAfterMovingRedactions(benchmark::State& state, CanvasView& canvas) {
    canvas.renderedImage();
    double step = 1;
    for (auto _ : state) {
        for (const AnnotationPtr& a : canvas.annotations) {
            if (a->isRedaction()) {
                a->p1.x += step;
                a->p2.x += step;
            }
        }
        step = -step;
        const auto image = canvas.renderedImage();
        if (!image) {
            state.SkipWithError("no bitmap");
            return;
        }
        benchmark::DoNotOptimize(image->constBits());
    }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runQtBenchmarks(argc, argv, [] {
        auto canvases = std::make_unique<std::array<std::unique_ptr<quorvel::CanvasView>, 2>>();
        auto& [plain, redacted] = *canvases;
        plain = std::make_unique<quorvel::CanvasView>(quorvel::syntheticScreenshot(), 2);
        quorvel::addAnnotations(*plain, 50);
        benchmark::RegisterBenchmark("export/5k_canvas_50_annotations", quorvel::exportCanvas, std::ref(*plain))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        redacted = std::make_unique<quorvel::CanvasView>(quorvel::syntheticScreenshot(), 2);
        quorvel::addAnnotations(*redacted, 50, 20);
        benchmark::RegisterBenchmark("export/5k_canvas_50_annotations_10_pixelate_10_blur", quorvel::exportCanvas,
                                     std::ref(*redacted))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("export/5k_canvas_50_annotations_10_pixelate_10_blur_moved",
                                     quorvel::exportCanvasAfterMovingRedactions, std::ref(*redacted))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        return canvases;
    });
}
