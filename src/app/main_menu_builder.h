#pragma once

class QMainWindow;

namespace quorvel {

class MenuResponder;

// The application's main menu: "Quorvel", "File", "Edit", "Tools" and "Window", built once and shown
// in the menu bar of every application window. Its items have no receiver of their own: a command
// goes down the responder chain (responder_chain.h). An item is enabled when some link of the chain
// implements its command, checked each time its menu opens; a key equivalent is resolved when it is
// pressed, and beeps when nothing answers.
//
// A window takes part with one call, MainMenuBuilder::attach(window, controller), where the
// controller is the window's MenuResponder (null when it answers nothing itself):
//
//     class MyController : public QObject, public MenuResponder { ... };
//     MainMenuBuilder::attach(myMainWindow, myController);
namespace MainMenuBuilder {

// Builds the five menus, replacing the ones built before in every attached window.
void install();

// Shows the main menu in `window`'s menu bar, now and after a later install(), lists the window in
// the Window menu while it is visible, and makes `controller` its link in the responder chain.
// The controller must outlive the window.
void attach(QMainWindow* window, MenuResponder* controller);

}  // namespace MainMenuBuilder
}  // namespace quorvel
