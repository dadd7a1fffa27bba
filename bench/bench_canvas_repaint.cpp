// One repaint of the editor's canvas view while an annotation is dragged: a 5K capture at scale 2
// with 200 annotations, shown at magnification 0.5 in a 1440 × 810 viewport.
#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"
#include "qt_benchmarks.h"
#include "synthetic_screenshot.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace quorvel {
namespace {

// A 20 × 10 grid of every kind, each cell 256 × 288 pixels.
void fillWithAnnotations(CanvasView& canvas) {
    const Color colors[] = {SystemColor::red, SystemColor::yellow, SystemColor::green, SystemColor::blue,
                            SystemColor::purple};
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 20; ++column) {
            const int i = row * 20 + column;
            const auto kind = static_cast<Annotation::Kind>(i % 5);
            const Point origin{column * 256.0 + 24, row * 288.0 + 24};
            const std::string text = kind == Annotation::Kind::text ? "Label " + std::to_string(i) : "";
            canvas.annotations.push_back(std::make_shared<Annotation>(
                Annotation{kind, origin, origin + Point{200, 160}, colors[i % 5], 2.0 + i % 5, 18, text}));
        }
    }
}

// Each step moves the grabbed annotation by a pixel and repaints the whole viewport, as the view does
// for every pointer movement of a drag.
void repaintWhileDragging(benchmark::State& state, CanvasScrollView& view) {
    CanvasView* canvas = view.canvas();
    // The rectangle of the middle cell, grabbed by its corner, which lies on its stroke.
    const Point grab = canvas->annotations[5 * 20 + 10]->p1;
    canvas->select(nullptr);  // so that the corner is no handle of a selection
    canvas->mouseDown({grab});
    if (!std::holds_alternative<CanvasView::Moving>(canvas->dragMode())) {
        state.SkipWithError("nothing was grabbed");
        return;
    }
    double step = 1;
    for (auto _ : state) {
        step = -step;
        canvas->mouseDragged({grab + Point{step, step}});
        view.viewport()->repaint();
    }
    canvas->mouseUp({grab});
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    quorvel::useOffscreenPlatformUnlessChosen();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto* canvas = new quorvel::CanvasView(quorvel::syntheticScreenshot(), 2);
    quorvel::fillWithAnnotations(*canvas);
    canvas->setTool(quorvel::ToolKind::select);
    quorvel::CanvasScrollView view(canvas);
    view.resize(1440, 810);
    view.setMagnification(0.5);
    view.centerOn(canvas->boundingRect().center());
    view.show();
    QApplication::processEvents();  // the first paint, which also scales the picture for this zoom
    benchmark::RegisterBenchmark("repaint/5k_canvas_200_annotations_zoom_0.5_dragging", quorvel::repaintWhileDragging,
                                 std::ref(view))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
