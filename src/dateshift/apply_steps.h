#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"
#include "dateshift/file_dates.h"

#include <optional>
#include <string>
#include <vector>

// The steps of DateShiftEngine::apply, open to the benchmark that weighs the reading back.
namespace quorvel::DateShiftEngine {

// One file's part in an apply.
struct FileShift {
    std::optional<FileDates> before;          // its dates before anything was written
    std::optional<Timestamp> embeddedBefore;  // its embedded date then, when embedded dates shift
    // The dates it should end with, once its own dates have been written; `createdKnown` says
    // whether the creation date is one to compare.
    std::optional<FileDates> wanted;
    bool creationUnchanged = false;  // asked for, but its file system offers no way to set it
    bool leftAlone = false;          // refused before anything was written to it
    std::optional<std::string> failure;  // the first reason it failed
    // Why its embedded date did not move as asked, when its own dates were shifted all the same.
    std::optional<std::string> embeddedFailure;
};

struct ApplyRun {
    std::vector<FileShift> files;  // one per path, in order
    std::optional<std::string> exifError;
};

// Everything apply writes: ExifTool's step over all files (each then checked by reading its
// embedded date back), then each file's own dates.
ApplyRun shiftFiles(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                    const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath);

// ExifTool over every file not left alone; then each file that had an embedded date is read
// again, so that one ExifTool did not move, or moved wrongly, fails whatever ExifTool said.
// A file whose date ends near or before 1970 is shifted in a command of its own. Answers the
// message for the run as a whole, if any.
std::optional<std::string> shiftEmbedded(const std::vector<std::string>& paths, std::int64_t shift,
                                         const std::string& exifShift, const std::optional<std::string>& exiftoolPath,
                                         std::vector<FileShift>& files);

// Sets the chosen dates of the file, whose dates before are in `file`, to those in `newDates`
// (created only where its file system offers a way), and notes the dates it should end with.
void writeOwnDates(const std::string& path, const FileDates& newDates, const DateShiftTargets& targets, FileShift& file);

// Reads every written file's dates again; a file whose dates are not exactly the wanted ones
// fails, whatever the calls that set them said.
void checkFileDates(const std::vector<std::string>& paths, ApplyRun& run);

// The result: the counts, and every failed file with its reason.
DateShiftApplyResult tally(const std::vector<std::string>& paths, const ApplyRun& run);

// Why an embedded date read back after ExifTool's shift is not the one wanted, `unchanged` when
// it did not move at all; nothing when it is the wanted one.
std::optional<std::string> embeddedMismatch(const Timestamp& before, const std::optional<Timestamp>& after,
                                            std::int64_t shift, const std::string& unchanged);

}  // namespace quorvel::DateShiftEngine
