/*
 * Chooses one run mode by searching the whole argument list for fixed options, the program path
 * included, in a set order. The first option found wins wherever it stands, so "--selftest" beats
 * "--uitest" even when it comes later. Only the self-test and UI snapshot modes carry an operand.
 */
#include "run_mode.h"

#include <algorithm>

namespace quorvel {
namespace {

using Arguments = std::vector<std::string>;

Arguments::const_iterator findOption(const Arguments& arguments, const char* option) {
    return std::find(arguments.begin(), arguments.end(), option);
}

// The operand is whatever follows the option, even when it looks like another option.
std::string operandAfter(const Arguments& arguments, Arguments::const_iterator option, const char* fallback) {
    const auto next = std::next(option);
    // When the option is last, the fallback is used: {"quorvel", "--uitest"} gives "./uitest".
    return next != arguments.end() ? *next : fallback;
}

}  // namespace

RunModeChoice chooseRunMode(const Arguments& arguments) {
    if (const auto it = findOption(arguments, "--selftest"); it != arguments.end()) {
        return {RunMode::editorSelfTest, operandAfter(arguments, it, "selftest.png")};
    }
    if (findOption(arguments, "--dateshift-selftest") != arguments.end()) {
        return {RunMode::dateShiftSelfTest, {}};
    }
    if (const auto it = findOption(arguments, "--uitest"); it != arguments.end()) {
        return {RunMode::uiSnapshot, operandAfter(arguments, it, "./uitest")};
    }
    // The date commands read the rest of the line themselves.
    for (const char* command : {"--shift-dates", "--set-dates-to-embedded"}) {
        // Both date commands share one mode.
        if (findOption(arguments, command) != arguments.end()) return {RunMode::shiftDates, {}};
    }
    if (findOption(arguments, "--undo-date-change") != arguments.end()) return {RunMode::undoDateChange, {}};
    // A line with none of these options, or no arguments at all, runs the application.
    return {RunMode::application, {}};
}

}  // namespace quorvel
