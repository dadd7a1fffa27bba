/*
 * Keeps hidden overlay windows for reuse across captures. take returns a kept window whose Qt
 * geometry matches the shot's frame, after giving it the new shot, and otherwise creates a window.
 * giveBack hides a window, drops its picture and keeps it. clear deletes every kept window and is
 * registered to run when the application goes. The QPointer entries become null for windows
 * deleted elsewhere, and take erases those.
 */
#include "capture/overlay_window_pool.h"

#include "capture/overlay_view.h"
#include "capture/selection_overlay.h"
#include "platform/global_coordinates.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvel {
namespace OverlayWindowPool {
namespace {

std::vector<QPointer<OverlayWindow>>& kept() {
    // Built on first use, which is when clear is registered as a post routine of the application.
    static std::vector<QPointer<OverlayWindow>> windows = [] {
        // Kept windows go before the application does.
        qAddPostRoutine(clear);
        return std::vector<QPointer<OverlayWindow>>{};
    }();
    return windows;
}

}  // namespace

OverlayWindow* take(DisplayShot shot) {
    const QRect area = GlobalCoordinates::toQt(shot.frame).toRect();
    auto& windows = kept();
    // Removes entries whose windows were deleted elsewhere before they are compared.
    std::erase(windows, nullptr);
    const auto same = std::ranges::find_if(windows, [&area](const QPointer<OverlayWindow>& window) {
        // Only a window with exactly the same geometry is reused.
        return window->geometry() == area;
    });
    if (same == windows.end()) {
        return new OverlayWindow(std::move(shot));
    }
    OverlayWindow* window = *same;
    windows.erase(same);
    window->view()->setShot(std::move(shot));
    return window;
}

void giveBack(OverlayWindow* window) {
    window->hide();
    // The empty shot lets go of the previous picture while the window waits.
    window->view()->setShot({});
    kept().emplace_back(window);
}

void clear() {
    // The list is emptied before anything is deleted; deleting an entry that has already become
    // null does nothing.
    for (const QPointer<OverlayWindow>& window : std::exchange(kept(), {})) {
        delete window.data();
    }
}

}  // namespace OverlayWindowPool
}  // namespace quorvel
