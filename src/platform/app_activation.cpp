/*
 * Holds the activation policy and the two reported facts in a single function-local static State,
 * which is created on first use. setPolicy also asks TaskbarPresence to skip the taskbar exactly
 * when the policy is accessory. considerAccessory reads both facts before switching to accessory.
 */
#include "platform/app_activation.h"

#include "platform/taskbar_presence.h"

#include <utility>

namespace quorvel::AppActivation {
namespace {

struct State {
    ActivationPolicy policy = ActivationPolicy::regular;
    std::function<bool()> anyEditorOpen;
    std::function<bool()> dateShiftWindowVisible;
};

State& state() {
    static State s;
    return s;
}

// Checking the function first means an unset source counts as false instead of being called empty,
// which would throw std::bad_function_call.
bool holds(const std::function<bool()>& fact) { return fact && fact(); }

}  // namespace

ActivationPolicy policy() { return state().policy; }

void setPolicy(ActivationPolicy policy) {
    state().policy = policy;
    TaskbarPresence::setSkipped(policy == ActivationPolicy::accessory);
}

void setOpenEditorsSource(std::function<bool()> anyEditorOpen) { state().anyEditorOpen = std::move(anyEditorOpen); }

void setDateShiftWindowSource(std::function<bool()> dateShiftWindowVisible) {
    state().dateShiftWindowVisible = std::move(dateShiftWindowVisible);
}

void considerAccessory() {
    if (holds(state().anyEditorOpen) || holds(state().dateShiftWindowVisible)) {
        return;
    }
    setPolicy(ActivationPolicy::accessory);
}

}  // namespace quorvel::AppActivation
