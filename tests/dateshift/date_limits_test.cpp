/*
 * Tests how apply and Timestamp arithmetic handle dates that a file system or a movie header
 * cannot hold. Files are made with known modification and access dates, shifted through apply, and
 * read back with statDates. A shift the target cannot keep must leave that file untouched and
 * report it as a failure with a fixed reason, while other files in the same call still change.
 * keeps probes whether a folder's file system really stores a given date, so the expectations
 * follow what this machine can do. The movie tests also read the short header dates directly and
 * compare ExifTool's view of embedded dates before and after a shift.
 */
#include "dateshift/child_process.h"
#include "dateshift/date_limits.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/movie_header_dates.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gtest/gtest.h>
#include <sys/statfs.h>

#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

constexpr Timestamp oldModified{1700000000, 123456789};  // 2023-11-14
constexpr Timestamp oldAccessed{1600000000, 987654321};  // 2020-09-13
constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

// Writes a file and sets its dates so a test can later tell whether apply moved them, then returns
// the path for use in an expression.
std::string makeFile(const std::string& path, const Timestamp& modified = oldModified) {
    writeText(path, "content");
    EXPECT_TRUE(setDates(path, modified, oldAccessed));
    return path;
}

// A scratch folder on a tmpfs, which stores any 64-bit date; absent where there is none.
std::unique_ptr<ScratchFolder> memoryFolder() {
    struct statfs info {};
    // Null unless statfs succeeds on /dev/shm and reports the one type accepted here. Callers then
    // test only the ordinary temporary folder, or skip.
    if (statfs("/dev/shm", &info) != 0 || info.f_type != 0x01021994) return nullptr;
    ScopedEnvironment inMemory("TMPDIR", "/dev/shm");
    return std::make_unique<ScratchFolder>();
}

// Whether the file system under `folder` keeps this modification date: the kernel clamps one it
// cannot store, without an error.
bool keeps(const ScratchFolder& folder, const Timestamp& date) {
    const std::string probe = makeFile(folder / "probe");
    // setDates' result is ignored because a clamp raises no error. Comparing the date read back is
    // the only way to tell.
    setDates(probe, date, date);
    const bool kept = statDates(probe).modified == date;
    std::remove(probe.c_str());
    return kept;
}

// ext2/3/4 and tmpfs, whose limits the rules know exactly rather than guess at.
bool limitsKnownExactly(const std::string& folder) {
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 && (info.f_type == 0xEF53 || info.f_type == 0x01021994);
}

TEST(DateLimitsTest, ApplyRefusesWhatTheFileSystemWouldClampAndShiftsWhatItKeeps) {
    ScratchFolder disk;
    const auto memory = memoryFolder();
    if (!memory) std::cout << "[ NOTE     ] no tmpfs at /dev/shm: only the temporary folder's file system is tried\n";
    // Targets run in the order created, modified, accessed, embedded. 99999 days is about 274
    // years, far enough that some file systems must clamp it, while the -1 day case moves two
    // targets at once.
    const struct {
        std::int64_t days;
        DateShiftTargets targets;
    } cases[] = {
        {-99999, {false, true, false, false}},
        {99999, {false, true, false, false}},
        {-99999, {false, false, true, false}},
        {-1, {false, true, true, false}},
    };
    int n = 0;
    // The cases run on the temporary folder's file system and, when one exists, on tmpfs. n gives
    // every case its own file.
    for (const ScratchFolder* folder : {&disk, memory.get()}) {
        if (folder == nullptr) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(folder->path() + " " + std::to_string(c.days) + " days " + c.targets.summary());
            const std::string file = makeFile(*folder / ("file" + std::to_string(n++)));
            const std::int64_t shift = c.days * 86400;
            // keeps is asked only about the date the case moves: modified if targeted, otherwise
            // accessed. For example, -99999 days on accessed probes 1600000000 - 8639913600
            // seconds.
            const Timestamp chosen = c.targets.modified ? oldModified : oldAccessed;
            const bool storable = keeps(*folder, chosen.plusSeconds(shift));
            // Where the rules are conservative they may refuse what could be stored, never the other way.
            if (storable && !limitsKnownExactly(folder->path())) continue;

            // {c.days, 0, 0} is days, hours and minutes. No ExifTool path is passed, since no
            // embedded date is targeted.
            const DateShiftApplyResult result = apply({file}, {c.days, 0, 0}, c.targets, std::nullopt);

            const StatDates after = statDates(file);
            if (storable) {
                EXPECT_EQ(result.updated, 1);
                EXPECT_TRUE(result.failures.empty());
                EXPECT_EQ(after.modified, c.targets.modified ? oldModified.plusSeconds(shift) : oldModified);
                EXPECT_EQ(after.accessed, c.targets.accessed ? oldAccessed.plusSeconds(shift) : oldAccessed);
            } else {
                EXPECT_EQ(result.updated, 0);
                EXPECT_EQ(result.failed, 1);
                ASSERT_EQ(result.failures.size(), 1u);
                EXPECT_EQ(result.failures[0].path, file);
                EXPECT_EQ(result.failures[0].reason, "date outside what this file system can store");
                // A refused file keeps both dates exactly, so no shift is half applied.
                EXPECT_EQ(after.modified, oldModified);
                EXPECT_EQ(after.accessed, oldAccessed);
            }
        }
    }
}

TEST(DateLimitsTest, AShiftBeyondTheLargestCountableDateFailsForThatFileAlone) {
    // plusSecondsChecked gives nullopt when the seconds would leave the int64 range, and carries
    // the nanoseconds unchanged: {max-1, 7} plus 1 is {max, 7}.
    EXPECT_EQ((Timestamp{largest - 1, 7}.plusSecondsChecked(1)), (Timestamp{largest, 7}));
    EXPECT_EQ((Timestamp{largest, 7}.plusSecondsChecked(1)), std::nullopt);
    EXPECT_EQ((Timestamp{smallest, 0}.plusSecondsChecked(-1)), std::nullopt);

    const auto memory = memoryFolder();
    if (!memory) GTEST_SKIP() << "no tmpfs at /dev/shm to hold dates that far out";
    // Each far file sits one hour from an int64 limit, so a one-day shift overflows. The near file
    // in the same call must still move by exactly one day.
    const struct {
        Timestamp modified;
        std::int64_t days;
    } cases[] = {{{largest - 3600, 5}, 1}, {{smallest + 3600, 5}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modified.seconds);
        const std::string far = makeFile(*memory / "far", c.modified);
        if (statDates(far).modified != c.modified) GTEST_SKIP() << "this tmpfs does not keep such dates";
        const std::string near = makeFile(*memory / "near");

        const DateShiftApplyResult result = apply({far, near}, {c.days, 0, 0}, {false, true, false, false}, std::nullopt);

        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(result.failed, 1);
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].path, far);
        EXPECT_EQ(result.failures[0].reason, "date outside what this file system can store");
        EXPECT_EQ(statDates(far).modified, c.modified);
        EXPECT_EQ(statDates(near).modified, oldModified.plusSeconds(c.days * 86400));
    }
}

TEST(MovieHeaderDatesTest, ReadsEveryShortHeaderDateWhereverTheMovieBoxIs) {
    ScratchFolder folder;
    // The instant written as creation_time below, 13:30 UTC.
    const std::int64_t made = BerlinTime::utc(2024, 3, 15, 13, 30, 0);
    const std::vector<std::int64_t> six(6, made);  // movie, track and media header: created, modified
    // end.mp4 keeps ffmpeg's default layout with the movie box after the media data, while
    // faststart moves it to the front. The mkv, the jpg, the text file and a movie whose header
    // dates are zero all give an empty list.
    const struct {
        const char* name;
        const char* metadata;
        std::vector<std::int64_t> dates;
    } cases[] = {
        {"end.mp4", "-metadata creation_time=2024-03-15T13:30:00Z", six},
        {"front.mp4", "-movflags faststart -metadata creation_time=2024-03-15T13:30:00Z", six},
        {"clip.mov", "-metadata creation_time=2024-03-15T13:30:00Z", six},
        {"undated.mp4", "", {}},  // zero is no date
        {"clip.mkv", "-metadata creation_time=2024-03-15T13:30:00Z", {}},
        {"still.jpg", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / c.name;
        // Names ending in .jpg become images; every other name becomes a movie made with the
        // case's metadata options.
        ASSERT_TRUE(std::string_view(c.name).ends_with(".jpg") ? makeImage(file) : makeMovie(file, c.metadata));
        EXPECT_EQ(readShortMovieHeaderDates(QuietFile(file)), c.dates);
    }
    writeText(folder / "notes.txt", "not a movie");
    EXPECT_TRUE(readShortMovieHeaderDates(QuietFile(folder / "notes.txt")).empty());
}

// Every date ExifTool sees in the file, other than the file system's.
std::string embeddedDates(const std::string& exiftool, const std::string& path) {
    // Runs ExifTool through perl with / as the working folder. -a keeps duplicate tags, -G1
    // prefixes each with its group, -s prints tag names and -time:all limits the output to date
    // tags.
    const ChildOutcome outcome = runChildProcess("/usr/bin/perl", {exiftool, "-a", "-G1", "-s", "-time:all", path}, "/");
    std::istringstream lines(outcome.standardOutput);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("[System]")) kept += line + "\n";
    }
    return kept;
}

// ExifTool would move the movie's Keys and item-list dates and leave the 32-bit header ones: the
// file would end with dates that disagree. Such a movie is left whole and counted as failed.
TEST(DateLimitsTest, AMovieWhoseHeaderCannotHoldTheNewDatesKeepsEveryDate) {
    const auto exiftool = resolvedExiftoolPath();
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    ScratchFolder folder;
    const std::string clip = folder / "clip.mp4", phone = folder / "phone.mov", photo = folder / "photo.jpg";
    ASSERT_TRUE(makeMovie(clip, "-metadata creation_time=2024-03-15T13:30:00Z -metadata date=2024-03-15T14:30:00+0100"));
    ASSERT_TRUE(makeMovie(phone, "-movflags use_metadata_tags -metadata com.apple.quicktime.creationdate=2024-03-15T14:30:00+0100 "
                                 "-metadata creation_time=2024-03-15T13:30:00Z"));
    ASSERT_TRUE(makeImage(photo));
    writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});

    // Shifting about 274 years either way from 2024 lands outside 1904 to 2040, the range named in
    // the failure reason.
    for (const std::int64_t days : {99999, -99999}) {
        SCOPED_TRACE(days);
        std::vector<std::string> before;
        for (const std::string& movie : {clip, phone}) {
            before.push_back(embeddedDates(*exiftool, movie));
            // Each movie must show some date before the shift; otherwise an unchanged read-back
            // would prove nothing.
            ASSERT_NE(before.back().find("Date"), std::string::npos) << before.back();
            ASSERT_TRUE(setDates(movie, oldModified, oldAccessed));  // after ExifTool's reading moved them
        }
        const std::string photoBefore = embeddedDates(*exiftool, photo);

        // Only embedded dates are targeted, so ExifTool's path is passed. The photo has no header
        // limit and is the one file updated.
        const DateShiftApplyResult result = apply({clip, phone, photo}, {days, 0, 0}, {false, false, false, true}, exiftool);

        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(result.failed, 2);
        ASSERT_EQ(result.failures.size(), 2u);
        // Failures keep the order in which the files were given: clip, then phone.
        const std::string reason = "movie header cannot hold dates before 1904 or after 2040";
        EXPECT_EQ(result.failures[0].path, clip);
        EXPECT_EQ(result.failures[0].reason, reason);
        EXPECT_EQ(result.failures[1].path, phone);
        EXPECT_EQ(result.failures[1].reason, reason);
        for (const std::string& movie : {clip, phone}) {
            // The file-system dates set before apply must also be unchanged, which shows neither
            // movie was written.
            EXPECT_EQ(statDates(movie).modified, oldModified) << movie;
            EXPECT_EQ(statDates(movie).accessed, oldAccessed) << movie;
        }
        EXPECT_EQ(embeddedDates(*exiftool, clip), before[0]);
        EXPECT_EQ(embeddedDates(*exiftool, phone), before[1]);
        EXPECT_NE(embeddedDates(*exiftool, photo), photoBefore);  // ExifTool did run, over the photo alone
    }
}

}  // namespace
}  // namespace quorvel
