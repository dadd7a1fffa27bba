#pragma once

#include "app/menu_responder.h"

class QWidget;

namespace quorvel {

// The window's own commands: Close and Minimize.
class WindowResponder : public MenuResponder {
public:
    explicit WindowResponder(QWidget* window) : window(window) {}
    bool respondsTo(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;

private:
    QWidget* window;
};

// The application object's commands: the about box, hiding, quitting and bringing all windows to front.
// Hidden windows come back when the application is next activated, since the desktop offers no other
// way to unhide an application.
class ApplicationResponder : public MenuResponder {
public:
    bool respondsTo(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;
};

}  // namespace quorvel
