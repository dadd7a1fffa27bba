/*
 * Checks the choice of run mode and its operand against a table of command lines. The cases show
 * that options must match exactly (no case change, no "=value", no trailing space), and that the
 * first element is searched too. The option after --selftest or --uitest is taken as its operand,
 * with a default when none follows. Among the self tests and snapshot mode, whichever the table
 * shows winning takes precedence over --shift-dates, --set-dates-to-embedded and
 * --undo-date-change.
 */
#include "app/run_mode.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The title becomes the test's name, so each title must be unique and made of letters, digits and
// underscores.
struct RunModeCase {
    const char* title;
    std::vector<std::string> arguments;
    RunModeChoice expected;
};

class RunModeTest : public testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeTest, ChoosesModeAndOperand) {
    EXPECT_EQ(chooseRunMode(GetParam().arguments), GetParam().expected);
}

// The last argument names each generated test after its case's title in place of an index.
INSTANTIATE_TEST_SUITE_P(
    Table, RunModeTest,
    testing::Values(
        RunModeCase{"no_arguments", {"quorvel"}, {RunMode::application, ""}},
        RunModeCase{"open_image_is_application", {"quorvel", "--open", "/tmp/a.png"}, {RunMode::application, ""}},
        RunModeCase{"selftest_with_path", {"quorvel", "--selftest", "out.png"}, {RunMode::editorSelfTest, "out.png"}},
        RunModeCase{"selftest_last_uses_default", {"quorvel", "--selftest"}, {RunMode::editorSelfTest, "selftest.png"}},
        RunModeCase{"selftest_operand_may_be_an_option",
                    {"quorvel", "--selftest", "--dateshift-selftest"},
                    {RunMode::editorSelfTest, "--dateshift-selftest"}},
        RunModeCase{"selftest_beats_earlier_uitest",
                    {"quorvel", "--uitest", "dir", "--selftest"},
                    {RunMode::editorSelfTest, "selftest.png"}},
        RunModeCase{"first_selftest_gives_operand",
                    {"quorvel", "--selftest", "a.png", "--selftest", "b.png"},
                    {RunMode::editorSelfTest, "a.png"}},
        RunModeCase{"dateshift_beats_uitest", {"quorvel", "--dateshift-selftest", "--uitest"}, {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"dateshift_after_uitest", {"quorvel", "--uitest", "d", "--dateshift-selftest"}, {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"uitest_with_folder", {"quorvel", "--uitest", "shots"}, {RunMode::uiSnapshot, "shots"}},
        RunModeCase{"uitest_last_uses_default", {"quorvel", "--uitest"}, {RunMode::uiSnapshot, "./uitest"}},
        RunModeCase{"shift_dates", {"quorvel", "--dry-run", "--shift-dates", "a.jpg"}, {RunMode::shiftDates, ""}},
        RunModeCase{"selftest_beats_shift_dates", {"quorvel", "--shift-dates", "--selftest"}, {RunMode::editorSelfTest, "selftest.png"}},
        RunModeCase{"dateshift_selftest_beats_shift_dates",
                    {"quorvel", "--shift-dates", "--days", "1", "--dateshift-selftest"},
                    {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"uitest_beats_shift_dates", {"quorvel", "--uitest", "--shift-dates"}, {RunMode::uiSnapshot, "--shift-dates"}},
        RunModeCase{"undo_date_change", {"quorvel", "--undo-date-change"}, {RunMode::undoDateChange, ""}},
        RunModeCase{"dateshift_selftest_beats_undo_date_change",
                    {"quorvel", "--undo-date-change", "--dateshift-selftest"},
                    {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"set_dates_to_embedded", {"quorvel", "a.jpg", "--set-dates-to-embedded"}, {RunMode::shiftDates, ""}},
        RunModeCase{"dateshift_selftest_beats_set_dates_to_embedded",
                    {"quorvel", "--set-dates-to-embedded", "--dateshift-selftest"},
                    {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"shift_dates_with_value_not_recognised", {"quorvel", "--shift-dates=1"}, {RunMode::application, ""}},
        RunModeCase{"program_path_is_searched", {"--dateshift-selftest"}, {RunMode::dateShiftSelfTest, ""}},
        RunModeCase{"empty_list", {}, {RunMode::application, ""}},
        RunModeCase{"case_differs", {"quorvel", "--SelfTest", "--DATESHIFT-SELFTEST"}, {RunMode::application, ""}},
        RunModeCase{"option_with_value_not_recognised", {"quorvel", "--selftest=out.png", "--uitest=x"}, {RunMode::application, ""}},
        RunModeCase{"option_with_trailing_space", {"quorvel", "--selftest "}, {RunMode::application, ""}}),
    [](const testing::TestParamInfo<RunModeCase>& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace quorvel
