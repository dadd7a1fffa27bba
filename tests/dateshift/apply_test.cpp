/*
 * Checks DateShiftEngine::apply and setAccessDate against real files in a scratch folder: which of
 * the created, modified, accessed and embedded dates move, by exactly how much, and how each file
 * lands in the result's updated, failed, failures and creationUnchanged fields. ApplyTest gives
 * every file the same known modified and accessed dates, so each expectation is either the old
 * value plus the offset's total seconds or the old value untouched. EmbeddedApplyTest adds JPEGs
 * with a fixed taken date and needs a resolved ExifTool path, skipping locally or failing on CI
 * without one. Helpers damage a JPEG's EXIF block in place and run a job as an unprivileged user
 * in a forked child.
 */
#include "dateshift/date_shift_engine.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

// Both dates carry nonzero nanoseconds, so an apply that rounded to the second would fail the
// equality checks below.
constexpr Timestamp oldModified{1700000000, 123456789};
constexpr Timestamp oldAccessed{1600000000, 987654321};
// Exact text expected in exifError whenever embedded dates are targeted but no usable ExifTool
// path is given.
const char* const noExifTool = "Embedded media dates need ExifTool next to this app.";

class ApplyTest : public ::testing::Test {
protected:
    // Each call writes a fresh file and pins its modified and accessed dates, so a failed setDates
    // shows up here rather than as skewed expectations later.
    std::string makeFile(const std::string& name) {
        const std::string path = folder / name;
        writeText(path, "content");
        EXPECT_TRUE(setDates(path, oldModified, oldAccessed));
        return path;
    }

    ScratchFolder folder;
};

TEST_F(ApplyTest, ShiftsChosenDatesToTheNanosecondAndLeavesTheOthersAlone) {
    // The first field counts days and the second hours, as the other tests' 86400 and 3600
    // multiples show; this test relies only on totalSeconds, whatever that sum comes to.
    const DateShiftOffset offset{2, -3, 15};
    const std::int64_t shift = offset.totalSeconds();
    // Target order is created, modified, accessed, embedded; embedded stays false so no ExifTool
    // is needed, and the last case targets nothing yet still counts the file as updated.
    const DateShiftTargets cases[] = {
        {false, true, false, false}, {false, false, true, false}, {false, true, true, false},
        {true, true, true, false},   {true, false, false, false}, {false, false, false, false},
    };
    int n = 0;
    for (const auto& targets : cases) {
        SCOPED_TRACE(targets.summary());
        const std::string file = makeFile("file" + std::to_string(n++));
        // Every case with created set relies on this: on a file system without settable creation
        // dates, apply reports the file in creationUnchanged instead of changing it.
        ASSERT_FALSE(canSetCreationDate(file)) << "the scratch folder's file system can set creation dates";
        const StatDates before = statDates(file);

        const DateShiftApplyResult result = apply({file}, offset, targets, std::nullopt);

        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(result.creationUnchanged, targets.created ? 1 : 0);
        EXPECT_FALSE(result.exifError.has_value());
        const StatDates after = statDates(file);
        EXPECT_EQ(after.modified, targets.modified ? oldModified.plusSeconds(shift) : oldModified);
        EXPECT_EQ(after.accessed, targets.accessed ? oldAccessed.plusSeconds(shift) : oldAccessed);
        // The birth time read back must equal the one read before apply, even when created was
        // targeted.
        EXPECT_EQ(after.born, before.born);
    }
}

TEST_F(ApplyTest, AFileThatIsGoneCountsAsFailedAndTheRestGoOn) {
    const std::string first = makeFile("first"), last = makeFile("last");
    // The middle path never existed; with a one-day-back offset apply must still handle the path
    // after it, so a failure does not stop the run.
    const DateShiftApplyResult result =
        apply({first, folder / "gone", last}, {-1, 0, 0}, {false, true, true, false}, std::nullopt);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.failed, 1);
    for (const auto& file : {first, last}) {
        // -86400 is the {-1, 0, 0} offset in seconds.
        EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(-86400));
        EXPECT_EQ(statDates(file).accessed, oldAccessed.plusSeconds(-86400));
    }
    // With no files at all, asking for embedded dates without ExifTool still yields the error, so
    // the check does not wait for a file.
    EXPECT_EQ(apply({}, {1, 0, 0}, {true, true, true, true}, std::nullopt).exifError, noExifTool);
    // Without the embedded target the same empty list yields neither an update nor a failure.
    const auto nothing = apply({}, {1, 0, 0}, {true, true, true, false}, std::nullopt);
    EXPECT_EQ(nothing.updated + nothing.failed, 0);
}

// A file without embedded dates is updated; a photo whose embedded date stayed put is not.
TEST_F(ApplyTest, FileDatesAreShiftedWhateverBecomesOfExifTool) {
    const std::string failing = folder / "failing-exiftool";
    // The script writes "broken" to standard error and exits with status 2; its case expects that
    // text back as exifError.
    writeText(failing, "print STDERR \"broken\\n\"; exit 2;\n");
    // Each case pairs an ExifTool path (none, a path that does not exist, the failing script) with
    // the run's error and the per-photo reason apply must report.
    const struct {
        std::optional<std::string> exiftool;
        std::optional<std::string> exifError;
        const char* photoFailure;
    } cases[] = {{std::nullopt, noExifTool, "file dates shifted, embedded date not changed: ExifTool not found"},
                 {folder / "missing", noExifTool, "file dates shifted, embedded date not changed: ExifTool not found"},
                 {failing, "broken", "file dates shifted, embedded date not changed: ExifTool failed"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exiftool.value_or("no ExifTool"));
        const std::string file = makeFile("file" + std::to_string(n));
        const std::string photo = folder / ("photo" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(makeImage(photo));
        writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));

        // Only modified and embedded are targeted; the plain file has nothing embedded and counts
        // as updated, while the photo lands only in failures.
        const DateShiftApplyResult result = apply({file, photo}, {1, 0, 0}, {false, true, false, true}, c.exiftool);

        EXPECT_EQ(result.exifError, c.exifError);
        EXPECT_EQ(result.updated, 1);
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].path, photo);
        EXPECT_EQ(result.failures[0].reason, c.photoFailure);
        // Even the photo whose embedded date could not change has its modified date moved one day,
        // and neither file's accessed date moves because accessed was not targeted.
        for (const std::string& path : {file, photo}) {
            EXPECT_EQ(statDates(path).modified, oldModified.plusSeconds(86400));
            EXPECT_EQ(statDates(path).accessed, oldAccessed);
        }
    }
}

TEST_F(ApplyTest, SetAccessDateTouchesNothingElseAndReportsTheSystemError) {
    const std::string file = makeFile("file");
    // -1 s plus 0.75 s puts the wanted date a quarter second before 1970, a negative second with a
    // positive nanosecond part.
    const Timestamp wanted{-1, 750'000'000};  // before 1970, to the nanosecond
    // An empty optional means success; the modified date must come through the call untouched.
    EXPECT_FALSE(setAccessDate(file, wanted).has_value());
    EXPECT_EQ(statDates(file).accessed, wanted);
    EXPECT_EQ(statDates(file).modified, oldModified);

    const auto error = setAccessDate(folder / "gone", wanted);
    ASSERT_TRUE(error.has_value());
    // The error carries the errno of the failed system call along with a fixed description.
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_EQ(error->description, "Could not set accessed date");
}

// A user attribute can be planted on any file system; it must not pass for a creation date.
TEST_F(ApplyTest, NeverClaimsACreationDateItCouldNotSet) {
    const std::string file = makeFile("planted");
    // The bytes only need to be recognisable afterwards; their values mean nothing here.
    const unsigned char planted[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (setxattr(file.c_str(), "user.cifs.creationtime", planted, sizeof planted, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    // The planted attribute must not make the file look able to take a creation date; apply must
    // count the file in creationUnchanged and leave the attribute byte for byte as planted.
    EXPECT_FALSE(canSetCreationDate(file));
    const DateShiftApplyResult result = apply({file}, {1, 0, 0}, {true, false, false, false}, std::nullopt);
    EXPECT_EQ(result.creationUnchanged, 1);
    unsigned char after[8] = {};
    ASSERT_EQ(getxattr(file.c_str(), "user.cifs.creationtime", after, sizeof after), 8);
    EXPECT_EQ(std::memcmp(after, planted, sizeof planted), 0);
}

// ExifTool keeps the modification date only to the second and moves the access date when it
// reads: both must end up exactly where the user's choice puts them.
TEST_F(ApplyTest, ExifToolLeavesNoTraceInTheFileDates) {
    // Skips locally, fails on CI, when no ExifTool can be found.
    const auto exiftool = resolvedExiftoolPath();
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    BerlinTime zone;
    // Cases cover the embedded date alone, everything but created one day back, and a two-hour
    // shift of modified and embedded, where 14:30 plus two hours displays as 16:30.
    const struct {
        DateShiftOffset offset;
        DateShiftTargets targets;
        const char* embedded;
    } cases[] = {
        {{1, 0, 0}, {false, false, false, true}, "2024-03-16 14:30 (Date taken)"},
        {{-1, 0, 0}, {false, true, true, true}, "2024-03-14 14:30 (Date taken)"},
        {{0, 2, 0}, {false, true, false, true}, "2024-03-15 16:30 (Date taken)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targets.summary() + " " + c.offset.display());
        const std::string photo = folder / ("photo" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(makeImage(photo));
        writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        // An access date older than the modification date is one that reading moves.
        ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));

        const DateShiftApplyResult result = apply({photo}, c.offset, c.targets, exiftool);

        // The streamed message dereferences exifError only when the expectation failed, that is,
        // when it holds a value.
        EXPECT_FALSE(result.exifError.has_value()) << *result.exifError;
        EXPECT_EQ(result.updated, 1);
        const std::int64_t shift = c.offset.totalSeconds();
        const StatDates after = statDates(photo);
        // The access date must match exactly even where accessed is not targeted, although
        // ExifTool reading the file can move it.
        EXPECT_EQ(after.modified, c.targets.modified ? oldModified.plusSeconds(shift) : oldModified);
        EXPECT_EQ(after.accessed, c.targets.accessed ? oldAccessed.plusSeconds(shift) : oldAccessed);
        EXPECT_EQ(readEmbeddedDate(photo).display, c.embedded);
    }
}

// A file system that cannot hold a date clamps it without an error (ext4 stops at 1901): the
// file reads back wrong and must count as failed, not as updated.
TEST_F(ApplyTest, ADateTheFileSystemCannotHoldFails) {
    const std::string probe = makeFile("probe");
    // -8,000,000,000 seconds is about 253 years before 1970, past the 1901 limit named above; if
    // the probe reads it back intact, this file system holds such dates and the test has nothing
    // to show.
    const Timestamp farBack{-8'000'000'000, 0};
    ASSERT_TRUE(setDates(probe, farBack, farBack));
    if (statDates(probe).modified == farBack) GTEST_SKIP() << "this file system holds dates centuries back";
    const std::string file = makeFile("file");

    // 99999 days back from the old modified date lands about 274 years earlier, so the file system
    // clamps it and the mismatch on read-back must turn into a failure.
    const DateShiftApplyResult result = apply({file}, {-99999, 0, 0}, {false, true, false, false}, std::nullopt);

    EXPECT_EQ(result.updated, 0);
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].path, file);
    // Only the part of the reason naming the storage limit is fixed.
    EXPECT_THAT(result.failures[0].reason, ::testing::HasSubstr("outside what this file system can store"));
}

// --- Embedded dates, through ExifTool and read back ----------------------------------------

constexpr Timestamp taken{1710509400, 0};  // 2024-03-15 14:30 in Berlin

class EmbeddedApplyTest : public ApplyTest {
protected:
    // Runs after the members are initialised, so exiftool already holds the resolved path here.
    void SetUp() override {
        if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    }

    // A JPEG taken at 2024-03-15 14:30, with the old file dates.
    std::string makePhoto(const std::string& path) {
        EXPECT_TRUE(makeImage(path)) << path;
        writeExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        EXPECT_TRUE(setDates(path, oldModified, oldAccessed));
        return path;
    }

    // The photo (all names of it) moved by exactly `shift`, embedded and modified dates alike.
    void expectShifted(const std::string& photo, std::int64_t shift) const {
        EXPECT_EQ(statDates(photo).modified, oldModified.plusSeconds(shift)) << photo;
        // Accessed is never targeted in this fixture, so it must keep the old value.
        EXPECT_EQ(statDates(photo).accessed, oldAccessed) << photo;
        EXPECT_EQ(readEmbeddedDate(photo).value, taken.plusSeconds(shift)) << photo;
    }

    BerlinTime zone;
    std::optional<std::string> exiftool = resolvedExiftoolPath();
    // Created and accessed stay off, so only modified and embedded dates are expected to move.
    const DateShiftTargets modifiedAndEmbedded{false, true, false, true};
};

TEST_F(EmbeddedApplyTest, EachFileMovesOnceWhateverNamesLeadToIt) {
    for (const std::int64_t days : {1, -1}) {
        SCOPED_TRACE(days);
        const std::string photo = makePhoto(folder / ("photo" + std::to_string(days) + ".jpg"));
        const std::string hardLink = photo + ".hard.jpg", symbolicLink = photo + ".symbolic.jpg";
        // Both extra names reach the same file as photo; a shift applied once per name would show
        // in expectShifted as two or three days.
        std::filesystem::create_hard_link(photo, hardLink);
        std::filesystem::create_symlink(photo, symbolicLink);

        const DateShiftApplyResult result =
            apply({symbolicLink, photo, hardLink}, {days, 0, 0}, modifiedAndEmbedded, exiftool);

        // Each of the three names counts as updated, yet expectShifted checks that the file moved
        // by the offset once.
        EXPECT_EQ(result.updated, 3);
        EXPECT_THAT(result.failures, ::testing::IsEmpty());
        expectShifted(photo, days * 86400);
    }
}

// The ways a JPEG's EXIF block is found broken: each makes ExifTool refuse the file.
enum class Damage { entryCount, pointerPastEnd, truncatedApp1, app1LengthOverwritten };

// Reads the whole file, finds the EXIF header, rewrites one spot per damage kind, then writes the
// bytes back over the original.
void damage(const std::string& path, Damage kind) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Takes the first occurrence of the six-byte header, which in these test photos opens the APP1
    // segment's payload.
    const std::size_t exif = bytes.find(std::string("Exif\0\0", 6));
    ASSERT_NE(exif, std::string::npos);
    const std::size_t tiff = exif + 6;
    // A TIFF header starting with 'M' stores numbers big-endian; anything else is read as
    // little-endian.
    const bool big = bytes[tiff] == 'M';
    auto read = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        // Assembles size bytes into one number in the TIFF byte order; bytes 00 08 with size 2
        // give 8 big-endian and 2048 little-endian.
        for (int i = 0; i < size; ++i) value |= std::uint32_t(std::uint8_t(bytes[at + i])) << 8 * (big ? size - 1 - i : i);
        return value;
    };
    auto write = [&](std::size_t at, int size, std::uint32_t value) {
        for (int i = 0; i < size; ++i) bytes[at + i] = char(value >> 8 * (big ? size - 1 - i : i));
    };
    // The four bytes after the byte-order mark and magic number hold IFD0's offset, counted from
    // the TIFF start.
    const std::size_t ifd0 = tiff + read(tiff + 4, 4);
    switch (kind) {
    case Damage::entryCount:
        // An IFD's first two bytes count its entries; 0xFFFF claims 65535 of them, far more than
        // the block holds.
        write(ifd0, 2, 0xFFFF);
        break;
    case Damage::pointerPastEnd:
        // Entries are 12 bytes each after the two-byte count, with the two-byte tag first and the
        // four-byte value or offset at +8.
        for (std::size_t entry = ifd0 + 2; entry < ifd0 + 2 + 12 * read(ifd0, 2); entry += 12) {
            if (read(entry, 2) == 0x8769) write(entry + 8, 4, 0xFFFFFF00);  // where the Exif block is
        }
        break;
    case Damage::truncatedApp1:
        // Keeps only 40 bytes from the header on, cutting the EXIF block and everything after it.
        bytes.resize(exif + 40);
        break;
    case Damage::app1LengthOverwritten:
        // The two bytes just before the header are the APP1 length field; 0xFFF0 announces far
        // more data than the segment holds.
        bytes[exif - 2] = char(0xFF);
        bytes[exif - 1] = char(0xF0);
        break;
    }
    // Written in binary with truncation, so the truncatedApp1 case really shrinks the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(EmbeddedApplyTest, WhatExifToolCannotChangeFailsWithItsReasonAndTheRestStillShift) {
    const std::string good = makePhoto(folder / "good.jpg");
    std::vector<std::string> broken;
    // The Damage value goes into the file name, giving each damaged photo its own path.
    for (const Damage kind : {Damage::entryCount, Damage::pointerPastEnd, Damage::truncatedApp1, Damage::app1LengthOverwritten}) {
        broken.push_back(makePhoto(folder / ("damaged" + std::to_string(int(kind)) + ".jpg")));
        damage(broken.back(), kind);
    }
    // An empty JPEG and a text file named .mov are expected to be refused by ExifTool as well, so
    // they join the broken list.
    broken.push_back(folder / "empty.jpg");
    writeText(broken.back(), "");
    broken.push_back(folder / "text.mov");
    writeText(broken.back(), "not a movie\n");
    const std::string notes = folder / "notes.txt";  // no embedded dates at all: nothing to fail
    writeText(notes, "a text among the photos\n");
    std::vector<std::string> paths{good, notes};
    // Broken files go between good and notes, so paths reads good, the six broken ones, notes;
    // failures must come back in that same order.
    paths.insert(paths.begin() + 1, broken.begin(), broken.end());
    // All dates are reset last because writeText and damage rewrote the files, which moves their
    // modification dates.
    for (const std::string& path : paths) ASSERT_TRUE(setDates(path, oldModified, oldAccessed));

    const DateShiftApplyResult result = apply(paths, {0, 5, 0}, modifiedAndEmbedded, exiftool);

    EXPECT_EQ(result.exifError, std::nullopt);
    // Only good and notes count as updated; every broken file is a failure while the run itself
    // reports no exifError.
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.failed, static_cast<std::int64_t>(broken.size()));
    ASSERT_EQ(result.failures.size(), broken.size());
    for (std::size_t i = 0; i < broken.size(); ++i) {
        EXPECT_EQ(result.failures[i].path, broken[i]);
        // ExifTool's own words follow in brackets: "Corrupted JPEG image", "Format error in file" ...
        EXPECT_THAT(result.failures[i].reason, ::testing::StartsWith("file dates shifted, embedded date not changed: "
                                                                     "ExifTool could not write the file ("));
    }
    // 5 * 3600 seconds is the {0, 5, 0} offset.
    expectShifted(good, 5 * 3600);
    // The file dates were asked for too, and were set wherever ExifTool failed.
    for (const std::string& path : paths) EXPECT_EQ(statDates(path).modified, oldModified.plusSeconds(5 * 3600)) << path;
}

// ExifTool refuses a shift to before 1970 once an earlier file of the same command held that
// date, although the file alone shifts fine.
TEST_F(EmbeddedApplyTest, DatesBefore1970ShiftAmongLaterOnesAndARefusedOneSaysWhatChanged) {
    // Rewrites the EXIF with both a taken and a digitized date, then resets the file dates that
    // the rewrite moved.
    const auto photoOf = [&](const std::string& name, const char* taken, const char* created) {
        const std::string path = makePhoto(folder / name);
        writeExif(path, {{"Exif.Photo.DateTimeOriginal", taken}, {"Exif.Photo.DateTimeDigitized", created}});
        EXPECT_TRUE(setDates(path, oldModified, oldAccessed));
        return path;
    };
    const std::string future = photoOf("2040.jpg", "2040:01:01 10:00:00", "2040:01:01 10:00:00");
    const std::string old = photoOf("1965.jpg", "1965:06:01 10:00:00", "1965:06:01 10:00:00");
    // Taken in 2020, its digitized date says 1965: nothing tells beforehand that it needs a
    // command of its own.
    const std::string scan = photoOf("scan.jpg", "2020:06:01 10:00:00", "1965:06:01 10:00:00");
    // Dereferences the parse result, so every text passed here must parse as an EXIF date.
    const auto takenAt = [](const char* text) { return *parseExif(text); };

    // One day forward: future and old shift, while scan, whose 1965 digitized date follows old in
    // the same command, is refused.
    const DateShiftApplyResult forward = apply({future, old, scan}, {1, 0, 0}, modifiedAndEmbedded, exiftool);

    EXPECT_EQ(forward.updated, 2);
    ASSERT_EQ(forward.failures.size(), 1u);
    EXPECT_EQ(forward.failures[0].path, scan);
    // The reason says the file dates moved but not all embedded ones, and passes ExifTool's own
    // message on after "ExifTool: ".
    EXPECT_EQ(forward.failures[0].reason, "file dates shifted, embedded dates not all changed: ExifTool: "
                                          "Shift results in negative time when shifting CreateDate");
    // The modified date still moves on all three, scan included.
    for (const std::string& path : {future, old, scan}) EXPECT_EQ(statDates(path).modified, oldModified.plusSeconds(86400));
    EXPECT_EQ(readEmbeddedDate(future).value, takenAt("2040:01:02 10:00:00"));
    EXPECT_EQ(readEmbeddedDate(old).value, takenAt("1965:06:02 10:00:00"));

    // Shifting back one day restores both photos; old's pre-1970 dates move here without refusal.
    const DateShiftApplyResult backward = apply({future, old}, {-1, 0, 0}, modifiedAndEmbedded, exiftool);

    EXPECT_EQ(backward.updated, 2);
    EXPECT_THAT(backward.failures, ::testing::IsEmpty());
    EXPECT_EQ(readEmbeddedDate(future).value, takenAt("2040:01:01 10:00:00"));
    EXPECT_EQ(readEmbeddedDate(old).value, takenAt("1965:06:01 10:00:00"));
}

TEST_F(EmbeddedApplyTest, NamesExifToolCannotTakeStillHaveTheirEmbeddedDatesShifted) {
    for (const std::int64_t days : {2, -2}) {
        SCOPED_TRACE(days);
        const std::string sub = folder / std::to_string(days);
        std::filesystem::create_directory(sub);
        // A line feed, a carriage return and a very long file name; apply must shift these as
        // fully as any ordinary name.
        const std::string lineFeed = makePhoto(sub + "/line\nfeed.jpg");
        const std::string carriageReturn = makePhoto(sub + "/carriage\rreturn.jpg");
        const std::string longName = makePhoto(sub + "/" + std::string(246, 'n') + ".jpg");
        // 246 characters plus ".jpg" make a 250-character file name.
        ASSERT_EQ(longName.size() - sub.size() - 1, 250u);

        const DateShiftApplyResult result =
            apply({lineFeed, carriageReturn, longName}, {days, 0, 0}, modifiedAndEmbedded, exiftool);

        EXPECT_EQ(result.updated, 3);
        EXPECT_THAT(result.failures, ::testing::IsEmpty());
        for (const std::string& photo : {lineFeed, carriageReturn, longName}) expectShifted(photo, days * 86400);
    }
}

// Runs `job` as a user other than root, in a child process when we are root (who may write in
// every folder); its exit status, or -1 when it could not run so.
int runAsOrdinaryUser(const std::function<int()>& job) {
    // Without root the job runs in this process and its value is returned directly.
    if (::geteuid() != 0) return job();
    const pid_t child = ::fork();
    // In the child, supplementary groups go first and the group IDs before the user IDs, since
    // once root is given up the process could no longer change them.
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // Exit status 100 marks a failed identity switch and the parent maps it to -1, so a job
        // returning 100 reads the same way; _exit keeps the parent's exit handlers from running in
        // the child.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(100);
        ::_exit(job());
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait, a child ended by a signal and the status 100.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

TEST_F(EmbeddedApplyTest, APhotoInAFolderWeCannotWriteToStillHasItsEmbeddedDateShifted) {
    const std::string locked = folder / "locked";
    std::filesystem::create_directory(locked);
    // Made before the folder is locked, since afterwards no new file could be created in it.
    const std::string photo = makePhoto(locked + "/photo.jpg");
    if (::geteuid() == 0) {
        // The photo is the other user's own; the folders above it are open to pass through.
        ASSERT_EQ(::chown(photo.c_str(), 65534, 65534), 0);
        // As root, the scratch folder is opened so the other user can pass through to locked.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    }
    // Read and execute only: the photo stays reachable, but no file can be created beside it.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    // The record of ExifTool's temporary files goes to the state folder, which must be the user's.
    const std::string state = folder / "state";
    std::filesystem::create_directory(state);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
    }
    // The checks run inside the job because expectations in a forked child would not reach the
    // parent; the exit status carries the outcome back.
    const int status = runAsOrdinaryUser([&] {
        // The state folder is set only within the job, for the apply call it makes.
        const ScopedEnvironment stateHome("XDG_STATE_HOME", state);
        // Status 2 means the user can write the folder after all, so the test would prove nothing.
        if (::access(locked.c_str(), W_OK) == 0) return 2;
        const DateShiftApplyResult result = apply({photo}, {1, 0, 0}, modifiedAndEmbedded, exiftool);
        // Reasons go to standard error so a failing child still shows why.
        for (const auto& failure : result.failures) std::fprintf(stderr, "%s\n", failure.reason.c_str());
        return result.updated == 1 && result.failed == 0 && !result.exifError ? 0 : 1;
    });
    ::chmod(locked.c_str(), 0755);

    if (status == -1) QUORVEL_SKIP_OR_FAIL_ON_CI("cannot run as another user here");
    ASSERT_NE(status, 2) << "the folder is writable all the same";
    EXPECT_EQ(status, 0);
    // Checked in the parent after the folder is opened again: the photo moved exactly one day.
    expectShifted(photo, 86400);
}

}  // namespace
}  // namespace quorvel
