// Flattening a 5K canvas with 50 annotations, as Copy and Save do before encoding.
#include "editor/canvas_view.h"
#include "qt_benchmarks.h"
#include "synthetic_screenshot.h"


#include <benchmark/benchmark.h>

#include <memory>

namespace quorvel {
namespace {

// Ten of each kind spread over the picture, texts of a few words.
void addAnnotations(CanvasView& canvas, int count) {
    const Color palette[] = {SystemColor::red, SystemColor::orange, SystemColor::green, SystemColor::blue, SystemColor::purple};
    for (int i = 0; i < count; ++i) {
        const auto kind = static_cast<Annotation::Kind>(i % 5);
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

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runQtBenchmarks(argc, argv, [] {
        auto canvas = std::make_unique<quorvel::CanvasView>(quorvel::syntheticScreenshot(), 2);
        quorvel::addAnnotations(*canvas, 50);
        benchmark::RegisterBenchmark("export/5k_canvas_50_annotations", quorvel::exportCanvas, std::ref(*canvas))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        return canvas;
    });
}
