#pragma once

#include <string>
#include <vector>

namespace quorvel {

enum class RunMode { editorSelfTest, dateShiftSelfTest, uiSnapshot, shiftDates, undoDateChange, application };

struct RunModeChoice {
    RunMode mode = RunMode::application;
    // Output path of the editor self-test or output folder of the snapshot mode; empty otherwise.
    std::string operand;

    bool operator==(const RunModeChoice&) const = default;
};

// Picks the one run mode an argument list asks for. Element 0 (the program path) is searched too.
RunModeChoice chooseRunMode(const std::vector<std::string>& arguments);

}  // namespace quorvel
