#pragma once

#include <vector>

class QWidget;

namespace quorvel {

// The application's visible ordinary windows and dialogs: those the user arranges. Menus, tool tips and
// toasts are not among them, nor is the tray icon, which on X11 is a top-level window of its own that
// the tray host embeds; hiding it would take it out of the tray for good.
std::vector<QWidget*> visibleApplicationWindows();

}  // namespace quorvel
