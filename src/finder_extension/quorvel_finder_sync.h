#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The menus a file manager asks for.
enum class FinderMenuKind {
    items,      // a right click on selected items
    container,  // a right click on the background of a folder
};

enum class FinderCommand { changeDate, takeScreenshot };

struct FinderMenuItem {
    std::string title;
    FinderCommand command;
    // A freedesktop icon name.
    std::string iconName;

    bool operator==(const FinderMenuItem&) const = default;
};

struct FinderMenu {
    std::string title;
    std::vector<FinderMenuItem> items;

    bool operator==(const FinderMenu&) const = default;
};

// The longest URL handed to the desktop as it is. xdg-open and the programs it starts take the URL as one
// argument, which Linux refuses beyond 128 KiB; a longer selection travels in a selection file.
inline constexpr std::size_t maxUrlLength = 64 * 1024;

// What the extension needs from its surroundings: the file manager's selection and the desktop's
// way of opening URLs. Each host (the command line, a file-manager module, a test) supplies one.
class FinderSyncController {
public:
    virtual ~FinderSyncController() = default;
    // The selected items in the file manager's order; empty when nothing is selected.
    virtual std::vector<std::string> selectedItemPaths() const = 0;
    // Hands the URL to the desktop.
    virtual void openUrl(const std::string& url) = 0;
    // Writes the paths into a selection file and returns its path; none when it cannot, which the
    // controller has reported.
    virtual std::optional<std::string> storeSelection(const std::vector<std::string>& paths) = 0;
    virtual void beep() = 0;
};

// The extension's principal logic: which commands each menu offers, and how a chosen command
// becomes one URL for the application. It keeps nothing between calls.
class QuorvelFinderSync {
public:
    explicit QuorvelFinderSync(FinderSyncController& controller) : controller_(controller) {}

    static FinderMenu menu(FinderMenuKind kind);

    // Sends the selected items; with none it does nothing.
    void changeDate();
    // Sends the request without paths; the selection is not read.
    void takeScreenshot();
    // Builds the URL and opens it; beeps when no URL can be formed from the parts or a path cannot travel
    // in a request (requestPathProblem). Paths that make the URL longer than maxUrlLength are stored in
    // a selection file, which the URL names instead.
    void openHost(std::string_view action, const std::vector<std::string>& paths);
    // Opens the URL that names a selection file already written.
    void openSelection(std::string_view action, const std::string& selectionFile);

private:
    FinderSyncController& controller_;
};

}  // namespace quorvel
