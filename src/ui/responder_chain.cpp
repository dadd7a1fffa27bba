/*
 * Builds a fresh responder chain on each query: the focused text widget's adapter, the window's
 * controller, the window itself, the application, then the application delegate. canSend() and
 * send() both take the first link implementing an action and check canPerform on it. So a link
 * that implements an action but cannot perform it disables that action instead of passing it on.
 */
#include "ui/responder_chain.h"

#include "ui/standard_responders.h"
#include "ui/text_responders.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

namespace quorvel::ResponderChain {
namespace {

// Dynamic property holding the controller as a void*, written by setWindowController and read by
// controllerOf.
constexpr const char* controllerProperty = "quorvelMenuController";

MenuResponder*& applicationDelegate() {
    static MenuResponder* delegate = nullptr;
    return delegate;
}

MenuResponder* controllerOf(const QWidget* window) {
    return window != nullptr ? static_cast<MenuResponder*>(window->property(controllerProperty).value<void*>()) : nullptr;
}

// The chain as it stands at this moment; the adapters it makes live as long as it does.
class Chain {
public:
    Chain() {
        QWidget* focus = QApplication::focusWidget();
        // With no focus widget, the active window stands in.
        QWidget* window = focus != nullptr ? focus->window() : QApplication::activeWindow();
        text = textResponderFor(focus);
        if (window != nullptr) {
            windowLink.emplace(window);
        }
        // The order sets priority: where the text link answers copy, the window and application
        // never see it.
        links = {text.get(), controllerOf(window), windowLink ? &*windowLink : nullptr, &application,
                 applicationDelegate()};
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    MenuResponder* target(MenuAction action) const { return firstResponder(links, action); }

private:
    std::unique_ptr<MenuResponder> text;
    std::optional<WindowResponder> windowLink;
    ApplicationResponder application;
    std::array<MenuResponder*, 5> links{};
};

}  // namespace

void setApplicationDelegate(MenuResponder* delegate) { applicationDelegate() = delegate; }

void setWindowController(QWidget* window, MenuResponder* controller) {
    window->setProperty(controllerProperty, QVariant::fromValue(static_cast<void*>(controller)));
}

bool canSend(MenuAction action) {
    const Chain chain;
    const MenuResponder* target = chain.target(action);
    return target != nullptr && target->canPerform(action);
}

bool send(MenuAction action, int tag) {
    const Chain chain;
    MenuResponder* target = chain.target(action);
    if (target == nullptr || !target->canPerform(action)) {
        return false;
    }
    // The chain, and any adapters it made, is destroyed when send returns.
    target->perform(action, tag);
    return true;
}

}  // namespace quorvel::ResponderChain
