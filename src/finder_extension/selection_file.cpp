/*
 * Passes a list of paths through a private file. writeSelectionFile writes the header line and
 * then each path ended by a zero byte, under a name that mkostemp makes unique. takeSelectionFile
 * accepts only such a name directly inside the given folder and checks the file's type, owner,
 * mode and link count. It then reads the file, removes it and splits the content back into paths.
 * Both functions rely on the same name pattern and header, so a change to one must be made in the
 * other.
 */
#include "finder_extension/selection_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace quorvel {
namespace {

constexpr std::string_view namePrefix = "quorvel-selection-";
constexpr std::string_view randomPart = "XXXXXX";
// The file's first line; each path follows, ended by a zero byte, which no path can hold.
constexpr std::string_view header = "quorvel selection\n";

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// True only for a name directly under `folder`. With folder "/f", "/f/quorvel-selection-aB3xQ9"
// passes because it has 18 + 6 characters after the slash. "/f/sub/quorvel-selection-aB3xQ9"
// fails, and so does any longer or shorter name.
bool isSelectionFileName(const std::string& folder, std::string_view path) {
    if (!path.starts_with(folder) || !path.substr(folder.size()).starts_with('/')) return false;
    const std::string_view name = path.substr(folder.size() + 1);
    return name.starts_with(namePrefix) && name.size() == namePrefix.size() + randomPart.size() &&
           name.find('/') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> writeSelectionFile(const std::string& folder, const std::vector<std::string>& paths) {
    // A zero byte ends each path in the file: one inside a path would split it in two.
    if (std::ranges::any_of(paths, [](const std::string& entry) { return entry.find('\0') != std::string::npos; })) {
        errno = EINVAL;
        return std::nullopt;
    }
    // mkostemp replaces the six X's in place, so `path` ends up holding the created name, which is
    // what gets returned.
    std::string path = folder + '/' + std::string(namePrefix) + std::string(randomPart);
    // Made 0600 and exclusively, under a name nobody can guess.
    const int descriptor = mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    bool written = writeAll(descriptor, header);
    for (const std::string& entry : paths) {
        written = written && writeAll(descriptor, entry);
        written = written && writeAll(descriptor, std::string_view("\0", 1));
    }
    // The && chain stops at the first failed write, so errno still holds its cause. It is saved
    // here because close and unlink may change it.
    const int error = errno;
    if (close(descriptor) != 0) written = false;
    if (!written) {
        unlink(path.c_str());
        errno = error;
        return std::nullopt;
    }
    return path;
}

std::optional<std::vector<std::string>> takeSelectionFile(const std::string& folder, const std::string& path) {
    if (!isSelectionFileName(folder, path)) return std::nullopt;
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO at that name
    // from blocking the open. The fstat checks below then refuse anything but a regular file.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat info {};
    std::string content;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 077) == 0 && info.st_nlink == 1) {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        while (filled < content.size()) {
            const ssize_t count = read(descriptor, content.data() + filled, content.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            filled += static_cast<std::size_t>(count);
        }
        content.resize(filled);
    }
    close(descriptor);
    // The file is removed only after it passes every check. A refused or unreadable file reads as
    // empty and is left where it is. A file with no paths ends in the header's newline, so it is
    // refused as well.
    if (!content.starts_with(header) || !content.ends_with('\0')) return std::nullopt;
    unlink(path.c_str());
    std::vector<std::string> paths;
    std::string_view rest = std::string_view(content).substr(header.size());
    while (!rest.empty()) {
        // The trailing zero byte checked above means find always succeeds here, so end + 1 stays
        // within rest.
        const std::size_t end = rest.find('\0');
        paths.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    return paths;
}

}  // namespace quorvel
