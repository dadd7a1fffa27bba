#include "app/application_main.h"
#include "app/program_entry.h"
#include "app/run_mode.h"
#include "dateshift/date_shift_self_test.h"
#include "dateshift/leftovers.h"
#include "dateshift/shift_dates_command.h"
#include "dateshift/undo_date_change_command.h"
#include "platform/platform_loader.h"
#include "selfcheck/self_test.h"
#include "selfcheck/ui_test_delegate.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Self-test modes must run on machines without a display; Qt's offscreen platform serves them.
void useOffscreenPlatformWithoutDisplay() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

}  // namespace

// Everything after the start that `quorvel` settled: loaded by it as quorvel-program (see program_entry.h).
extern "C" __attribute__((visibility("default"))) int quorvel_program_main(int argc, char** argv,
                                                                          const quorvel::ProgramStart* start) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const quorvel::RunModeChoice choice = quorvel::chooseRunMode(arguments);
    // The date commands need neither a display nor the toolkit. What killed runs left goes first,
    // so that it is not in the way of this one.
    if (choice.mode == quorvel::RunMode::shiftDates) {
        quorvel::removeLeftoversOfKilledRuns();
        return quorvel::ShiftDatesCommand::run({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
    }
    if (choice.mode == quorvel::RunMode::undoDateChange) {
        quorvel::removeLeftoversOfKilledRuns();
        return quorvel::UndoDateChangeCommand::run({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
    }

    useOffscreenPlatformWithoutDisplay();
    quorvel::PlatformLoader::useNativeQtPlatform();
    QApplication application(argc, argv);

    switch (choice.mode) {
    case quorvel::RunMode::editorSelfTest:
        return quorvel::SelfTest::run(QString::fromStdString(choice.operand));
    case quorvel::RunMode::dateShiftSelfTest:
        return quorvel::DateShiftSelfTest::run();
    case quorvel::RunMode::uiSnapshot: {
        quorvel::UITestDelegate delegate(QString::fromStdString(choice.operand));
        delegate.applicationDidFinishLaunching();
        application.exec();
        // Whatever could or could not be written, the mode succeeds.
        return 0;
    }
    case quorvel::RunMode::shiftDates:  // these two ran above, before the toolkit
    case quorvel::RunMode::undoDateChange:
    case quorvel::RunMode::application:
        return quorvel::runApplication({arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()},
                                       start->workingDirectory, start->listener);
    }
    return 0;
}
static_assert(std::is_same_v<decltype(&quorvel_program_main), quorvel::ProgramEntry>);
