#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class FileManager { nautilus, dolphin, nemo, thunar };

// The file name of the GNOME Files module, as installed into Nautilus's extension folder.
inline constexpr std::string_view nautilusModuleFileName = "libquorvel-nautilus.so";

struct FileManagerState {
    FileManager manager = FileManager::nautilus;
    std::string name;
    // The program that starts it, "nautilus" for example.
    std::string program;
    // Installed on this machine (fileManagerInstalled).
    bool found = false;
    // The user-level action files this class installs and removes.
    bool installedForUser = false;
    // The module or action files a package installed for every user.
    bool installedSystemWide = false;

    bool operator==(const FileManagerState&) const = default;
};

// Where to look and write: the XDG base folders, PATH, Nautilus's module folder and the command
// the action files call.
struct FinderIntegrationPlaces {
    std::string dataHome;
    std::vector<std::string> dataDirs;
    std::string configHome;
    std::vector<std::string> configDirs;
    // Empty when the build did not know where Nautilus loads modules from.
    std::string nautilusExtensionDir;
    std::string searchPath;
    std::string finderCommand;

    // The current user's folders from the environment, and the quorvel-finder of the running program.
    static FinderIntegrationPlaces forThisUser();
};

// Whether a file is at `path`; an executable one when `executable`.
using FileProbe = std::function<bool(const std::string& path, bool executable)>;

// Whether `manager` is installed: its program in a folder of `places.searchPath`, or its launcher entry
// in the "applications" folder of one of `places.dataDirs`, where desktops find it whatever PATH says.
// Folders the file managers read actions from tell nothing: Quorvel's own package creates them.
bool fileManagerInstalled(FileManager manager, const FinderIntegrationPlaces& places, const FileProbe& probe);

// The quorvel-finder that belongs to the program at `programPath`: the one in its folder, where both
// the build tree and an installed prefix put it.
std::string finderCommandBeside(std::string_view programPath);

// The application's view of the file-manager extension: whether it is on, and installing or
// removing the user-level action files. The system-wide module is the package's business.
class FinderIntegration {
public:
    explicit FinderIntegration(FinderIntegrationPlaces places) : places_(std::move(places)) {}

    static FinderIntegration forThisUser() { return FinderIntegration(FinderIntegrationPlaces::forThisUser()); }

    // True when a file manager found on this machine will load the module or the action files.
    bool isExtensionEnabled() const;
    // GNOME Files, Dolphin, Nemo and Thunar, in that order.
    std::vector<FileManagerState> fileManagers() const;
    // Whether any of them is installed, so that the menus have somewhere to go.
    bool anyFileManagerFound() const;

    // Each returns a message for the user on failure, none on success.
    std::optional<std::string> installForUser(FileManager manager) const;
    std::optional<std::string> removeForUser(FileManager manager) const;
    // Whether the dialog offers to install the user-level files: not for GNOME Files while the module,
    // which already adds the items, is installed.
    static bool offersUserInstall(const FileManagerState& state);
    // Removes the user's Nautilus scripts while the module is installed: both would add the items.
    std::optional<std::string> removeRedundantFiles() const;

private:
    FileManagerState stateOf(FileManager manager) const;

    FinderIntegrationPlaces places_;
};

}  // namespace quorvel
