#pragma once

#include "dateshift/owner_lock.h"
#include "dateshift/posix_error.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// ExifTool writes each file's new content to "<name>_exiftool_tmp" beside it, copies that back
// over the file and removes it; a run killed meanwhile leaves it there, as large as the photo.
// Which of these names a run may make is recorded before ExifTool starts, so that what it leaves
// can be told from anybody else's files.
namespace quorvel::ExiftoolRunner {

// One run's record: a file in the state folder listing the names, held (OwnerLock) while the run
// lasts. When it goes, ExifTool has ended: what it left of the listed files goes with it.
class TemporaryFilesRecord {
public:
    // Writes the record of `names` into `stateFolder` (made when missing), on the disk before it
    // returns; `error` is filled in when it cannot be.
    static std::optional<TemporaryFilesRecord> write(const std::string& stateFolder, std::vector<std::string> names,
                                                     PosixError& error);

    TemporaryFilesRecord(TemporaryFilesRecord&& other) noexcept
        : path(std::exchange(other.path, {})), names(std::move(other.names)), lock(std::move(other.lock)) {}
    TemporaryFilesRecord& operator=(TemporaryFilesRecord&&) = delete;
    TemporaryFilesRecord(const TemporaryFilesRecord&) = delete;
    TemporaryFilesRecord& operator=(const TemporaryFilesRecord&) = delete;
    ~TemporaryFilesRecord();

private:
    TemporaryFilesRecord(std::string path, std::vector<std::string> names, OwnerLock lock)
        : path(std::move(path)), names(std::move(names)), lock(std::move(lock)) {}

    std::string path;
    std::vector<std::string> names;
    OwnerLock lock;
};

// For every record in `stateFolder` that nobody holds any longer (its run was killed): removes
// each listed file that is still there and provably ExifTool's, then the record. A listed file
// is removed only when it is a regular file of ours (never a link), made after the record was
// written, beside a photo that is still there, and either the photo was not written since the
// record was or the two hold the same bytes: a copy-back cut short leaves the only whole copy in
// the temporary file, and that one stays.
void removeAbandonedRecords(const std::string& stateFolder);

}  // namespace quorvel::ExiftoolRunner
