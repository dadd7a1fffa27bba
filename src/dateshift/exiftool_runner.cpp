#include "dateshift/exiftool_runner.h"

#include "dateshift/child_process.h"
#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/exiftool_hand_over.h"
#include "dateshift/exiftool_temporary_files.h"
#include "dateshift/temporary_files.h"

#include <string.h>  // strsignal
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>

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
    for (std::string folder = ExiftoolRunner::folderOf(resolved);; folder = ExiftoolRunner::folderOf(folder)) {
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

// The names ExifTool wrote to one of its lists, one a line; none when it wrote no list.
std::vector<std::string> listedNames(const std::string& listFile) {
    std::ifstream in(listFile, std::ios::binary);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) names.push_back(std::move(line));
    }
    return names;
}

// A file ExifTool is asked to change only when its name or its content says a type ExifTool can
// write: one that holds no embedded dates at all (a text file among the photos) is left out and
// is no failure, while a damaged photo, an empty .jpg or a .mov that is really text still fail.
constexpr const char* writableTypeCondition =
    "Image::ExifTool::CanWrite($FileName) or Image::ExifTool::CanWrite($FileType)";

// How ExifTool words a date it would not shift. Within one command it works a shift out in full
// only for the first file holding each date, then adds the seconds it found and refuses a result
// before 1970 with these words, although the same file alone shifts fine.
constexpr std::string_view refusedShift = "Shift results in negative time";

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

RunFiles runFilesIn(const std::string& folder) {
    return {folder + "/files.txt", folder + "/errors.txt", folder + "/skipped.txt"};
}

std::vector<std::string> shiftArguments(const std::string& scriptPath, const std::string& shift, const RunFiles& files) {
    // ExifTool rejects "+=-amount" as an invalid shift, so a negative amount takes "-=" instead.
    const bool backwards = !shift.empty() && shift.front() == '-';
    const std::string operation = backwards ? "-=" + shift.substr(1) : "+=" + shift;
    // Everything after -common_args goes with each command of the argument file. In place: a
    // replaced file would lose its creation date, extended attributes and hard links.
    std::vector<std::string> arguments{scriptPath, "-@", files.argumentFile, "-common_args",
                                       "-overwrite_original_in_place", "-P"};
    for (std::string_view tag : shiftedTags) {
        std::string argument(1, '-');
        argument.append(tag).append(operation);
        arguments.push_back(std::move(argument));
    }
    // The condition is judged from the file's first bytes alone (-if3), not from a full read. The
    // lists gather the names of every command.
    arguments.insert(arguments.end(), {"-if3", writableTypeCondition, "-efile", files.errorList, "-efile4",
                                       files.skippedList, "-charset", "filename=utf8"});
    return arguments;
}

std::string argumentList(const HandOver& handed) {
    std::string list;
    const auto add = [&list](std::string_view separator, const std::string& name) {
        list.append(list.empty() ? "" : separator).append(name);
    };
    for (std::size_t k = 0; k < handed.names.size(); ++k) {
        if (!handed.apart[k]) add("\n", handed.names[k]);
    }
    // Names are absolute paths, so none of them reads as an option.
    for (std::size_t k = 0; k < handed.names.size(); ++k) {
        if (handed.apart[k]) add("\n-execute\n", handed.names[k]);
    }
    return list;
}

std::map<std::string, std::string> wordsAbout(std::string_view standardError, std::string_view label,
                                              std::string_view opening, const std::vector<std::string>& names) {
    constexpr std::string_view separator = " - ";
    const std::set<std::string_view> known(names.begin(), names.end());
    std::map<std::string, std::string> words;
    while (!standardError.empty()) {
        const std::size_t end = standardError.find('\n');
        std::string_view line = standardError.substr(0, end);
        standardError.remove_prefix(end == std::string_view::npos ? standardError.size() : end + 1);
        if (!line.starts_with(label)) continue;
        line.remove_prefix(label.size());
        if (!line.starts_with(opening)) continue;
        // The name is what follows a separator to the end of the line; a name may hold " - " itself.
        for (std::size_t at = line.find(separator); at != std::string_view::npos; at = line.find(separator, at + 1)) {
            const std::string_view name = line.substr(at + separator.size());
            if (!known.contains(name)) continue;
            words.emplace(name, line.substr(0, at));
            break;
        }
    }
    return words;
}

DateShiftEngine::ExifShiftReport runExifShift(const std::string& interpreter, const std::vector<std::string>& paths,
                                              const std::string& shift, const std::string& exiftoolPath,
                                              const std::vector<bool>& apart) {
    DateShiftEngine::ExifShiftReport report;
    report.notChanged.resize(paths.size());
    const std::string parent = temporaryFolder();
    const bool needsCurrentFolder =
        isRelative(parent) || isRelative(exiftoolPath) || std::any_of(paths.begin(), paths.end(), isRelative);
    const std::optional<std::string> current = needsCurrentFolder ? currentFolder() : std::string("/");
    if (!current) {
        report.error = "Could not write ExifTool argument file: " + std::string(std::strerror(errno));
        return report;
    }

    // Everything of this run lives in a folder nobody else can enter or name in advance.
    PosixError folderError;
    const std::optional<PrivateFolder> folder =
        PrivateFolder::make(absolutePath(parent, *current), std::string(runFolderPrefix), folderError);
    if (!folder) {
        report.error = "Could not write ExifTool argument file: " + folderError.description;
        return report;
    }
    std::vector<std::string> absolute;
    absolute.reserve(paths.size());
    for (const std::string& path : paths) absolute.push_back(absolutePath(path, *current));
    HandOver handed = handOver(absolute, folder->path(), apart);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (handed.problems[i]) report.notChanged[i] = std::string(DateShiftEngine::embeddedNotChanged) + *handed.problems[i];
    }

    // On the disk before ExifTool starts, so that what a killed run leaves beside the photos can be
    // told from anybody else's files; when it goes, ExifTool has ended.
    PosixError recordError;
    const std::optional<TemporaryFilesRecord> record =
        TemporaryFilesRecord::write(DateChangeJournal::defaultFolder(), std::move(handed.temporaryFiles), recordError);
    if (!record) {
        report.error = "Could not record the temporary files ExifTool makes: " + recordError.description;
        return report;
    }
    const RunFiles files = runFilesIn(folder->path());
    if (auto error = writeNewFileAtomically(files.argumentFile, argumentList(handed))) {
        report.error = "Could not write ExifTool argument file: " + error->description;
        return report;
    }

    // ExifTool runs from its own folder, so the script path must not depend on ours.
    const std::string script = absolutePath(exiftoolPath, *current);
    const ChildOutcome outcome = runChildProcess(interpreter, shiftArguments(script, shift, files), folderOf(script));

    if (outcome.startError) {
        report.error = "ExifTool failed: " + outcome.startError->description;
        return report;
    }
    if (!outcome.exited) {
        report.error = "ExifTool failed: ended by signal " + std::to_string(outcome.code) + " (" +
                       ::strsignal(outcome.code) + ")";
        return report;
    }
    // Whatever the exit status, the files ExifTool lists as failed are the ones it did not change.
    const std::vector<std::string> listed = listedNames(files.errorList);
    const std::set<std::string> failed(listed.begin(), listed.end());
    const std::map<std::string, std::string> words = wordsAbout(outcome.standardError, "Error: ", "", listed);
    // A date it refused to shift leaves the file among the changed ones, or the unchanged ones.
    const std::map<std::string, std::string> refusals =
        wordsAbout(outcome.standardError, "Warning: ", refusedShift, handed.names);
    for (std::size_t k = 0; k < handed.names.size(); ++k) {
        std::string reason;
        if (failed.contains(handed.names[k])) {
            const auto said = words.find(handed.names[k]);
            reason = std::string(DateShiftEngine::exiftoolCouldNotWrite) +
                     (said == words.end() ? "" : " (" + said->second + ")");
        } else if (const auto refused = refusals.find(handed.names[k]); refused != refusals.end()) {
            reason = "embedded dates not all changed: ExifTool: " + refused->second;
        } else {
            continue;
        }
        for (std::size_t i : handed.pathsOf[k]) report.notChanged[i] = reason;
    }
    // 1 means some file was not changed, which the lists above tell. 2 comes only from a command
    // in which no file was of a type that holds embedded dates, which the skipped list names.
    const bool forSkippedFiles = outcome.code == 2 && !listedNames(files.skippedList).empty();
    if (outcome.code >= 2 && !forSkippedFiles) report.error = messageFor(outcome);
    return report;
}

}  // namespace ExiftoolRunner

std::optional<std::string> DateShiftEngine::resolvedExiftoolPath() {
    return ExiftoolRunner::firstTrusted(ExiftoolRunner::candidates(executableFolder()));
}

DateShiftEngine::ExifShiftReport DateShiftEngine::runExifShift(const std::vector<std::string>& paths,
                                                               const std::string& shift,
                                                               const std::string& exiftoolPath,
                                                               const std::vector<bool>& apart) {
    return ExiftoolRunner::runExifShift("/usr/bin/perl", paths, shift, exiftoolPath, apart);
}

}  // namespace quorvel
