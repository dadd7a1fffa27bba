#pragma once

#include "ui/hud.h"

#include <QLabel>
#include <QWidget>

namespace quorvel {

// The text of the toast on the screen; empty when none shows.
inline QString toastText() {
    const QWidget* toast = HUD::window();
    const QLabel* label = toast != nullptr ? toast->findChild<QLabel*>() : nullptr;
    return label != nullptr ? label->text() : QString();
}

}  // namespace quorvel
