#pragma once

#include <span>

namespace quorvel {

// The commands the main menu sends. The first group is the program's own (the application delegate
// answers newCapture, openImage, newDateShift and terminate, the editor window the rest); the others
// are the standard commands that windows, text widgets and the application answer.
enum class MenuAction : int {
    newCapture,
    openImage,
    newDateShift,
    saveToDesktop,
    saveAs,
    copyImage,
    clearAnnotations,
    selectTool,
    undo,
    redo,
    zoomIn,
    zoomOut,
    zoomActual,
    zoomToFit,
    cropToSelection,
    orderFrontStandardAboutPanel,
    hide,
    terminate,
    performClose,
    cut,
    copy,
    paste,
    selectAll,
    undoDateChange,  // the Date Shift window's, at the end so that the others keep their values
};

// Something that can receive menu commands. A command goes to the first responder in the chain that
// implements it; `tag` is the menu item's tag, which only selectTool reads. A responder that
// implements a command it cannot carry out at the moment (Undo with nothing to undo) says so in
// canPerform: the command is then disabled rather than passed on down the chain.
class MenuResponder {
public:
    virtual ~MenuResponder() = default;
    virtual bool respondsTo(MenuAction action) const = 0;
    virtual bool canPerform(MenuAction) const { return true; }
    virtual void perform(MenuAction action, int tag) = 0;
};

// The first responder of `chain` (null entries are skipped) that implements `action`, or null.
MenuResponder* firstResponder(std::span<MenuResponder* const> chain, MenuAction action);

}  // namespace quorvel
