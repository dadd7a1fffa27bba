/*
 * Checks that the window can be worked from the keyboard: every button, checkbox and field has a
 * mnemonic letter of its own, and the focus ring stands out in a dark theme. The mnemonic test
 * collects the menu bar's letters first, then claims one letter per control, taking a field's
 * letter from the label whose buddy it is, and finally presses Alt+O to move the focus. The
 * parameterised suite feeds theme colour pairs to `focusRingColour` and measures the result with
 * `contrastRatio` against `focusRingContrast`. The last test paints a focus frame with a dark
 * palette into an image and counts the pixels along its top edge that stand out.
 */
#include "dateshift/window/focus_ring_colour.h"
#include "dateshift/window/visible_focus_style.h"
#include "window_fixture.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionFocusRect>

namespace quorvel {
namespace {

// Returns the mnemonic letter upper-cased, or a null QChar when the text has none.
QChar mnemonicOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QChar() : QChar(key[0].key()).toUpper();
}

// Every button and every field can be reached with Alt and a letter, no letter twice, none taken
// from the menu bar; the field's letter moves the focus into it.
TEST_F(DateShiftWindowTest, EveryButtonAndFieldHasALetterOfItsOwn) {
    QMainWindow* window = controller->window();
    QSet<QChar> taken;
    // The menu bar's letters are taken first, so no control may reuse them.
    for (QAction* menu : window->menuBar()->actions()) taken.insert(mnemonicOf(menu->text()));
    const auto claim = [&](const QString& text) {
        const QChar letter = mnemonicOf(text);
        EXPECT_FALSE(letter.isNull()) << text.toStdString() << " has no mnemonic";
        if (letter.isNull()) return;
        EXPECT_FALSE(taken.contains(letter)) << text.toStdString() << " repeats " << QString(letter).toStdString();
        taken.insert(letter);
    };
    for (const QPushButton* button : window->findChildren<QPushButton*>()) claim(button->text());
    for (const QCheckBox* box : window->findChildren<QCheckBox*>()) claim(box->text());
    // A field has no text of its own; its letter comes from the label that names it as buddy, the
    // last such label found if there are several.
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        const QLabel* label = nullptr;
        for (const QLabel* candidate : window->findChildren<QLabel*>()) {
            if (candidate->buddy() == field) label = candidate;
        }
        ASSERT_NE(label, nullptr) << field->objectName().toStdString() << " has no label";
        claim(label->text());
    }

    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Alt+O must land in the hours field, so the letter O has to belong to that field's label.
    QTest::keyClick(window, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("hoursField"));
}

// A theme name for the test output, the theme's highlight colour and the background it is drawn
// on.
struct RingCase {
    const char* theme;
    Rgb highlight;
    Rgb background;
};

// Makes the test output show the theme name instead of the raw bytes of the struct.
void PrintTo(const RingCase& theme, std::ostream* out) { *out << theme.theme; }

class FocusRingColour : public ::testing::TestWithParam<RingCase> {};

// Visible against the background, and the theme's own highlight wherever that already is.
TEST_P(FocusRingColour, StandsOutFromTheBackground) {
    const RingCase& theme = GetParam();
    const Rgb ring = focusRingColour(theme.highlight, theme.background);
    EXPECT_GE(contrastRatio(ring, theme.background), focusRingContrast);
    // A highlight that already reaches the needed contrast has to be used unchanged.
    if (contrastRatio(theme.highlight, theme.background) >= focusRingContrast) {
        EXPECT_EQ(ring, theme.highlight);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusRingColour,
                         ::testing::Values(RingCase{"Adwaita-dark window", {21, 83, 158}, {53, 53, 53}},
                                           RingCase{"Adwaita-dark view", {21, 83, 158}, {45, 45, 45}},
                                           RingCase{"Fusion dark", {42, 130, 218}, {25, 25, 25}},
                                           RingCase{"Breeze light", {61, 174, 233}, {239, 240, 241}},
                                           RingCase{"Fusion light", {48, 140, 198}, {239, 239, 239}},
                                           RingCase{"grey on grey", {128, 128, 128}, {120, 120, 120}}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so
                             // "Adwaita-dark window" becomes "Adwaita_dark_window".
                             std::string name = info.param.theme;
                             std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// In a dark theme the focus ring that Tab shows is drawn, in a colour that stands out, on every
// widget of the window.
TEST_F(DateShiftWindowTest, TheKeyboardFocusRingShowsInADarkTheme) {
    QMainWindow* window = controller->window();
    // The Apply button draws its own focus frame through its style sheet.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Every widget without a style sheet of its own must use VisibleFocusStyle.
        if (widget->styleSheet().isEmpty()) {
            EXPECT_NE(qobject_cast<const VisibleFocusStyle*>(widget->style()), nullptr) << widget->metaObject()->className();
        }
    }

    // The same window, view and highlight colours as the Adwaita-dark cases of the suite above.
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Highlight, QColor(21, 83, 158));
    auto* box = find<QCheckBox>("createdBox");
    QStyleOptionFocusRect focus;
    focus.initFrom(box);
    focus.palette = dark;
    focus.rect = QRect(0, 0, 40, 20);
    // The keyboard focus-change flag marks the focus as reached by keyboard, the case where the
    // ring has to show.
    focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    QImage image(40, 20, QImage::Format_RGB32);
    // The image starts in the window colour, so any pixel the frame does not paint fails the
    // contrast test.
    image.fill(dark.color(QPalette::Window));
    {
        // The painter lives in its own block so painting ends before pixels are read.
        QPainter painter(&image);
        box->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, box);
    }
    const Rgb ground{53, 53, 53};
    int standingOut = 0;
    for (int x = 0; x < image.width(); ++x) {
        // Row 1 samples the top edge; more than half of the 40 pixels, at least 21, must reach the
        // contrast.
        const QColor pixel = image.pixelColor(x, 1);
        if (contrastRatio({pixel.red(), pixel.green(), pixel.blue()}, ground) >= focusRingContrast) ++standingOut;
    }
    EXPECT_GT(standingOut, image.width() / 2) << "the ring's top edge stands out along most of its length";
}

}  // namespace
}  // namespace quorvel
