/*
 * Tests the shift-dates command in two layers. A table of argument lists is checked against the
 * parsed Request or the named UsageError, and each usage error is also run through the command to
 * check its status and output. The run tests make files with known dates in a scratch folder, call
 * run with a Request and no ExifTool path, then compare the printed plan, the summary and the
 * dates stat reports. FlushHook deletes a file at the first flush of the output, so a file goes
 * missing between the printed plan and the write. The last fixture adds a photo with an EXIF date
 * taken and a file without one.
 */
#include "dateshift/shift_dates_command.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace quorvel {
namespace {

using ShiftDatesCommand::Change;
using ShiftDatesCommand::Request;
using ShiftDatesCommand::UsageError;
using ::testing::HasSubstr;

// --- Reading the command line ------------------------------------------------------------------

struct ParseCase {
    // Also serves as the generated test name, so each title must be unique and use only letters,
    // digits and underscores.
    const char* title;
    std::vector<std::string> arguments;
    std::variant<Request, UsageError> expected;
};

// Lets a failing case print as its title instead of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.title; }

class ShiftDatesParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShiftDatesParseTest, ReadsRequestOrNamesTheUsageError) {
    const ParseCase& c = GetParam();
    // The whole variant is compared, so a case passes only when parse picks the same alternative
    // and its contents match.
    EXPECT_EQ(ShiftDatesCommand::parse(c.arguments), c.expected);
    // A usage error ends the whole command with status 2 and the usage text, before any file is looked at.
    if (std::holds_alternative<UsageError>(c.expected)) {
        std::ostringstream out;
        std::ostringstream err;
        // This is the argument-list overload of run; the run tests below use the overload that
        // takes a ready Request.
        EXPECT_EQ(ShiftDatesCommand::run(c.arguments, out, err), ShiftDatesCommand::usageError);
        EXPECT_EQ(out.str(), "");
        EXPECT_THAT(err.str(), HasSubstr(std::get<UsageError>(c.expected).message));
        EXPECT_THAT(err.str(), HasSubstr(ShiftDatesCommand::usage()));
    }
}

// Designated initialisation leaves every other target false.
constexpr DateShiftTargets onlyModified{.modified = true};

// The offsets show the field order days, hours, minutes: "--days 1" gives {1, 0, 0} and "--minutes
// -5" gives {0, 0, -5}. The limits are inclusive, so -99999 and 99999 pass and 100000 fails. A
// negative value is read as a number, not an option. Fields are kept as given even when they
// cancel out, as 1 day and -24 hours do; only an all-zero offset is refused. Set-dates requests
// carry an empty offset and Change::setToEmbedded.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftDatesParseTest,
    ::testing::Values(
        ParseCase{"defaults_to_the_window_targets", {"--shift-dates", "--days", "1", "a.jpg"}, Request{{1, 0, 0}, defaultTargets, false, {"a.jpg"}}},
        ParseCase{"exactly_the_targets_named",
                  {"--shift-dates", "--accessed", "--minutes", "-5", "--embedded", "a", "b"},
                  Request{{0, 0, -5}, {.accessed = true, .embedded = true}, false, {"a", "b"}}},
        ParseCase{"options_after_paths_and_dry_run",
                  {"a", "--shift-dates", "--modified", "--hours", "-99999", "--dry-run", "--days", "99999"},
                  Request{{99999, -99999, 0}, onlyModified, true, {"a"}}},
        ParseCase{"fields_that_cancel_out_are_kept", {"--shift-dates", "--days", "1", "--hours", "-24", "a"}, Request{{1, -24, 0}, defaultTargets, false, {"a"}}},
        ParseCase{"double_dash_ends_options",
                  {"--shift-dates", "--days", "1", "--", "--modified", "-x"},
                  Request{{1, 0, 0}, defaultTargets, false, {"--modified", "-x"}}},
        ParseCase{"lone_dash_is_a_path", {"--shift-dates", "--days", "1", "-"}, Request{{1, 0, 0}, defaultTargets, false, {"-"}}},
        ParseCase{"unknown_option", {"--shift-dates", "--day", "1", "a"}, UsageError{"unknown option --day"}},
        ParseCase{"option_with_value_is_unknown", {"--shift-dates", "--days=1", "a"}, UsageError{"unknown option --days=1"}},
        ParseCase{"number_missing", {"--shift-dates", "a", "--hours"}, UsageError{"--hours needs a number"}},
        ParseCase{"not_a_number", {"--shift-dates", "--days", "one", "a"}, UsageError{"--days: \"one\" is not a whole number"}},
        ParseCase{"not_whole", {"--shift-dates", "--days", "1.5", "a"}, UsageError{"--days: \"1.5\" is not a whole number"}},
        ParseCase{"plus_sign_refused", {"--shift-dates", "--days", "+1", "a"}, UsageError{"--days: \"+1\" is not a whole number"}},
        ParseCase{"beyond_64_bits", {"--shift-dates", "--minutes", "99999999999999999999", "a"},
                  UsageError{"--minutes: \"99999999999999999999\" is not a whole number"}},
        ParseCase{"above_field_limit", {"--shift-dates", "--days", "100000", "a"}, UsageError{"--days: 100000 is outside -99999 to 99999"}},
        ParseCase{"below_field_limit", {"--shift-dates", "--hours", "-100000", "a"}, UsageError{"--hours: -100000 is outside -99999 to 99999"}},
        ParseCase{"offset_given_twice", {"--shift-dates", "--days", "1", "--days", "2", "a"}, UsageError{"--days given twice"}},
        ParseCase{"no_paths", {"--shift-dates", "--days", "1", "--dry-run"}, UsageError{"no file or folder given"}},
        ParseCase{"zero_offset", {"--shift-dates", "--days", "0", "a"}, UsageError{"the offset is zero: nothing to do"}},
        ParseCase{"no_offset", {"--shift-dates", "a"}, UsageError{"the offset is zero: nothing to do"}},
        ParseCase{"set_defaults_to_the_window_file_dates", {"--set-dates-to-embedded", "a"},
                  Request{{}, {.created = true, .modified = true}, false, {"a"}, Change::setToEmbedded}},
        ParseCase{"set_exactly_the_targets_named", {"--accessed", "a", "--set-dates-to-embedded", "--dry-run"},
                  Request{{}, {.accessed = true}, true, {"a"}, Change::setToEmbedded}},
        ParseCase{"set_takes_no_offset", {"--set-dates-to-embedded", "--minutes", "5", "a"},
                  UsageError{"--minutes does not go with --set-dates-to-embedded"}},
        ParseCase{"set_takes_no_embedded", {"--set-dates-to-embedded", "--embedded", "a"},
                  UsageError{"--embedded does not go with --set-dates-to-embedded"}},
        ParseCase{"set_needs_paths", {"--set-dates-to-embedded", "--modified"}, UsageError{"no file or folder given"}},
        ParseCase{"not_both_commands", {"--shift-dates", "--days", "1", "--set-dates-to-embedded", "a"},
                  UsageError{"--shift-dates and --set-dates-to-embedded do not go together"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.title); });

// --- Running it on real files ------------------------------------------------------------------

constexpr Timestamp oldModified{1700000000, 123456789};  // 2023-11-14 23:13:20 in Berlin
constexpr Timestamp oldAccessed{1600000000, 987654321};  // 2020-09-13 14:26:40 in Berlin
// One day less one hour plus half an hour: 23.5 hours.
const DateShiftOffset offset{1, -1, 30};
// Leaves out embedded dates, so these runs need no ExifTool.
constexpr DateShiftTargets modifiedAndAccessed{.modified = true, .accessed = true};

// Runs an action the first time the plan is flushed, which is after it is printed and before
// anything is written: the moment for another program to pull a file away.
class FlushHook : public std::stringbuf {
public:
    // The stringbuf base keeps everything written, so the test can still read the whole output
    // through str().
    explicit FlushHook(std::function<void()> action) : action(std::move(action)) {}

protected:
    // std::exchange empties the action before calling it, so later flushes do nothing and the file
    // is removed only once. Returning 0 reports the sync as successful.
    int sync() override {
        if (action) std::exchange(action, nullptr)();
        return 0;
    }

private:
    std::function<void()> action;
};

class ShiftDatesRunTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void. The path is returned so a file can be made and named in one line.
    std::string makeFile(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeText(path, "content");
        EXPECT_TRUE(setDates(path, oldModified, oldAccessed));
        return path;
    }
    // Worked numbers for the 23.5-hour offset (84600 s): 2023-11-14 23:13 plus 23:30 is 2023-11-15
    // 22:43, and 2020-09-13 14:26 plus 23:30 is 2020-09-14 13:56. Times are printed to the minute
    // in the local zone.
    std::string planOf(const std::string& path) const {
        return path + ": Modified 2023-11-14 23:13 → 2023-11-15 22:43; Accessed 2020-09-13 14:26 → 2020-09-14 13:56\n";
    }

    // The Berlin times in planOf and in the constants above depend on this being the local zone
    // while each test runs.
    BerlinTime berlin;
    ScratchFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ShiftDatesRunTest, DryRunPrintsThePlanForFilesAndFolderContentsAndChangesNothing) {
    const std::string loose = makeFile(folder / "a.txt");
    const std::string inside = makeFile(folder / "sub/deeper/b.txt");
    const StatDates looseBefore = statDates(loose);
    const StatDates insideBefore = statDates(inside);

    // Gives a loose file and a folder. The expected output lists the file two levels down inside
    // the folder, so folders are walked into, and the lines follow the order of the paths.
    const Request request{offset, modifiedAndAccessed, true, {loose, folder / "sub"}};
    // A dry run still reports allUpdated when nothing goes wrong.
    EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, out, err), ShiftDatesCommand::allUpdated);

    EXPECT_EQ(out.str(), planOf(loose) + planOf(inside));
    EXPECT_EQ(err.str(), "");
    for (const auto& [path, before] : {std::pair{loose, looseBefore}, std::pair{inside, insideBefore}}) {
        const StatDates after = statDates(path);
        EXPECT_EQ(after.modified, before.modified) << path;
        EXPECT_EQ(after.accessed, before.accessed) << path;
        // The creation date is checked as well, although it is not a target.
        EXPECT_EQ(after.born, before.born) << path;
    }
}

TEST_F(ShiftDatesRunTest, RealRunMovesTheChosenDatesExactlyAndSummarises) {
    const std::string file = makeFile(folder / "a.txt");

    const Request request{offset, modifiedAndAccessed, false, {file}};
    EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, out, err), ShiftDatesCommand::allUpdated);

    // Only the real run adds the summary line. The dry-run output above has none.
    EXPECT_EQ(out.str(), planOf(file) + "Done: 1 updated, 0 failed. Refresh the file manager if a date looks stale.\n");
    EXPECT_EQ(err.str(), "");
    const StatDates after = statDates(file);
    // Both dates move by exactly 84600 seconds and keep their nanoseconds.
    EXPECT_EQ(after.modified, oldModified.plusSeconds(offset.totalSeconds()));
    EXPECT_EQ(after.accessed, oldAccessed.plusSeconds(offset.totalSeconds()));
}

TEST_F(ShiftDatesRunTest, FileGoneBeforeApplyFailsTheRunAndIsNamed) {
    const std::string kept = makeFile(folder / "a.txt");
    const std::string vanishing = makeFile(folder / "b.txt");
    // The removal happens after both plan lines are printed and before anything is written.
    FlushHook hook([&] { std::filesystem::remove(vanishing); });
    std::ostream hookedOut(&hook);

    const Request request{offset, modifiedAndAccessed, false, {kept, vanishing}};
    EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, hookedOut, err), ShiftDatesCommand::someFailed);

    // Both files are still planned, but the summary counts the vanished one as failed.
    EXPECT_EQ(hook.str(), planOf(kept) + planOf(vanishing) +
                              "Done: 1 updated, 1 failed. Refresh the file manager if a date looks stale.\n");
    // The error line begins with the path, followed by the system's error text.
    EXPECT_THAT(err.str(), ::testing::StartsWith(vanishing + ": "));
    EXPECT_THAT(err.str(), HasSubstr("No such file or directory"));
    // One file failing does not stop the others from being updated.
    EXPECT_EQ(statDates(kept).modified, oldModified.plusSeconds(offset.totalSeconds()));
}

TEST_F(ShiftDatesRunTest, EmbeddedDatesWithoutExifToolChangeNothing) {
    const std::string file = makeFile(folder / "a.txt");
    const StatDates before = statDates(file);

    // out gathers both runs. Its staying empty shows that neither a dry run nor a real run prints
    // a plan once embedded dates are asked for without ExifTool.
    for (const bool dryRun : {true, false}) {
        const Request request{offset, defaultTargets, dryRun, {file}};
        EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, out, err), ShiftDatesCommand::someFailed);
    }

    EXPECT_EQ(out.str(), "");
    // The message names the package that provides ExifTool.
    EXPECT_THAT(err.str(), HasSubstr("libimage-exiftool-perl"));
    EXPECT_EQ(statDates(file).modified, before.modified);
    EXPECT_EQ(statDates(file).accessed, before.accessed);
}

TEST_F(ShiftDatesRunTest, NoExistingFileIsAUsageError) {
    // The scratch folder holds no files here, so a missing file plus an empty folder leaves
    // nothing to work on.
    const Request request{offset, modifiedAndAccessed, false, {folder / "missing.jpg", folder.path()}};
    EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, out, err), ShiftDatesCommand::usageError);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr(ShiftDatesCommand::usage()));
}

// --- Setting file dates to the embedded date ---------------------------------------------------

class SetDatesToEmbeddedRunTest : public ShiftDatesRunTest {
protected:
    // The photo needs ffmpeg, so a machine without it skips the test, while CI fails it. ASSERT
    // works here because SetUp returns void.
    void SetUp() override {
        makeFile(undated);
        if (!makeImage(photo)) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg could not make the photo");
        writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));
    }
    // The printed lines in any order: a folder walk is not sorted.
    static std::vector<std::string> lines(const std::string& text) {
        // Splits the output on newlines, dropping the newline characters, so UnorderedElementsAre
        // can match whole lines.
        std::vector<std::string> result;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) result.push_back(line);
        return result;
    }
    // The undated file gets a line of its own in the plan rather than an error.
    auto plan() const {
        return ::testing::UnorderedElementsAre(photo + ": Date taken 2024-03-15 14:30; Modified 2023-11-14 23:13 → 2024-03-15 14:30; "
                                                       "Accessed 2020-09-13 14:26 → 2024-03-15 14:30",
                                               undated + ": no embedded date, left alone");
    }

    const std::string photo = folder / "album/photo.jpg";
    const std::string undated = folder / "album/notes.txt";
    // The Request starts as a dry run; each test that needs a real run copies it and clears
    // dryRun.
    const Request request{{}, modifiedAndAccessed, true, {folder / "album"}, Change::setToEmbedded};
};

TEST_F(SetDatesToEmbeddedRunTest, DryRunChangesNothingThenTheRealRunSetsTheDatesAndCountsTheUndated) {
    const StatDates photoBefore = statDates(photo);
    const StatDates undatedBefore = statDates(undated);

    // A file with no embedded date does not make the run count as failed.
    EXPECT_EQ(ShiftDatesCommand::run(request, std::nullopt, out, err), ShiftDatesCommand::allUpdated);
    EXPECT_THAT(lines(out.str()), plan());
    for (const auto& [path, before] : {std::pair{photo, photoBefore}, std::pair{undated, undatedBefore}}) {
        const StatDates after = statDates(path);
        EXPECT_EQ(after.modified, before.modified) << path;
        EXPECT_EQ(after.accessed, before.accessed) << path;
        EXPECT_EQ(after.born, before.born) << path;
    }

    // Clears the dry run's output so that only the real run's output is checked.
    out.str("");
    Request real = request;
    real.dryRun = false;
    EXPECT_EQ(ShiftDatesCommand::run(real, std::nullopt, out, err), ShiftDatesCommand::allUpdated);
    EXPECT_THAT(out.str(), ::testing::EndsWith("Done: 1 updated, 0 failed. Refresh the file manager if a date looks stale. "
                                               "1 file(s) without an embedded date left alone.\n"));
    EXPECT_EQ(err.str(), "");
    // EXIF holds 14:30 local time. Berlin is UTC+1 on 15 March, so the expected timestamp is 13:30
    // UTC with zero nanoseconds.
    const Timestamp taken{BerlinTime::utc(2024, 3, 15, 13, 30, 0), 0};
    EXPECT_EQ(statDates(photo).modified, taken);
    EXPECT_EQ(statDates(photo).accessed, taken);
    // The undated file keeps its dates.
    EXPECT_EQ(statDates(undated).modified, undatedBefore.modified);
}

TEST_F(SetDatesToEmbeddedRunTest, PhotoGoneBeforeTheWriteFailsTheRunAndIsNamed) {
    FlushHook hook([&] { std::filesystem::remove(photo); });
    std::ostream hookedOut(&hook);
    Request real = request;
    real.dryRun = false;

    EXPECT_EQ(ShiftDatesCommand::run(real, std::nullopt, hookedOut, err), ShiftDatesCommand::someFailed);

    // 0 updated shows the undated file is not counted among the updated files.
    EXPECT_THAT(hook.str(), HasSubstr("Done: 0 updated, 1 failed."));
    EXPECT_THAT(err.str(), ::testing::StartsWith(photo + ": "));
}

}  // namespace
}  // namespace quorvel
