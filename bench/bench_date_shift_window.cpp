// The Date Shift window with 10,000 photos: importing their folder until the table is on screen,
// the live preview after one digit typed into an offset field, and the memory each listed file
// keeps.
#include "bench_support.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "qt_benchmarks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace quorvel {
namespace {

constexpr int photoCount = 10000;

std::string makePhotoFolder(const ScratchFolder& folder) {
    runToolOrExit("/usr/bin/ffmpeg",
                  {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", "photo.jpg"},
                  folder.path());
    runToolOrExit("/usr/bin/exiftool", {"-q", "-overwrite_original", "-AllDates=2024:03:15 14:30:00", "photo.jpg"},
                  folder.path());
    const std::string photos = folder / "photos";
    std::filesystem::create_directory(photos);
    copiesOf(folder / "photo.jpg", photos, "IMG", ".jpg", photoCount);
    return photos;
}

// Counts the paintings of the table's rows, to be sure each measured step ends painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QMainWindow& window) : viewport_(window.findChild<QAbstractItemView*>("table")->viewport()) {
        viewport_->installEventFilter(this);
    }
    ~PaintCounter() override { viewport_->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget* viewport_;
};

// Lets the window lay itself out and paint what changed, as the event loop would; true when the
// table was painted.
bool settle(PaintCounter& counter) {
    const int before = counter.paints;
    QCoreApplication::processEvents();
    return counter.paints > before;
}

void importAndShow(benchmark::State& state, const std::string& photos) {
    for (auto _ : state) {
        DateShiftWindowController controller;
        PaintCounter counter(*controller.window());
        controller.importPaths({photos});
        controller.showWindow();
        if (!settle(counter) || controller.snapshots().size() != photoCount) {
            state.SkipWithError("the photos were not all read and shown");
            return;
        }
        state.PauseTiming();  // closing and freeing are not part of it
        controller.window()->close();
        state.ResumeTiming();
    }
}

void typeDigit(benchmark::State& state, const std::string& photos) {
    DateShiftWindowController controller;
    controller.importPaths({photos});
    controller.showWindow();
    PaintCounter counter(*controller.window());
    settle(counter);
    auto* days = controller.window()->findChild<QLineEdit*>("daysField");
    const char* digits = "12";
    int turn = 0;
    for (auto _ : state) {
        days->selectAll();
        const QChar digit = QLatin1Char(digits[turn++ % 2]);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1 + (digit.unicode() - '1'), Qt::NoModifier, QString(digit));
        QCoreApplication::sendEvent(days, &press);
        if (!settle(counter)) {
            state.SkipWithError("the table was not painted again");
            return;
        }
    }
    if (controller.offset().days == 0) state.SkipWithError("the digit did not reach the offset");
}

// Bytes the C library's heap holds for the program: in its arenas, and in blocks mapped apart.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// "VmRSS:" is the resident memory now, "VmHWM:" its peak since resetPeakResident(), in bytes.
double resident(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

DateShiftWindowServices listingServices() {
    DateShiftWindowServices services;
    services.confirmImportAbove = photoCount;  // nobody is there to answer
    return services;
}

// What the list keeps per file once 10,000 photos are listed and shown, and how far resident
// memory rose on the way there. A first import beforehand leaves out what is made only once
// (the readers' and the fonts' set-up).
void memoryPerFile(benchmark::State& state, const std::string& photos) {
    DateShiftWindowController(listingServices()).importPaths({photos});
    for (auto _ : state) {
        DateShiftWindowController controller(listingServices());
        controller.showWindow();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const double heapBefore = heapInUse();
        const double residentBefore = resident("VmRSS:");
        resetPeakResident();
        controller.importPaths({photos});
        QCoreApplication::processEvents();
        if (controller.snapshots().size() != photoCount) {
            state.SkipWithError("the photos were not all read");
            return;
        }
        state.counters["heap_bytes_per_file"] = (heapInUse() - heapBefore) / photoCount;
        state.counters["resident_bytes_per_file"] = (resident("VmRSS:") - residentBefore) / photoCount;
        state.counters["peak_resident_bytes_per_file"] = (resident("VmHWM:") - residentBefore) / photoCount;
    }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    quorvel::useOffscreenPlatformUnlessChosen();
    QApplication application(argc, argv);
    return quorvel::runWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        const std::string photos = quorvel::makePhotoFolder(folder);
        benchmark::RegisterBenchmark("import_and_show/10000_photos", quorvel::importAndShow, std::cref(photos))
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("type_offset_digit/10000_rows", quorvel::typeDigit, std::cref(photos))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("import_memory/10000_photos", quorvel::memoryPerFile, std::cref(photos))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        std::printf("\nGoals: import and show under 2000 ms; one typed digit under 50 ms; under 1,024 bytes kept per listed file.\n");
    });
}
