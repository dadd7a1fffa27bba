/*
 * Walks the chain in order and returns the first non-null responder that implements the action.
 */
#include "ui/menu_responder.h"

namespace quorvel {

MenuResponder* firstResponder(std::span<MenuResponder* const> chain, MenuAction action) {
    for (MenuResponder* responder : chain) {
        if (responder != nullptr && responder->respondsTo(action)) {
            return responder;
        }
    }
    return nullptr;
}

}  // namespace quorvel
