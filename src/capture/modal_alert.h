#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel::ModalAlert {

struct Alert {
    QString message;
    QString informative;
    // In the order shown; the first is the default.
    QStringList buttons;
};

// Shows the alert modally and returns the index of the button chosen (-1 when it was closed without).
int run(const Alert& alert);

// Tests answer alerts themselves; null restores the real dialog.
using Runner = std::function<int(const Alert&)>;
void setRunner(Runner runner);

}  // namespace quorvel::ModalAlert
