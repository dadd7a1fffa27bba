#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quorvel::ModalAlert {

enum class Icon { warning, question };

struct Alert {
    QString message;
    QString informative;
    // In the order shown; the first is the default and the last the one Escape chooses, so the last
    // is the button that leaves everything as it is.
    QStringList buttons;
    Icon icon = Icon::warning;
    // The window the alert belongs to; null for one of the application as a whole.
    QWidget* parent = nullptr;
};

// Shows the alert modally, titled "Quorvel", and returns the index of the button chosen (-1 when it
// was closed without).
int run(const Alert& alert);

// Tests answer alerts themselves; null restores the real dialog.
using Runner = std::function<int(const Alert&)>;
void setRunner(Runner runner);

}  // namespace quorvel::ModalAlert
