#pragma once

#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"
#include "editor/window/editor_window_controller.h"
#include "platform/app_activation.h"
#include "ui/hud.h"
#include "ui/main_menu_builder.h"
#include "ui/modal_alert.h"
#include "../../support/menu_lookup.h"
#include "../canvas_fixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel::testing_support {

// Editors opened through the real entry point, all closed again after each test. Toasts stay up:
// their fades are never scheduled here. Unless a test answers itself, the question about unsaved
// annotations is answered with Discard.
class EditorWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MainMenuBuilder::install(EditorWindowController::toolMenuItems()); }

    void SetUp() override {
        HUD::setScheduler([](std::chrono::milliseconds, const std::function<void()>&) {});
        ModalAlert::setRunner([](const ModalAlert::Alert&) { return discard; });
    }
    void TearDown() override {
        ModalAlert::setRunner([](const ModalAlert::Alert&) { return discard; });
        while (!EditorWindowController::openEditors().empty()) {
            EditorWindowController::openEditors().back()->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HUD::setScheduler(nullptr);
        ModalAlert::setRunner(nullptr);
    }

    // The answers to the question about unsaved annotations, by button.
    static constexpr int save = 0;
    static constexpr int discard = 1;
    static constexpr int cancel = 2;

    static EditorWindowController* openEditor(const QImage& image = filledImage(200, 100), double scale = 1,
                                              std::optional<QString> name = std::nullopt,
                                              std::optional<QString> fileName = std::nullopt) {
        EditorWindowController* editor =
            EditorWindowController::open(image, scale, std::move(name), std::move(fileName));
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        return editor;
    }

    // Starts typing a new text at `at` with the text tool.
    static void startTyping(EditorWindowController& editor, Point at) {
        editor.selectTool(static_cast<int>(ToolKind::text));
        editor.canvas()->mouseDown({at});
        editor.canvas()->mouseUp({at});
    }
};

// Hands the next modal dialog of type Dialog to `handle` once it is up; any other modal dialog is
// rejected and the test fails, so that nothing is left waiting for a person.
template <class Dialog>
void whenModalOpens(std::function<void(Dialog*)> handle) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, handle] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (auto* dialog = qobject_cast<Dialog*>(modal)) {
            handle(dialog);
        } else {
            ADD_FAILURE() << "unexpected modal " << modal->metaObject()->className();
            modal->close();
        }
    });
    poll->start();
}

}  // namespace quorvel::testing_support
