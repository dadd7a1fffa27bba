/*
 * Runs the date-shift engine's built-in checks and writes one line per check to the given stream,
 * with the Report counting every failure. The text checks run first and need no files. Then a
 * scratch folder is made under the temporary folder, and the file checks run there in order: write
 * a sample, set its base dates, collect it, snapshot it, shift it by one day, snapshot it again,
 * and finally shift a tiny JPEG with ExifTool. An error that ends the file checks early counts as
 * one failure, and the folder is removed whatever happened.
 */
#include "dateshift/date_shift_self_test.h"

#include "dateshift/creation_date.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/file_dates.h"
#include "dateshift/temporary_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::DateShiftSelfTest {

namespace {

// A complete baseline JPEG of one mid-grey 8-bit pixel, 159 bytes: JFIF 1.1 header, one
// quantisation table, a one-component frame, one DC and one AC Huffman table of a single
// one-bit code each, a scan of one byte, and the end marker. No EXIF or other metadata.
constexpr std::array<unsigned char, 159> minimalJPEG{
    0xFF, 0xD8,                                                        // start of image
    0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,      // JFIF 1.1
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,                          // aspect 1:1, no thumbnail
    0xFF, 0xDB, 0x00, 0x43, 0x00,                                      // 8-bit quantisation table 0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01,              // baseline frame, 8 bits, 1 x 1
    0x01, 0x01, 0x11, 0x00,                                            // one component, table 0
    0xFF, 0xC4, 0x00, 0x14, 0x00,                                      // DC table 0
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,              // code "0": difference 0
    0xFF, 0xC4, 0x00, 0x14, 0x10,                                      // AC table 0
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,              // code "0": end of block
    0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,        // scan of component 1
    0x3F,                                                              // DC "0", EOB "0", padding
    0xFF, 0xD9,                                                        // end of image
};

constexpr Timestamp baseDate{1'700'000'000, 0};  // 2023-11-14 22:13:20 UTC
constexpr std::string_view noCreationDates = "the temporary folder's file system cannot set creation dates";

// Gathers the output of the checks: check and fail add to the failure count, while skip and info
// only print, so a skipped check never changes the exit status.
class Report {
public:
    explicit Report(std::ostream& out) : out(out) {}

    void check(bool passed, std::string_view name) {
        out << (passed ? "  ok  " : "  FAIL") << ' ' << name << '\n';
        if (!passed) ++failures;
    }
    void skip(std::string_view text) { out << "  skip " << text << '\n'; }
    void info(std::string_view text) { out << "  info " << text << '\n'; }
    void fail(std::string_view text) {
        out << "  FAIL " << text << '\n';
        ++failures;
    }
    // Prints the closing line and gives the exit status: 0 when no check failed, otherwise 1,
    // whatever the number of failures.
    int summarise() {
        out << '\n';
        if (failures == 0) {
            out << "Date Shift self-tests passed.\n";
        } else {
            out << failures << " Date Shift self-test(s) failed.\n";
        }
        return failures == 0 ? 0 : 1;
    }

private:
    std::ostream& out;
    int failures = 0;
};

void checkTexts(Report& report) {
    const DateShiftOffset sample{3, -5, 7};
    // Worked number: 3·86400 − 5·3600 + 7·60 = 259200 − 18000 + 420 = 241620 seconds, so the signs
    // of the fields add up rather than apply to the total.
    report.check(sample.totalSeconds() == 3 * 86400 - 5 * 3600 + 7 * 60, "offset seconds");
    // The net total here is 2·86400 − 3·3600 + 15·60 = 162900 s, which is 1 day 21 h 15 min, so
    // the ExifTool text shows the net duration and not the typed fields.
    report.check(DateShiftOffset{2, -3, 15}.exif() == "0:0:1 21:15:0", "exif shift uses net duration");
    report.check(DateShiftOffset{-1, 0, 0}.exif().starts_with("-"), "negative offset prefixes ExifTool shift");
    report.check(DateShiftEngine::parseExif("2024:03:15 14:30:00").has_value(), "parses EXIF DateTimeOriginal");
}

// Sets the base date as creation and modification date; the modification date alone where the
// file system keeps creation dates to itself.
std::optional<PosixError> setBaseDates(const std::string& path, bool withCreation) {
    PosixError error;
    // Only the `failed` result stops here, and its error is returned; any other result goes on to
    // set the modification date, whose error, if there is one, is returned instead.
    if (withCreation &&
        DateShiftEngine::setCreationDate(path, baseDate, &error) == DateShiftEngine::CreationDateChange::failed) {
        return error;
    }
    return DateShiftEngine::setModifiedDate(path, baseDate);
}

// Cuts toward zero for the check labels, so 86399.7 prints as "86399" and −0.5 prints as "0".
std::string wholeSeconds(double seconds) { return std::to_string(static_cast<std::int64_t>(std::trunc(seconds))); }

std::optional<PosixError> checkExifTool(const std::string& folder, Report& report) {
    const std::optional<std::string> exiftool = DateShiftEngine::resolvedExiftoolPath();
    if (!exiftool) {
        report.skip("ExifTool not bundled in this test binary");
        return std::nullopt;
    }
    report.info("ExifTool at " + *exiftool);
    const std::string tiny = folder + "/tiny.jpg";
    const std::string_view bytes(reinterpret_cast<const char*>(minimalJPEG.data()), minimalJPEG.size());
    if (auto error = writeNewFileAtomically(tiny, bytes)) return error;
    // "0:0:1 0:0:0" asks ExifTool to move the dates by one day, in the form that
    // DateShiftOffset::exif produces.
    const DateShiftEngine::ExifShiftReport shifted = DateShiftEngine::runExifShift({tiny}, "0:0:1 0:0:0", *exiftool);
    if (const auto message = shifted.error ? shifted.error : shifted.notChanged.front()) {
        report.fail("ExifTool shift: " + *message);
    } else {
        report.check(true, "ExifTool shift ran");
    }
    return std::nullopt;
}

// The checks on real files in the scratch folder; the error that ended them early, if any.
std::optional<PosixError> checkFiles(const std::string& folder, Report& report) {
    const std::string sample = folder + "/sample.txt";
    if (auto error = writeNewFileAtomically(sample, "hello")) return error;
    // Decides once whether the creation-date checks run or are reported as skipped, and whether
    // setBaseDates sets the creation date at all.
    const bool creationSettable = DateShiftEngine::canSetCreationDate(sample);
    if (auto error = setBaseDates(sample, creationSettable)) return error;

    const std::vector<std::string> collected = DateShiftEngine::collect({folder});
    report.check(std::find(collected.begin(), collected.end(), sample) != collected.end(),
                 "collects files inside a dropped folder");

    PosixError error;
    const std::optional<FileDateSnapshot> first = DateShiftEngine::snapshot(sample, &error);
    if (!first) return error;
    if (creationSettable) {
        // The tolerance of under 2 seconds allows for file systems that round or truncate stored
        // times.
        report.check(std::abs(first->created.secondsSince(baseDate)) < 2, "creation date round-trips");
    } else {
        report.skip("creation date round-trips: " + std::string(noCreationDates));
    }

    // A one-day offset on the created, modified and accessed dates, leaving the embedded date
    // alone.
    const DateShiftApplyResult result =
        DateShiftEngine::apply({sample}, DateShiftOffset{1, 0, 0}, DateShiftTargets{true, true, true, false}, std::nullopt);
    report.check(result.updated == 1 && result.failed == 0, "filesystem apply updates one file");

    const std::optional<FileDateSnapshot> second = DateShiftEngine::snapshot(sample, &error);
    if (!second) return error;
    // The delta is taken against the first snapshot rather than baseDate, so it measures only what
    // apply changed, and 86400 ± 2 seconds is expected.
    const double createdDelta = second->created.secondsSince(first->created);
    if (creationSettable) {
        report.check(std::abs(createdDelta - 86400) < 2,
                     "created shifted by one day (delta " + wholeSeconds(createdDelta) + "s)");
    } else {
        report.skip("created shifted by one day: " + std::string(noCreationDates));
    }
    const double modifiedDelta = second->modified.secondsSince(first->modified);
    report.check(std::abs(modifiedDelta - 86400) < 2,
                 "modified shifted by one day (delta " + wholeSeconds(modifiedDelta) + "s)");

    return checkExifTool(folder, report);
}

}  // namespace

int run(std::ostream& out) {
    Report report(out);
    checkTexts(report);

    namespace fs = std::filesystem;
    // The suffix from newUuidText gives the run its own folder, which remove_all later deletes
    // together with everything the checks wrote into it.
    const std::string folder = temporaryFolder() + "/qvl-dateshift-" + newUuidText();
    std::error_code created;
    fs::create_directories(folder, created);
    // When the folder cannot be made, the failure is counted and the file checks are skipped, but
    // the summary still runs.
    if (created) {
        report.fail(folder + ": " + created.message());
    } else {
        if (const auto error = checkFiles(folder, report)) report.fail(error->description);
        // Errors while removing the folder are ignored and do not change the result.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    return report.summarise();
}

}  // namespace quorvel::DateShiftSelfTest
