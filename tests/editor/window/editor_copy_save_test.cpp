/*
 * Drives copy, Save to Desktop, Save As and closing end to end through real editor windows, with
 * HOME pointed at a temporary folder so that written files can be read back by path. Dialogs are
 * handled by arming whenModalOpens handlers before the call that opens them. Alerts are caught by
 * replacing ModalAlert's runner, so no test waits on a person. Saved files are checked by their
 * first bytes against format signatures, and toasts by the label text of the HUD window. The
 * closing tests derive from the save fixture so that a Save answer can reuse the same Save As
 * driver.
 */
#include "editor_window_fixture.h"

#include "image_output/image_output.h"
#include "../../image_output/noise_picture.h"
#include "../../support/skip_or_fail_on_ci.h"
#include "../../support/tmpfs_mount.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>

#include <functional>

namespace quorvel {
namespace {

using testing_support::filledImage;
using testing_support::whenModalOpens;

// Fill colour of the test images; a pixel still equal to it was not drawn on.
const QColor base(200, 200, 200);

// A home folder of its own with a Desktop, so that saves land where the test can read them.
class EditorCopySaveTest : public testing_support::EditorWindowFixture {
protected:
    // Keeps the caller's HOME and XDG_CONFIG_HOME before pointing both into the temporary folder,
    // and makes the Desktop folder up front so that saves and listings find it there.
    EditorCopySaveTest() : savedHome(qgetenv("HOME")), savedConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        QDir(home.path()).mkpath("Desktop");
    }
    // Puts both variables back so later tests see the environment as it was; the temporary folder
    // itself goes when `home` is destroyed after this body.
    ~EditorCopySaveTest() override {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // With no name this yields the Desktop folder with a trailing slash, which the listings below
    // use.
    QString desktop(const QString& name = {}) const { return home.path() + "/Desktop/" + name; }

    // Reads the first label inside the HUD window, or an empty string when no toast window exists.
    static QString toastText() {
        return HUD::window() != nullptr ? HUD::window()->findChild<QLabel*>()->text() : QString();
    }

    // Up to `length` leading bytes, or empty when the file can't be opened, so a missing file
    // fails the signature comparisons instead of stopping the test.
    static QByteArray head(const QString& path, int length) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(length) : QByteArray();
    }

    // Runs Save As, typing `path` into the dialog's name field and answering Yes when the dialog asks
    // about replacing a file there; returns the name the dialog proposed.
    static QString saveAs(EditorWindowController& editor, const QString& path) {
        QString proposed;
        // Armed before editor.saveAs() opens the dialog; it records the name the dialog proposed,
        // then types `path` over it.
        whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            proposed = name->text();
            // Three name filters and save mode show that this is the Save As dialog.
            EXPECT_EQ(dialog->nameFilters().size(), 3);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            name->setText(path);
            // The replace question can open while accept runs, so its Yes handler must be armed
            // before accept is called.
            if (QFile::exists(path)) {
                whenModalOpens<QMessageBox>([](QMessageBox* question) { question->button(QMessageBox::Yes)->click(); });
            }
            // QFileDialog declares accept as protected; calling it through QDialog reaches it, and
            // virtual dispatch still runs the file dialog's own accept, which checks the typed
            // name.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        // The handlers fire from the timer while the dialog is up; the checks after this call rely
        // on saveAs having finished writing when it returns.
        editor.saveAs();
        return proposed;
    }

    // Declared before the saved variables, so it exists before the constructor body uses its path.
    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedConfig;
};

// Leading bytes each saved file is compared with, to tell which format was written.
const QByteArray pngSignature("\x89PNG", 4);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

TEST_F(EditorCopySaveTest, CopyPutsTheAnnotatedImageOnTheClipboardAndToastsAboveTheWindowsBottomEdge) {
    // Scale 2 doubles the copy's resolution; the blue rectangle runs from (20, 20) to (120, 80)
    // with a width of 4.
    EditorWindowController* editor = openEditor(filledImage(200, 100, base), 2);
    editor->canvas()->annotations.push_back(std::make_shared<Annotation>(
        Annotation{Annotation::Kind::rectangle, {20, 20}, {120, 80}, SystemColor::blue, 4, 24, ""}));
    // Sent as keys so that the Ctrl+Alt+C binding itself is exercised, not just copyImage.
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);

    const QImage copied = QImage::fromData(QApplication::clipboard()->mimeData()->data("image/png"));
    ASSERT_EQ(copied.size(), QSize(200, 100));
    // (20, 50) lies on the rectangle's left edge and is blue; (160, 50) is right of the rectangle
    // and keeps the fill.
    EXPECT_EQ(copied.pixelColor(20, 50), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(copied.pixelColor(160, 50), base);
    // 144 dots per inch is 144 / 0.0254 ≈ 5669.3 dots per metre, 5669 after rounding.
    EXPECT_EQ(copied.dotsPerMeterX(), qRound(144 / 0.0254));  // 72 × the scale, per inch

    EXPECT_EQ(toastText(), "Copied to clipboard");
    const QRect frame = editor->frameGeometry();
    const QRect toast = HUD::window()->geometry();
    // Centred within one pixel, with the toast's bottom edge 60 + 24 = 84 pixels above the
    // window's bottom edge.
    EXPECT_NEAR(toast.center().x(), frame.center().x(), 1);
    EXPECT_EQ(toast.bottom() + 1, frame.bottom() + 1 - 60 - 24);
}

// Copying must first end the text edit, so that the typed letters become an annotation and show in
// the copied pixels.
TEST_F(EditorCopySaveTest, CopyEndsAnOpenTextEditAndIncludesTheTypedText) {
    EditorWindowController* editor = openEditor(filledImage(300, 120, base));
    CanvasView* canvas = editor->canvas();
    startTyping(*editor, {10, 10});
    QTest::keyClicks(editor->scrollView(), "WWW");
    editor->copyImage();

    EXPECT_EQ(canvas->textView(), nullptr);
    EXPECT_EQ(canvas->annotations.back()->text, "WWW");
    const QImage copied = QImage::fromData(QApplication::clipboard()->mimeData()->data("image/png"));
    // Counts pixels differing from the fill where the text starts; more than 50 shows that letters
    // were drawn, without tying the test to a font.
    int inked = 0;
    for (int y = 10; y < 50; ++y) {
        for (int x = 10; x < 100; ++x) {
            inked += copied.pixelColor(x, y) != base ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 50);
}

TEST_F(EditorCopySaveTest, SaveToDesktopUsesTheSuggestedNameOrTheDefaultOne) {
    // The suggested name "capture" becomes capture.png; without a name the file is a "Screenshot
    // …png", and exactly one of those must exist.
    openEditor(filledImage(50, 40), 1, QString("capture"))->saveToDesktop();
    EXPECT_TRUE(head(desktop("capture.png"), 4) == pngSignature);
    EXPECT_EQ(toastText(), "Saved capture.png");

    openEditor(filledImage(50, 40))->saveToDesktop();
    const QStringList saved = QDir(desktop()).entryList({"Screenshot *.png"});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(toastText(), "Saved " + saved.front());
}

TEST_F(EditorCopySaveTest, SaveAsWritesTheChosenExtensionsFormatAndAdoptsTheName) {
    EditorWindowController* editor = openEditor(filledImage(50, 40));
    // The dialog proposes the default Screenshot name; choosing a .jpg path writes JPEG and makes
    // "shot" the name for later saves and the title.
    const QString proposed = saveAs(*editor, home.path() + "/shot.jpg");
    EXPECT_TRUE(proposed.startsWith("Screenshot ") && proposed.endsWith(".png")) << proposed.toStdString();
    EXPECT_TRUE(head(home.path() + "/shot.jpg", 3) == jpegSignature);
    EXPECT_EQ(editor->windowTitle(), "Quorvel Editor — shot.jpg");
    EXPECT_EQ(editor->suggestedName(), "shot");
    EXPECT_EQ(toastText(), "Saved shot.jpg");

    // Two Desktop saves under the adopted name: the second finds shot.png taken and is numbered
    // shot (2).png.
    editor->saveToDesktop();
    editor->saveToDesktop();
    EXPECT_TRUE(head(desktop("shot.png"), 4) == pngSignature);
    EXPECT_TRUE(head(desktop("shot (2).png"), 4) == pngSignature);

    // A name without an image extension is written as PNG under that very name.
    EXPECT_EQ(saveAs(*editor, home.path() + "/notes.xyz"), "shot.png");
    EXPECT_TRUE(head(home.path() + "/notes.xyz", 4) == pngSignature);
    EXPECT_EQ(editor->windowTitle(), "Quorvel Editor — notes.xyz");

    // A name typed without any extension gets ".png".
    saveAs(*editor, home.path() + "/plain");
    EXPECT_TRUE(head(home.path() + "/plain.png", 4) == pngSignature);
    EXPECT_FALSE(QFile::exists(home.path() + "/plain"));
    EXPECT_EQ(editor->windowTitle(), "Quorvel Editor — plain.png");
}

// Each failure is told in an alert over the window, naming the file and why; the old file stays as it
// was with nothing beside it, and the window's name stays too.
TEST_F(EditorCopySaveTest, FailedSavesSayWhichFileAndWhyAndChangeNothing) {
    // Written to the target first, to prove that a failed save leaves the old content untouched.
    const QByteArray oldFile = "an older picture";
    struct Case {
        const char* name;
        QString folder;  // made by the test; on a tmpfs too small for the picture when `fullDisk`
        bool fullDisk;
        std::optional<QString> typed;  // the path typed in Save As; none for Save to Desktop
        const char* alert;
        const char* reason;
    };
    // The first folder exists but its "gone" subfolder does not; the other two save onto a 64 KiB
    // tmpfs mounted at the target folder.
    const Case cases[] = {
        {"Save As into a folder that is gone", home.path() + "/kept", false, home.path() + "/kept/gone/shot.png",
         "The file \u201cshot.png\u201d couldn't be saved.", "The folder doesn't exist."},
        {"Save As over a picture on a full disk", home.path() + "/full", true, home.path() + "/full/shot.png",
         "The file \u201cshot.png\u201d couldn't be saved.", "The disk is full."},
        {"Save to Desktop on a full disk", desktop(), true, std::nullopt,
         "The file \u201cbefore.png\u201d couldn't be saved.", "The disk is full."},
    };
    std::vector<ModalAlert::Alert> shown;
    QString skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(c.folder);
        std::optional<testing_support::TmpfsMount> disk;
        // The mount is made only for the full-disk cases and lives in the optional until this
        // iteration ends; a failed mount skips the case and records why.
        if (c.fullDisk && !disk.emplace(c.folder.toStdString(), 64 * 1024).mounted()) {
            skipped += QString(c.name) + ": " + QString::fromStdString(disk->error()) + "; ";
            continue;
        }
        if (c.typed) {
            QFile old(*c.typed);
            // In the missing-folder case this open fails, so no old file exists and the content
            // check below is skipped.
            if (old.open(QIODevice::WriteOnly)) old.write(oldFile);
        }
        // All entries, hidden ones included, so that a partial or temporary file left by the
        // failed save shows up as a difference.
        const QStringList before = QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Noise, whose PNG is far larger than the small disk.
        EditorWindowController* editor = openEditor(noise(400, 300, false), 1, QString("before"));
        // Compared afterwards to show that no toast window was raised by the failed save.
        const QWidget* toastBefore = HUD::window();
        shown.clear();
        // Records each alert instead of showing it and answers 0, so nothing waits for a click.
        ModalAlert::setRunner([&](const ModalAlert::Alert& alert) {
            shown.push_back(alert);
            return 0;
        });
        if (c.typed) {
            saveAs(*editor, *c.typed);
        } else {
            editor->saveToDesktop();
        }

        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, c.alert);
        EXPECT_EQ(shown[0].informative, c.reason);
        // The alert must be parented to the editor whose save failed.
        EXPECT_EQ(shown[0].parent, editor);
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        if (c.typed && QFile::exists(*c.typed)) {
            EXPECT_EQ(head(*c.typed, 100), oldFile);
        }
        EXPECT_EQ(editor->windowTitle(), "Quorvel Editor");
        EXPECT_EQ(editor->suggestedName(), "before");
        EXPECT_EQ(HUD::window(), toastBefore);
        editor->close();
    }
    // Cases whose mount failed are reported together, after the cases that could run.
    if (!skipped.isEmpty()) QUORVEL_SKIP_OR_FAIL_ON_CI(skipped.toStdString());
}

// A rejected dialog leaves the window's title and suggested name as they were.
TEST_F(EditorCopySaveTest, CancellingTheSaveDialogWritesNothing) {
    EditorWindowController* editor = openEditor(filledImage(50, 40), 1, QString("kept"));
    whenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    editor->saveAs();
    EXPECT_EQ(editor->windowTitle(), "Quorvel Editor");
    EXPECT_EQ(editor->suggestedName(), "kept");
}

// Closing asks about annotations that were neither copied nor saved since the window opened.
class EditorClosingTest : public EditorCopySaveTest {
protected:
    // Answers the question with `answer` and keeps what it asked.
    void answer(int choice) {
        // Records each question in `asked` and answers it with `choice`, one of the fixture's
        // save, discard or cancel.
        ModalAlert::setRunner([this, choice](const ModalAlert::Alert& alert) {
            asked.push_back(alert);
            return choice;
        });
    }

    // A press, drag and release with the starting Rectangle tool adds a rectangle, a change the
    // close question counts.
    static void drawRectangle(EditorWindowController& editor) {
        editor.canvas()->mouseDown({{10, 10}});
        editor.canvas()->mouseDragged({{40, 30}});
        editor.canvas()->mouseUp({{40, 30}});
    }

    // Every alert shown since it was last cleared, in order.
    std::vector<ModalAlert::Alert> asked;
};

TEST_F(EditorClosingTest, OnlyAnnotationsChangedSinceOpeningOrTheLastCopyOrSaveAreAskedAbout) {
    struct Case {
        const char* name;
        std::function<void(EditorWindowController&)> before;
        bool asks;
    };
    // Drags a box with the select tool and crops to it; a crop counts as a change even with no
    // annotations.
    const auto crop = [](EditorWindowController& e) {
        e.selectTool(static_cast<int>(ToolKind::select));
        CanvasView* canvas = e.canvas();
        canvas->mouseDown({{5, 5}});
        canvas->mouseDragged({{30, 30}});
        canvas->mouseUp({{30, 30}});
        canvas->cropToBox();
    };
    const Case cases[] = {
        {"untouched", [](EditorWindowController&) {}, false},
        {"cropped", crop, true},
        {"cropped and undone", [&](EditorWindowController& e) { crop(e); e.undo(); }, false},
        {"changed", drawRectangle, true},
        {"copied", [](EditorWindowController& e) { drawRectangle(e); e.copyImage(); }, false},
        {"saved to the Desktop", [](EditorWindowController& e) { drawRectangle(e); e.saveToDesktop(); }, false},
        {"saved as", [&](EditorWindowController& e) { drawRectangle(e); saveAs(e, home.path() + "/kept.png"); }, false},
        {"changed after a copy", [](EditorWindowController& e) { drawRectangle(e); e.copyImage(); drawRectangle(e); }, true},
        {"undone back to the start", [](EditorWindowController& e) { drawRectangle(e); e.undo(); }, false},
        {"a text being typed", [](EditorWindowController& e) {
             startTyping(e, {30, 30});
             QTest::keyClicks(e.scrollView(), "hi");
         }, true},
    };
    // Each editor is closed first under Cancel, so close() returns false exactly when the question
    // came; the second close under Discard then shuts it either way.
    for (const Case& c : cases) {
        asked.clear();
        answer(cancel);
        EditorWindowController* editor = openEditor(filledImage(50, 40));
        c.before(*editor);
        EXPECT_EQ(editor->close(), !c.asks) << c.name;
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << c.name;
        answer(discard);
        editor->close();
    }
}

TEST_F(EditorClosingTest, TheQuestionOffersSaveDiscardAndCancel) {
    EditorWindowController* editor = openEditor(filledImage(50, 40), 1, QString("shot"));
    drawRectangle(*editor);
    // Counted so that Cancel can be shown to leave the annotations in place.
    const std::size_t annotations = editor->canvas()->annotations.size();

    answer(cancel);
    // Ctrl+W must raise the same question as calling close().
    QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "Save changes to the screenshot before closing?");
    EXPECT_EQ(asked[0].buttons, QStringList({"Save…", "Discard", "Cancel"}));
    EXPECT_EQ(asked[0].parent, editor);
    EXPECT_EQ(EditorWindowController::openEditors(), std::vector<EditorWindowController*>{editor});
    EXPECT_EQ(editor->canvas()->annotations.size(), annotations);

    // Save… goes through Save As; cancelling that dialog keeps the window open.
    answer(save);
    whenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(editor->close());

    // This time Save As accepts a path, so the file is written and the window may close.
    whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(home.path() + "/closing.png");
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(editor->close());
    EXPECT_TRUE(head(home.path() + "/closing.png", 4) == pngSignature);
    EXPECT_TRUE(EditorWindowController::openEditors().empty());

    // Discard closes and writes nothing.
    editor = openEditor(filledImage(50, 40), 1, QString("gone"));
    drawRectangle(*editor);
    answer(discard);
    EXPECT_TRUE(editor->close());
    // Discard writes nothing, not even onto the Desktop.
    EXPECT_TRUE(QDir(desktop()).entryList(QDir::Files).isEmpty());
}

TEST_F(EditorClosingTest, QuittingAsksEachChangedEditorAndStopsAtCancel) {
    // Opened first and left unchanged, so closeAll passes it without a question.
    openEditor();  // closes without a question
    EditorWindowController* changed = openEditor();
    EditorWindowController* alsoChanged = openEditor();
    drawRectangle(*changed);
    drawRectangle(*alsoChanged);

    // Cancel at the first changed editor stops the sweep, leaving both changed editors open and
    // only one question asked.
    answer(cancel);
    EXPECT_FALSE(EditorWindowController::closeAll());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(EditorWindowController::openEditors(), (std::vector<EditorWindowController*>{changed, alsoChanged}));

    asked.clear();
    answer(discard);
    // With Discard each changed editor asks once and all of them close.
    EXPECT_TRUE(EditorWindowController::closeAll());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(EditorWindowController::openEditors().empty());
}

}  // namespace
}  // namespace quorvel
