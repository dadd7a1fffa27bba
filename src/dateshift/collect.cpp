#include "dateshift/date_shift_engine.h"
#include "dateshift/unique_path_list.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace quorvel::DateShiftEngine {

namespace {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// "~" and "~/..." name the home folder; anything else, "~user" included, stays as it is.
std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    std::string home = homeFolder();
    if (home.empty()) return path;
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    return home == "/" && path.size() > 1 ? path.substr(1) : home + path.substr(1);
}

// "dir", "dir/" and "dir//" all give "dir/name"; the root gives "/name".
std::string joined(const std::string& folder, const char* name) {
    const std::size_t end = folder.find_last_not_of('/');
    return (end == std::string::npos ? std::string() : folder.substr(0, end + 1)) + "/" + name;
}

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

struct Collector {
    explicit Collector(const CollectProgress& keepGoing) : keepGoing(keepGoing) {}

    const CollectProgress& keepGoing;
    UniquePathList result;
    bool stopped = false;

    // Asked at every entry of every folder, so that a stop request ends even a walk of the whole
    // disk within one entry.
    bool goOn() {
        if (!stopped && keepGoing && !keepGoing(result.size())) stopped = true;
        return !stopped;
    }

    // ExifTool's temporary copy of a photo is never one of the user's files, wherever it turns up.
    void keep(std::string path) {
        if (!path.ends_with(exiftoolTemporarySuffix)) result.add(std::move(path));
    }

    // Recursive and unsorted, hidden entries included. A symbolic link to a file is kept; one to
    // a folder is neither kept nor followed, so links cannot lead the walk in circles. A subfolder
    // that cannot be read is passed over.
    void walk(const std::string& folder) {
        const std::unique_ptr<DIR, FolderCloser> entries(opendir(folder.c_str()));
        if (!entries) return;
        while (goOn()) {
            const dirent* entry = readdir(entries.get());
            if (entry == nullptr) return;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string path = joined(folder, entry->d_name);
            if (entry->d_type == DT_DIR) {
                walk(path);
                continue;
            }
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
                keep(std::move(path));
                continue;
            }
            // A link, or a file system that does not tell the type: look at what is there.
            struct stat info {};
            if (lstat(path.c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                walk(path);
                continue;
            }
            if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))) continue;
            keep(std::move(path));
        }
    }
};

}  // namespace

std::vector<std::string> collect(const std::vector<std::string>& paths, const CollectProgress& keepGoing) {
    Collector collector(keepGoing);
    for (const auto& given : paths) {
        if (!collector.goOn()) break;
        // No file's path holds a zero byte; the system would act on the part before it (a drop of
        // "file:///a.jpg%00/notes.txt" would list one name and shift another file).
        if (given.find('\0') != std::string::npos) continue;
        std::string path = expandTilde(given);
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            collector.walk(path);
        else
            collector.keep(std::move(path));
    }
    return collector.result.take();
}

}  // namespace quorvel::DateShiftEngine
