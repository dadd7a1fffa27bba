/*
 * Finds files by device and inode with a depth-first walk of each distinct starting folder, and
 * all the walks share one Search. The set of files still missing shrinks as they turn up, an entry
 * budget runs down, and the set of walked folders keeps any folder from being listed twice. The
 * search stops once every file is found or the budget is spent.
 */
#include "dateshift/moved_file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string_view>

namespace quorvel::DateShiftEngine {

namespace {

// One folder is open per level, so the depth bounds the descriptors the walk holds.
constexpr int deepestLevel = 64;

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string joined(const std::string& folder, const char* name) {
    return (folder == "/" ? folder : folder + "/") + name;
}

struct Search {
    std::set<FileIdentity> missing;
    std::set<std::uint64_t> devices;
    std::set<FileIdentity> walkedFolders;  // each folder once, whichever way it was reached
    std::map<FileIdentity, std::string> found;
    std::size_t entriesLeft = 0;

    bool over() const { return missing.empty() || entriesLeft == 0; }

    // Takes `folderFd` over.
    void walk(int folderFd, const std::string& path, int level) {
        DIR* entries = ::fdopendir(folderFd);
        if (entries == nullptr) {
            ::close(folderFd);
            return;
        }
        while (!over()) {
            const dirent* entry = ::readdir(entries);
            if (entry == nullptr) break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // This is only reached after over() saw the budget above zero, so it cannot wrap;
            // entries that then fail to stat still spend it.
            --entriesLeft;
            struct stat info {};
            // A symbolic link is examined itself, so it is neither regular nor a folder and is
            // passed over.
            if (::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const FileIdentity identity = identityOf(info);
            if (S_ISREG(info.st_mode)) {
                if (missing.erase(identity) > 0) found.emplace(identity, joined(path, entry->d_name));
            } else if (S_ISDIR(info.st_mode) && level < deepestLevel && devices.contains(identity.device) &&
                       walkedFolders.insert(identity).second) {
                // O_NOFOLLOW makes the open fail if the name is a link by now, and O_NONBLOCK
                // keeps the open from waiting.
                const int fd = ::openat(::dirfd(entries), entry->d_name,
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                // A starting folder is level 0 and a folder is entered only below level 64, so at
                // most 65 folders are open at once.
                if (fd >= 0) walk(fd, joined(path, entry->d_name), level + 1);
            }
        }
        ::closedir(entries);
    }
};

}  // namespace

std::map<FileIdentity, std::string> findMovedFiles(const std::vector<WantedFile>& wanted, std::size_t limit) {
    Search search;
    search.entriesLeft = limit;
    std::set<std::string> folders;  // sorted, so a folder comes before those inside it
    for (const WantedFile& file : wanted) {
        search.missing.insert(file.identity);
        search.devices.insert(file.identity.device);
        folders.insert(file.folder);
    }
    for (const std::string& folder : folders) {
        if (search.over()) break;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // A starting folder already walked from an earlier one, such as /a/b after /a, is closed
        // and skipped.
        if (::fstat(fd, &info) != 0 || !search.walkedFolders.insert(identityOf(info)).second) {
            ::close(fd);
            continue;
        }
        search.walk(fd, folder, 0);
    }
    return std::move(search.found);
}

}  // namespace quorvel::DateShiftEngine
