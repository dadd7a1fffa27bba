#include "exiftool_runner.h"

#include "child_process.h"
#include "date_shift_engine.h"
#include "temporary_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

#include <string.h>  // strsignal
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Every date tag the shift moves. Keys:CreationDate (written by iPhones) and ContentCreateDate
// (the ©day atom) are what a movie's "Media created" date is read from, so they move as well.
constexpr std::array<std::string_view, 7> shiftedTags{
    "AllDates",         "MediaCreateDate",   "MediaModifyDate",  "TrackCreateDate",
    "TrackModifyDate",  "Keys:CreationDate", "ContentCreateDate",
};

std::optional<std::string> currentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

std::optional<std::string> executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
    const std::string executable(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return slash == 0 ? "/" : executable.substr(0, slash);
}

std::string folderOf(const std::string& absolute) {
    const std::size_t slash = absolute.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : absolute.substr(0, slash);
}

bool ownedByUsOrRootAndOnlyTheirs(const struct stat& info) {
    return (info.st_uid == 0 || info.st_uid == ::geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The path with every link resolved, when it is a file that only root or we can change.
std::optional<std::string> trustedPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    const std::string resolved(buffer);
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !ownedByUsOrRootAndOnlyTheirs(info))
        return std::nullopt;
    for (std::string folder = folderOf(resolved);; folder = folderOf(folder)) {
        if (::stat(folder.c_str(), &info) != 0 || !ownedByUsOrRootAndOnlyTheirs(info)) return std::nullopt;
        if (folder == "/") return resolved;
    }
}

bool isRelative(const std::string& path) { return path.empty() || path.front() != '/'; }

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;  // bounds of the second byte, which rule out overlong forms,
        unsigned char high = 0xBF; // surrogates and code points beyond U+10FFFF
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::string_view validOrEmpty(const std::string& stream) {
    return isValidUtf8(stream) ? std::string_view(stream) : std::string_view();
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::string messageFor(const ChildOutcome& outcome) {
    std::string message(validOrEmpty(outcome.standardError));
    message += '\n';
    message += validOrEmpty(outcome.standardOutput);
    return trimmed(message);
}

}  // namespace

namespace ExiftoolRunner {

std::vector<std::string> candidates(const std::optional<std::string>& executableFolder) {
    std::vector<std::string> list;
    if (executableFolder) {
        list.push_back(*executableFolder + "/../share/quorvel/exiftool/exiftool");
        list.push_back(*executableFolder + "/exiftool/exiftool");
    }
    list.insert(list.end(), {"/opt/homebrew/bin/exiftool", "/usr/local/bin/exiftool", "/usr/bin/exiftool"});
    return list;
}

std::optional<std::string> firstTrusted(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (auto trusted = trustedPath(path)) return trusted;
    }
    return std::nullopt;
}

std::string absolutePath(const std::string& path, const std::string& currentFolder) {
    if (!isRelative(path)) return path;
    return currentFolder == "/" ? "/" + path : currentFolder + "/" + path;
}

std::string argumentFileText(const std::vector<std::string>& paths, const std::string& currentFolder) {
    std::string text;
    bool first = true;
    for (const std::string& path : paths) {
        // An empty line would name the folder ExifTool runs in.
        if (path.empty() || path.find_first_of("\n\r") != std::string::npos) continue;
        if (!first) text += '\n';
        text += absolutePath(path, currentFolder);
        first = false;
    }
    return text;
}

std::vector<std::string> shiftArguments(const std::string& scriptPath, const std::string& shift,
                                        const std::string& argumentFile) {
    // ExifTool rejects "+=-amount" as an invalid shift, so a negative amount takes "-=" instead.
    const bool backwards = !shift.empty() && shift.front() == '-';
    const std::string operation = backwards ? "-=" + shift.substr(1) : "+=" + shift;
    // In place: a replaced file would lose its creation date, extended attributes and hard links.
    std::vector<std::string> arguments{scriptPath, "-overwrite_original_in_place", "-P"};
    for (std::string_view tag : shiftedTags) {
        std::string argument(1, '-');
        argument.append(tag).append(operation);
        arguments.push_back(std::move(argument));
    }
    arguments.insert(arguments.end(), {"-charset", "filename=utf8", "-@", argumentFile});
    return arguments;
}

std::optional<std::string> runExifShift(const std::string& interpreter, const std::vector<std::string>& paths,
                                        const std::string& shift, const std::string& exiftoolPath) {
    const std::string folder = temporaryFolder();
    const bool needsCurrentFolder =
        isRelative(folder) || isRelative(exiftoolPath) || std::any_of(paths.begin(), paths.end(), isRelative);
    const std::optional<std::string> current = needsCurrentFolder ? currentFolder() : std::string("/");
    if (!current) return "Could not write ExifTool argument file: " + std::string(std::strerror(errno));

    const std::string argumentFile = absolutePath(folder + "/qvl-files-" + newUuidText() + ".txt", *current);
    if (auto error = writeNewFileAtomically(argumentFile, argumentFileText(paths, *current))) {
        return "Could not write ExifTool argument file: " + error->description;
    }

    // ExifTool runs from its own folder, so the script path must not depend on ours.
    const std::string script = absolutePath(exiftoolPath, *current);
    const ChildOutcome outcome =
        runChildProcess(interpreter, shiftArguments(script, shift, argumentFile), folderOf(script));
    ::unlink(argumentFile.c_str());

    if (outcome.startError) return "ExifTool failed: " + outcome.startError->description;
    if (!outcome.exited) {
        return "ExifTool failed: ended by signal " + std::to_string(outcome.code) + " (" +
               ::strsignal(outcome.code) + ")";
    }
    // ExifTool exits with 1 when it could not change some file (one without any of these tags,
    // for instance); only 2 or more means the run itself failed.
    if (outcome.code < 2) return std::nullopt;
    return messageFor(outcome);
}

}  // namespace ExiftoolRunner

std::optional<std::string> DateShiftEngine::resolvedExiftoolPath() {
    return ExiftoolRunner::firstTrusted(ExiftoolRunner::candidates(executableFolder()));
}

std::optional<std::string> DateShiftEngine::runExifShift(const std::vector<std::string>& paths,
                                                         const std::string& shift, const std::string& exiftoolPath) {
    return ExiftoolRunner::runExifShift("/usr/bin/perl", paths, shift, exiftoolPath);
}

}  // namespace quorvel
