/*
 * Drives the real modal alert through Qt and checks how it looks and how it is answered.
 * runAnswered starts a repeating timer before the blocking run call, so the timer fires inside the
 * alert's own event loop. It then finds the alert as the active modal widget and hands it to a
 * callback, which inspects it and presses a key. The tests check the window title, the icon
 * (Warning when none is given), that the first button is the default, and the index run returns
 * for Escape and Return.
 */
#include "ui/modal_alert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// Runs the real alert and hands it to `answer` once it is up.
int runAnswered(const ModalAlert::Alert& alert, const std::function<void(QMessageBox&)>& answer) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopping first keeps a later tick from answering this box, or a following one, a
            // second time.
            poll.stop();
            answer(*box);
        }
    });
    poll.start(10);
    return ModalAlert::run(alert);
}

TEST(ModalAlertTest, TheAlertIsTitledQuorvelAndEscapeChoosesTheLastButton) {
    struct Case {
        ModalAlert::Alert alert;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {{"Turn it on?", "Once.", {"Open", "Later"}, ModalAlert::Icon::question}, QMessageBox::Question},
        {{"Failed.", "Disk full.", {"Retry", "Quit && Reset", "Cancel"}}, QMessageBox::Warning},
        {{"Failed.", "Disk full.", {"OK"}}, QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        QStringList shown;
        const int chosen = runAnswered(c.alert, [&](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), "Quorvel");
            EXPECT_EQ(box.icon(), c.icon);
            EXPECT_EQ(box.defaultButton()->text(), c.alert.buttons.front());
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        // Escape gives the last index: 1 for two buttons, 2 for three, and 0 when "OK" is the only
        // button.
        EXPECT_EQ(chosen, c.alert.buttons.size() - 1) << c.alert.buttons.join(", ").toStdString();
    }
}

TEST(ModalAlertTest, TheDefaultButtonAnswersReturn) {
    EXPECT_EQ(runAnswered({"Turn it on?", "Once.", {"Open", "Later"}, ModalAlert::Icon::question},
                          [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }),
              0);
}

}  // namespace
}  // namespace quorvel
