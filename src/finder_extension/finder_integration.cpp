/*
 * Detects, installs and removes the file-manager menu entries that run quorvel-finder, for GNOME
 * Files, Dolphin, Nemo and Thunar. FinderIntegrationPlaces gathers the XDG folders, PATH and the
 * command's path, and FinderIntegration reads them both to report each manager's state and to
 * write or delete files. For Nautilus, Dolphin and Nemo it writes built-in templates under the
 * data home, with the quoted command filled in. Thunar's single uca.xml is merged or stripped
 * through thunar_custom_actions instead. Writes go through a temporary file and a rename, and
 * errors come back as a message string, with nullopt meaning success.
 */
#include "finder_extension/finder_integration.h"

#include "finder_extension/finder_action_templates.h"
#include "finder_extension/thunar_custom_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// One file to install: its path under the data home, the template text holding the placeholder,
// and whether it needs execute bits.
struct ActionFile {
    std::string_view relativePath;
    std::string_view content;
    bool executable;
};

// The user-level files of the file managers that find them by folder; Thunar keeps one shared
// file instead and is handled apart.
std::vector<ActionFile> actionFilesOf(FileManager manager) {
    using namespace finder_templates;
    switch (manager) {
    case FileManager::nautilus:
        return {{"nautilus/scripts/Change Date…", nautilusChangeDate, true},
                {"nautilus/scripts/Take Screenshot", nautilusTakeScreenshot, true}};
    case FileManager::dolphin:
        // Dolphin ignores a user's service menu unless it is executable.
        return {{"kio/servicemenus/quorvel.desktop", dolphinServiceMenu, true}};
    case FileManager::nemo:
        return {{"nemo/actions/quorvel-change-date.nemo_action", nemoChangeDate, false},
                {"nemo/actions/quorvel-take-screenshot.nemo_action", nemoTakeScreenshot, false}};
    case FileManager::thunar:
        // An empty list makes the per-file loops do nothing for Thunar, and stateOf,
        // installForUser and removeForUser each branch on Thunar before reaching them.
        return {};
    }
    return {};
}

struct FileManagerNames {
    std::string_view name;
    std::string_view program;
    // Its launcher entry's file name.
    std::string_view desktopEntry;
};

FileManagerNames namesOf(FileManager manager) {
    switch (manager) {
    case FileManager::nautilus: return {"GNOME Files", "nautilus", "org.gnome.Nautilus.desktop"};
    case FileManager::dolphin: return {"Dolphin", "dolphin", "org.kde.dolphin.desktop"};
    case FileManager::nemo: return {"Nemo", "nemo", "nemo.desktop"};
    case FileManager::thunar: return {"Thunar", "thunar", "thunar.desktop"};
    }
    return {};
}

// The order here is the order in which fileManagers() reports the managers.
constexpr FileManager allFileManagers[] = {FileManager::nautilus, FileManager::dolphin, FileManager::nemo, FileManager::thunar};

// With an empty folder the result is just the relative part, so a missing HOME turns ".config"
// into the relative path ".config".
std::string joined(std::string_view folder, std::string_view relative) { return (fs::path(folder) / relative).string(); }

// stat follows symbolic links, so a link to a regular file counts as a file, while folders and
// broken links do not.
bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// access checks against the real user and group ids, not the effective ones.
bool isExecutableFile(const std::string& path) { return isFile(path) && access(path.c_str(), X_OK) == 0; }

// An empty file yields an empty string, which is distinct from the nullopt returned for a file
// that cannot be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Builds "<what> <path>: <system error text>". Callers save errno before any call that could
// change it.
std::string failure(std::string_view what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Written next to its final name and renamed over it, so a file manager never reads half a file.
std::optional<std::string> writeFile(const std::string& path, std::string_view content, bool executable) {
    std::error_code error;
    // create_directories does not report an error when the folder already exists.
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) return failure("Could not create the folder of", path, error.value());
    // The temporary sits in the same folder, so the rename stays on one file system and replaces
    // the target in one step.
    const std::string temporary = path + ".quorvel-new";
    // O_TRUNC empties any leftover temporary of the same name before writing.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) return failure("Could not write", path, errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first because close and unlink may overwrite it.
            const int saved = errno;
            close(fd);
            unlink(temporary.c_str());
            return failure("Could not write", path, saved);
        }
        written += static_cast<std::size_t>(n);
    }
    // The umask may have taken the execute bits a file manager insists on.
    if (fchmod(fd, executable ? 0755 : 0644) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        unlink(temporary.c_str());
        return failure("Could not write", path, saved);
    }
    return std::nullopt;
}

std::optional<std::string> removeFile(const std::string& path) {
    // A file that is already gone counts as removed, so removing twice, or removing what was never
    // installed, succeeds.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return failure("Could not remove", path, errno);
    return std::nullopt;
}

// The command goes into desktop entries, Nemo actions, Thunar commands and shell scripts, which
// all take a double-quoted word; characters that would need a format's own escaping are refused.
std::optional<std::string> quotedCommand(const std::string& command) {
    // "/opt/My Apps/quorvel-finder" passes and is wrapped in double quotes, since spaces are fine
    // inside them. A path holding $, %, a backslash, a quote, a backquote or a control character
    // is refused.
    const bool writable = std::none_of(command.begin(), command.end(), [](char c) {
        return c == '"' || c == '`' || c == '$' || c == '\\' || c == '%' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!writable) return std::nullopt;
    return "\"" + command + "\"";
}

// Only &, < and > are replaced; quote characters pass through unchanged.
std::string escapedForXml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string filled(std::string_view templateText, std::string_view command) {
    std::string text(templateText);
    const std::string_view placeholder = finder_templates::commandPlaceholder;
    // The search resumes after the inserted command, so text inside the command is never matched
    // again and the loop always ends.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + command.size())) {
        text.replace(at, placeholder.size(), command);
    }
    return text;
}

std::vector<std::string> splitList(const char* value, std::string_view fallback) {
    // An unset or empty variable falls back to the default list.
    const std::string_view list = value != nullptr && *value != '\0' ? std::string_view(value) : fallback;
    std::vector<std::string> items;
    std::size_t start = 0;
    // The `<=` lets a final item with no trailing colon be taken. Empty items are skipped: "a::b:"
    // yields a and b, and the loop ends once start passes the end.
    while (start <= list.size()) {
        const auto colon = std::min(list.find(':', start), list.size());
        if (colon > start) items.emplace_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return items;
}

// An XDG home folder: the variable when it holds an absolute path, else the default under HOME.
std::string xdgHome(const char* variable, std::string_view underHome) {
    // A relative value is ignored, as the XDG Base Directory rules require.
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    // Without HOME the result is the relative default alone, such as ".local/share".
    return joined(home != nullptr ? home : "", underHome);
}

// The running program's own file, as the kernel knows it; empty when it cannot say.
std::string runningProgramPath() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // On failure the empty path makes finderCommandBeside return just "quorvel-finder".
    return error ? std::string() : program.string();
}

}  // namespace

// A manager is found when its program is an executable file in a PATH folder, or its launcher
// entry is a regular file in any data dir's applications folder. The probe's second argument asks
// for the execute check.
bool fileManagerInstalled(FileManager manager, const FinderIntegrationPlaces& places, const FileProbe& probe) {
    const FileManagerNames names = namesOf(manager);
    // An empty search path gives no folders, so only launcher entries can then count.
    const auto pathFolders = splitList(places.searchPath.c_str(), "");
    return std::any_of(pathFolders.begin(), pathFolders.end(),
                       [&](const std::string& folder) { return probe(joined(folder, names.program), true); }) ||
           std::any_of(places.dataDirs.begin(), places.dataDirs.end(), [&](const std::string& folder) {
               return probe(joined(joined(folder, "applications"), names.desktopEntry), false);
           });
}

// "/usr/bin/quorvel" gives "/usr/bin/quorvel-finder".
std::string finderCommandBeside(std::string_view programPath) {
    return (fs::path(programPath).parent_path() / "quorvel-finder").string();
}

FinderIntegrationPlaces FinderIntegrationPlaces::forThisUser() {
    const char* path = std::getenv("PATH");
    // Designated initializers must follow the members' declaration order.
    return {
        .dataHome = xdgHome("XDG_DATA_HOME", ".local/share"),
        .dataDirs = splitList(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"),
        .configHome = xdgHome("XDG_CONFIG_HOME", ".config"),
        .configDirs = splitList(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg"),
        .nautilusExtensionDir = QUORVEL_NAUTILUS_EXTENSION_DIR,
        .searchPath = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin",
        .finderCommand = finderCommandBeside(runningProgramPath()),
    };
}

FileManagerState FinderIntegration::stateOf(FileManager manager) const {
    const FileManagerNames names = namesOf(manager);
    const auto lookAt = [](const std::string& path, bool executable) { return executable ? isExecutableFile(path) : isFile(path); };
    FileManagerState state{manager, std::string(names.name), std::string(names.program),
                           fileManagerInstalled(manager, places_, lookAt), false, false};
    if (manager == FileManager::thunar) {
        // Thunar reads the user's file, and only without one the first system-wide file.
        const std::string userFile = joined(places_.configHome, "Thunar/uca.xml");
        if (isFile(userFile)) {
            // Once the user file exists, system files are not consulted, even if it lacks the
            // actions. An unreadable user file reads as empty, and so as not installed.
            state.installedForUser = thunar_custom_actions::hasQuorvelActions(readFile(userFile).value_or(""));
            return state;
        }
        // The first config dir that has the file decides; later dirs are ignored even if they hold
        // the actions.
        for (const std::string& folder : places_.configDirs) {
            const std::string systemFile = joined(folder, "Thunar/uca.xml");
            if (!isFile(systemFile)) continue;
            state.installedSystemWide = thunar_custom_actions::hasQuorvelActions(readFile(systemFile).value_or(""));
            break;
        }
        return state;
    }
    const auto files = actionFilesOf(manager);
    const auto installedUnder = [&](const std::string& folder) {
        // Every file of the set must exist, so one missing script means not installed.
        return std::all_of(files.begin(), files.end(), [&](const ActionFile& file) { return isFile(joined(folder, file.relativePath)); });
    };
    state.installedForUser = installedUnder(places_.dataHome);
    if (manager == FileManager::nautilus) {
        // For GNOME Files, the system-wide check is for the module in its extension folder rather
        // than action files under the data dirs; an empty folder setting means none.
        state.installedSystemWide = !places_.nautilusExtensionDir.empty() && isFile(joined(places_.nautilusExtensionDir, nautilusModuleFileName));
    } else {
        // Any single data dir holding the full set of files counts.
        state.installedSystemWide = std::any_of(places_.dataDirs.begin(), places_.dataDirs.end(), installedUnder);
    }
    return state;
}

std::vector<FileManagerState> FinderIntegration::fileManagers() const {
    std::vector<FileManagerState> states;
    for (const FileManager manager : allFileManagers) states.push_back(stateOf(manager));
    return states;
}

bool FinderIntegration::anyFileManagerFound() const {
    const auto states = fileManagers();
    return std::any_of(states.begin(), states.end(), [](const FileManagerState& state) { return state.found; });
}

bool FinderIntegration::isExtensionEnabled() const {
    // Rebuilds every state, so each call probes the file system again.
    const auto states = fileManagers();
    return std::any_of(states.begin(), states.end(), [](const FileManagerState& state) {
        // A manager counts only if it is also found, so leftover files for an absent manager do
        // not enable the extension.
        return state.found && (state.installedForUser || state.installedSystemWide);
    });
}

std::optional<std::string> FinderIntegration::installForUser(FileManager manager) const {
    // The command is checked before anything is written, so an unusable command path leaves all
    // files untouched.
    const std::optional<std::string> command = quotedCommand(places_.finderCommand);
    if (!command) return "The path of quorvel-finder cannot be written into an action file: " + places_.finderCommand;
    if (manager == FileManager::thunar) {
        const std::string userFile = joined(places_.configHome, "Thunar/uca.xml");
        std::optional<std::string> document;
        if (isFile(userFile)) {
            document = readFile(userFile);
            // A user file that exists but cannot be read stops the install here, instead of being
            // replaced by a system copy.
            if (!document) return "Could not read " + userFile + ".";
        }
        // A user without a file of their own has the system-wide actions; they are kept.
        for (auto folder = places_.configDirs.begin(); !document && folder != places_.configDirs.end(); ++folder) {
            // readFile gives nullopt for missing files, so the loop moves on until some system
            // file is read.
            document = readFile(joined(*folder, "Thunar/uca.xml"));
        }
        // With no file anywhere, the empty document is the base. The command is XML-escaped before
        // it fills the Thunar template.
        const auto updated = thunar_custom_actions::withQuorvelActions(
            document.value_or(std::string(thunar_custom_actions::emptyDocument)), filled(finder_templates::thunarActions, escapedForXml(*command)));
        // withQuorvelActions gives nullopt when the base is not a list of actions, and then
        // nothing is written.
        if (!updated) return userFile + " is not a list of Thunar custom actions; it was left as it is.";
        return writeFile(userFile, *updated, false);
    }
    for (const ActionFile& file : actionFilesOf(manager)) {
        // Stops at the first failure; files already written stay in place.
        if (auto error = writeFile(joined(places_.dataHome, file.relativePath), filled(file.content, *command), file.executable)) return error;
    }
    return std::nullopt;
}

bool FinderIntegration::offersUserInstall(const FileManagerState& state) {
    // Offered unless GNOME Files already has the system-wide module; removeRedundantFiles treats
    // user scripts as redundant in that case.
    return !(state.manager == FileManager::nautilus && state.installedSystemWide);
}

std::optional<std::string> FinderIntegration::removeRedundantFiles() const {
    const FileManagerState nautilus = stateOf(FileManager::nautilus);
    // Touches nothing unless the GNOME Files module is installed system-wide.
    if (offersUserInstall(nautilus)) return std::nullopt;
    return removeForUser(FileManager::nautilus);
}

std::optional<std::string> FinderIntegration::removeForUser(FileManager manager) const {
    if (manager == FileManager::thunar) {
        const std::string userFile = joined(places_.configHome, "Thunar/uca.xml");
        // A missing or unreadable user file leaves nothing to remove.
        const std::optional<std::string> document = readFile(userFile);
        if (!document) return std::nullopt;
        const std::string updated = thunar_custom_actions::withoutQuorvelActions(*document);
        // A document without the actions comes back unchanged and is not rewritten, so removing
        // what was never installed writes nothing.
        if (updated == *document) return std::nullopt;
        return writeFile(userFile, updated, false);
    }
    // Missing files are not failures; the first other failure stops the loop and is returned.
    for (const ActionFile& file : actionFilesOf(manager)) {
        if (auto error = removeFile(joined(places_.dataHome, file.relativePath))) return error;
    }
    return std::nullopt;
}

}  // namespace quorvel
