/*
 * Builds the two menus and turns a chosen command into a quorvel URL that the controller opens. A
 * URL longer than maxUrlLength falls back to a selection file, stored by the controller and named
 * by a second, short URL from openSelection. Every outcome ends in exactly one controller call:
 * openUrl, storeSelection or beep.
 */
#include "finder_extension/quorvel_finder_sync.h"

#include "finder_extension/quorvel_url.h"

#include <algorithm>

namespace quorvel {
namespace {

FinderMenuItem changeDateItem() { return {"Change Date…", FinderCommand::changeDate, "x-office-calendar"}; }
FinderMenuItem takeScreenshotItem() { return {"Take Screenshot", FinderCommand::takeScreenshot, "camera-photo"}; }

}  // namespace

FinderMenu QuorvelFinderSync::menu(FinderMenuKind kind) {
    switch (kind) {
    case FinderMenuKind::items:
        return {"Quorvel", {changeDateItem(), takeScreenshotItem()}};
    case FinderMenuKind::container:
        return {"Quorvel", {takeScreenshotItem()}};
    }
    // Reached only for a value outside the enum; it yields an untitled, empty menu.
    return {};
}

void QuorvelFinderSync::changeDate() {
    const std::vector<std::string> paths = controller_.selectedItemPaths();
    if (paths.empty()) return;
    openHost(changeDateAction, paths);
}

void QuorvelFinderSync::takeScreenshot() { openHost(takeScreenshotAction, {}); }

void QuorvelFinderSync::openHost(std::string_view action, const std::vector<std::string>& paths) {
    // The application refuses the whole request for such a path; the user hears of it here, at once.
    const bool unusable =
        std::ranges::any_of(paths, [](const std::string& path) { return requestPathProblem(path).has_value(); });
    std::optional<std::string> url = buildQuorvelUrl(action, paths);
    // Checked before the length, so an unusable path never gets written into a selection file.
    if (!url || unusable) {
        controller_.beep();
        return;
    }
    if (url->size() > maxUrlLength) {
        // When storeSelection fails, the controller has already reported it, so nothing more is
        // done here.
        if (const std::optional<std::string> selection = controller_.storeSelection(paths)) openSelection(action, *selection);
        return;
    }
    controller_.openUrl(*url);
}

void QuorvelFinderSync::openSelection(std::string_view action, const std::string& selectionFile) {
    const std::optional<std::string> url = buildQuorvelUrl(action, {});
    if (!url) {
        controller_.beep();
        return;
    }
    controller_.openUrl(*url + '?' + std::string(selectionQueryName) + '=' + percentEncodeQueryValue(selectionFile));
}

}  // namespace quorvel
