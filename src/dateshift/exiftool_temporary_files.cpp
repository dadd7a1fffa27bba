/*
 * Keeps a run's ExifTool leftovers apart from anybody else's files. Before ExifTool starts,
 * `write` makes a record file in the state folder that lists the temporary names the run may make,
 * closes it with an "end" line and holds its OwnerLock. When the record is destroyed, or when
 * `removeAbandonedRecords` finds a record nobody holds, the listed names and the record's
 * modification time go to `removeLeftovers`, and then the record is unlinked. That modification
 * time serves as the moment before ExifTool began.
 */
#include "dateshift/exiftool_temporary_files.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/quiet_file.h"
#include "dateshift/regular_file.h"
#include "dateshift/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quorvel::ExiftoolRunner {

namespace {

constexpr std::string_view namePrefix = "exiftool-run-";
constexpr std::string_view nameSuffix = ".list";
// The last line of a whole record. ExifTool starts only once the record is whole, so a record
// without it lists nothing ExifTool can have made.
constexpr std::string_view endLine = "end\n";

// Seconds first, then nanoseconds; equal times are not earlier, so a file changed in the record's
// own nanosecond counts as made after it.
bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Compares two files in 64 KiB chunks. It is false when either file cannot be opened, the sizes
// differ, or a read comes back short. For 100000 bytes it reads at offsets 0 and 65536, and the
// second read gets 34464 bytes.
bool sameBytes(const std::string& first, const std::string& second) {
    const DateShiftEngine::QuietFile a(first);
    const DateShiftEngine::QuietFile b(second);
    if (!a.isOpen() || !b.isOpen() || a.size() != b.size()) return false;
    std::array<char, 65536> left{};
    std::array<char, 65536> right{};
    for (std::uint64_t offset = 0; offset < a.size(); offset += left.size()) {
        const std::size_t got = a.readAt(offset, left.data(), left.size());
        if (got == 0 || b.readAt(offset, right.data(), got) != got || std::memcmp(left.data(), right.data(), got) != 0)
            return false;
    }
    return true;
}

// `recorded`: when the record was written, before ExifTool started.
void removeLeftovers(const std::vector<std::string>& names, const timespec& recorded) {
    // Only names with ExifTool's temporary suffix count. The lstat means a link is never followed,
    // and the file must be a regular file of ours, changed no earlier than the record.
    for (const std::string& name : names) {
        if (!name.ends_with(DateShiftEngine::exiftoolTemporarySuffix)) continue;
        struct stat temporary {};
        if (::lstat(name.c_str(), &temporary) != 0 || !S_ISREG(temporary.st_mode) || temporary.st_uid != ::geteuid() ||
            earlier(temporary.st_ctim, recorded))
            continue;
        const std::string photo = name.substr(0, name.size() - DateShiftEngine::exiftoolTemporarySuffix.size());
        struct stat original {};
        if (::stat(photo.c_str(), &original) != 0 || !S_ISREG(original.st_mode)) continue;
        // Removal needs one of two things. Either the photo is untouched since the record, so the
        // temporary file holds only unused new content, or the copy-back finished and both files
        // hold the same bytes.
        if (earlier(original.st_ctim, recorded) || sameBytes(name, photo)) ::unlink(name.c_str());
    }
}

// The names of a whole record; nothing for one cut short.
std::optional<std::vector<std::string>> namesIn(std::string_view text) {
    // Every name line must end in a newline, with "end\n" after the last one. "end\n" alone gives
    // an empty list, and a cut-off line gives nothing at all.
    if (!text.ends_with(endLine)) return std::nullopt;
    text.remove_suffix(endLine.size());
    std::vector<std::string> names;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        names.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

std::optional<TemporaryFilesRecord> TemporaryFilesRecord::write(const std::string& stateFolder,
                                                                std::vector<std::string> names, PosixError& error) {
    // Fills `error` with the code and the path, then returns nullopt for the caller to pass on.
    const auto fail = [&error](const std::string& path, int code) {
        error = {code, path + ": " + std::strerror(code)};
        return std::nullopt;
    };
    if (auto failed = makePrivateFolders(stateFolder)) {
        error = *failed;
        return std::nullopt;
    }
    const std::string path = stateFolder + "/" + std::string(namePrefix) + newUuidText() + std::string(nameSuffix);
    // O_EXCL and O_NOFOLLOW make the open fail on an existing file or a planted link at this name,
    // rather than reuse it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(path, errno);
    std::optional<OwnerLock> held = OwnerLock::hold(fd);
    if (!held) return fail(path, EAGAIN);  // a cleanup took it the moment it was made
    // Names handed to ExifTool as they are never hold a line break.
    std::string text;
    for (const std::string& name : names) text.append(name).append(1, '\n');
    text.append(endLine);
    // Built before the writes, so that every failing return below destroys it, and the destructor
    // unlinks the partial record.
    TemporaryFilesRecord record(path, std::move(names), std::move(*held));
    // Loops over partial writes and retries when a write is interrupted (EINTR).
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t written = ::write(record.lock.descriptor(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(path, errno);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The record and its folder entry reach the disk before the caller can start ExifTool.
    if (::fsync(record.lock.descriptor()) != 0) return fail(path, errno);
    if (auto failed = syncFolderOf(path)) {
        error = *failed;
        return std::nullopt;
    }
    return record;
}

// A moved-from record has an empty path and does nothing. When fstat fails, the leftovers stay,
// but the record is still unlinked.
TemporaryFilesRecord::~TemporaryFilesRecord() {
    if (path.empty()) return;
    struct stat written {};
    if (::fstat(lock.descriptor(), &written) == 0) removeLeftovers(names, written.st_mtim);
    ::unlink(path.c_str());
}

void removeAbandonedRecords(const std::string& stateFolder) {
    const auto named = [](std::string_view name) { return name.starts_with(namePrefix) && name.ends_with(nameSuffix); };
    forEachAbandoned(stateFolder, named, false, [](const std::string& path, const OwnerLock& held) {
        const std::optional<std::string> text = readRest(held.descriptor());
        // A record without its end line yields no names, so only the record itself goes.
        if (const auto names = text ? namesIn(*text) : std::nullopt) removeLeftovers(*names, held.info().st_mtim);
        ::unlink(path.c_str());
    });
}

}  // namespace quorvel::ExiftoolRunner
