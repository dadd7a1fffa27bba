/*
 * Runs an alert through a replaceable Runner, or else through a QMessageBox built from the Alert,
 * and returns the chosen button's index.
 */
#include "ui/modal_alert.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace quorvel::ModalAlert {
namespace {

Runner& runner() {
    static Runner instance;
    return instance;
}

int runDialog(const Alert& alert) {
    QMessageBox box(alert.parent);
    box.setWindowTitle(QStringLiteral("Quorvel"));
    box.setIcon(alert.icon == Icon::question ? QMessageBox::Question : QMessageBox::Warning);
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    // Buttons of one role keep the order they were added in, whatever the desktop's button layout.
    QList<QPushButton*> buttons;
    for (const QString& title : alert.buttons) {
        buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    // A clicked button that is none of the added ones, or null, gives -1 from indexOf.
    return static_cast<int>(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

}  // namespace

// An empty Runner means none was set or it was reset, so the real dialog runs.
int run(const Alert& alert) { return runner() ? runner()(alert) : runDialog(alert); }

void setRunner(Runner replacement) { runner() = std::move(replacement); }

}  // namespace quorvel::ModalAlert
