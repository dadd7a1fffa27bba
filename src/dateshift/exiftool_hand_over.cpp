/*
 * Gives ExifTool one name per distinct regular file, with files told apart by device and inode. A
 * file keeps its own path when ExifTool can write its temporary file beside it, and in that case
 * the temporary's path is recorded. Otherwise it gets a numbered symbolic link in linkFolder that
 * keeps a plain extension. names, pathsOf and apart run in parallel, one entry per name, while
 * problems has one entry per input path, so a caller can report any path that got no name.
 */
#include "dateshift/exiftool_hand_over.h"

#include "dateshift/date_shift_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace quorvel::ExiftoolRunner {

namespace {

using DateShiftEngine::exiftoolTemporarySuffix;
// Extensions longer than this are left off a link's name.
constexpr std::size_t longestExtension = 16;

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The name's extension with its dot, when it is plain letters and digits: ExifTool judges a
// file's type by it first, so a link keeps it.
std::string plainExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot at the start marks a hidden name, not an extension: ".jpg" gives "", "a.tar.gz" gives
    // ".gz", and "x.j-p" gives "".
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > longestExtension ||
        !std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit))
        return {};
    return "." + std::string(extension);
}

}  // namespace

std::string folderOf(const std::string& absolutePath) {
    const std::size_t slash = absolutePath.rfind('/');
    // "/a/b" gives "/a", while "/a" and a path without any slash give "/".
    return slash == 0 || slash == std::string::npos ? "/" : absolutePath.substr(0, slash);
}

bool takesAsItIs(const std::string& absolutePath) {
    // A path with a line break never keeps its own name and always goes through a link.
    if (absolutePath.find_first_of("\n\r") != std::string::npos) return false;
    // The temporary name beside the file must itself fit NAME_MAX and PATH_MAX.
    if (lastComponent(absolutePath).size() + exiftoolTemporarySuffix.size() > NAME_MAX) return false;
    if (absolutePath.size() + exiftoolTemporarySuffix.size() >= PATH_MAX) return false;
    struct stat existing {};
    // Anything already at the temporary name, or any lstat error other than ENOENT, sends the file
    // through a link, so that an existing entry there is left alone.
    if (::lstat((absolutePath + std::string(exiftoolTemporarySuffix)).c_str(), &existing) == 0 || errno != ENOENT)
        return false;
    // ExifTool writes beside the file, so the folder must be writable and searchable under the
    // effective ids.
    return ::faccessat(AT_FDCWD, folderOf(absolutePath).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

HandOver handOver(const std::vector<std::string>& absolutePaths, const std::string& linkFolder,
                  const std::vector<bool>& apart) {
    HandOver result;
    result.problems.resize(absolutePaths.size());
    // Maps device and inode to an index in names, so hard links, or the same file given twice,
    // share one name.
    std::map<std::pair<dev_t, ino_t>, std::size_t> nameOfFile;
    for (std::size_t i = 0; i < absolutePaths.size(); ++i) {
        const std::string& path = absolutePaths[i];
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            // stat follows links; a path that cannot be examined gets its error text and no name.
            result.problems[i] = std::strerror(errno);
            continue;
        }
        // Anything other than a regular file is skipped without recording a problem.
        if (!S_ISREG(info.st_mode)) continue;
        const auto key = std::make_pair(info.st_dev, info.st_ino);
        const bool markedApart = i < apart.size() && apart[i];
        if (const auto known = nameOfFile.find(key); known != nameOfFile.end()) {
            result.pathsOf[known->second].push_back(i);
            // A repeat is only added to the first path's entry; if any of its paths is marked
            // apart, the shared entry is marked apart too.
            if (markedApart) result.apart[known->second] = true;
            continue;
        }
        std::string name = path;
        if (takesAsItIs(path)) {
            result.temporaryFiles.push_back(path + std::string(exiftoolTemporarySuffix));
        } else {
            // The link is named by its index among the names, so the third name for "IMG.JPG"
            // becomes "<linkFolder>/2.JPG".
            name = linkFolder + "/" + std::to_string(result.names.size()) + plainExtension(lastComponent(path));
            if (::symlink(path.c_str(), name.c_str()) != 0) {
                result.problems[i] = "no short name could be made for ExifTool (" + std::string(std::strerror(errno)) + ")";
                continue;
            }
        }
        // The index is recorded before the push, so it equals the new entry's position in names,
        // pathsOf and apart.
        nameOfFile.emplace(key, result.names.size());
        result.names.push_back(std::move(name));
        result.pathsOf.push_back({i});
        result.apart.push_back(markedApart);
    }
    return result;
}

}  // namespace quorvel::ExiftoolRunner
