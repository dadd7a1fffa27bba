#pragma once

#include "ui/menu_responder.h"

class QWidget;

namespace quorvel {

// The window's own command: Close.
class WindowResponder : public MenuResponder {
public:
    explicit WindowResponder(QWidget* window) : window(window) {}
    bool respondsTo(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;

private:
    QWidget* window;
};

// The application object's commands: the about box and hiding. Hiding takes the windows off the
// screen and leaves the tray icon where it is; the windows come back when the application is next
// activated (a window of it takes the focus, as a later start of the program or a tray row brings one).
class ApplicationResponder : public MenuResponder {
public:
    bool respondsTo(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;
};

}  // namespace quorvel
