#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

class QMainWindow;

namespace quorvel {

class MenuResponder;

// The application's main menu, laid out as Linux applications lay theirs: "File", "Edit", "Tools",
// "View" and "Help", with a mnemonic on every title and item (Alt+letter) and F10 opening the first
// menu. Each attached window shows its own copy, holding only what applies there: the commands every
// window has (captures, opening, Date Shift, Close, Hide, Quit, text editing, About) and those its
// controller answers; a menu left with nothing in it is not shown.
//
// The items have no receiver of their own: a command goes down the responder chain
// (responder_chain.h). An item is enabled when some link of the chain can carry out its command,
// checked each time its menu opens; a key equivalent is resolved when it is pressed, and beeps when
// nothing answers.
//
// A window takes part with one call, MainMenuBuilder::attach(window, controller), where the
// controller is the window's MenuResponder (null when it answers nothing itself):
//
//     class MyController : public QObject, public MenuResponder { ... };
//     MainMenuBuilder::attach(myMainWindow, myController);
namespace MainMenuBuilder {

// A tool of the window that draws, for the "Tools" menu: its title (the menu gives it a mnemonic), its
// key, and the tag the selectTool command carries.
struct ToolMenuItem {
    QString title;
    QKeySequence key;
    int tag;
};

// Builds the menus anew in every attached window, with `tools` first in "Tools"; windows attached
// later get them too.
void install(std::vector<ToolMenuItem> tools);

// Shows the main menu in `window`'s menu bar, now and after a later install(), and makes
// `controller` its link in the responder chain. The controller must outlive the window.
void attach(QMainWindow* window, MenuResponder* controller);

}  // namespace MainMenuBuilder
}  // namespace quorvel
