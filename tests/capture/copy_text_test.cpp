/*
 * Checks the "Copy Text" destination by rendering known sentences into images and scoring what
 * reaches the clipboard with shareOfWordsRight. One group of tests goes through the shared
 * controller, with a menu presenter that always picks Copy Text. Another uses TextCopy directly to
 * test how requests queue and how quitting stops the work. Reading is asynchronous, so each test
 * waits for a new toast or for isReading to drop, with a limit of up to two minutes.
 */
#include "capture/controller/capture_controller.h"
#include "capture/controller/destination_menu.h"
#include "capture/controller/text_copy.h"
#include "support/word_accuracy.h"
#include "toast_text.h"
#include "ui/hud.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorvel {
namespace {

// 23 lines at 24 pixels apart put the last baseline at 552, inside the 600-pixel image.
const QStringList paragraph = {
    QStringLiteral("The harbour office opens at seven in the morning, and the first ferry leaves twenty minutes later."),
    QStringLiteral("Passengers with bicycles board at the rear ramp; cars wait in lane four until the crew waves them on."),
    QStringLiteral("Tickets bought online must be shown on a phone or on paper, together with the booking number."),
    QStringLiteral("On windy days the crossing takes about ninety minutes, which is half an hour longer than usual."),
    QStringLiteral("Hot drinks, sandwiches and fresh fruit are sold on the upper deck until the ship reaches the island."),
    QStringLiteral("Lost property is kept at the harbour office for three months and may be collected during opening hours."),
    QStringLiteral("Children under twelve travel free when they are accompanied by an adult holding a valid return ticket."),
    QStringLiteral("Please keep your luggage with you at all times and report anything left unattended to a member of staff."),
    QStringLiteral("The timetable changes twice a year, in April and October, and is printed on the back of every ticket."),
    QStringLiteral("Dogs are welcome on the outer decks but must stay on a short lead and away from the food counters."),
    QStringLiteral("If the sea is too rough to sail, the company sends a message to every passenger who gave a number."),
    QStringLiteral("Parking near the terminal costs four pounds a day, and the car park closes at eleven in the evening."),
    QStringLiteral("Wheelchair users can reach every public deck by the lift beside the main staircase on the left."),
    QStringLiteral("Fishing boats use the northern pier, so walkers should follow the painted path along the sea wall."),
    QStringLiteral("The island has two shops, a small museum, a lighthouse and a long sandy beach facing the mainland."),
    QStringLiteral("Visitors who stay overnight should book early, because the only hotel has just nine rooms."),
    QStringLiteral("A bus meets every ferry and runs along the coast road to the village, the church and the lighthouse."),
    QStringLiteral("Walking round the whole island takes about four hours at an easy pace, with many places to rest."),
    QStringLiteral("Swimming is safe in the bay when the flags are green, but the currents near the rocks are strong."),
    QStringLiteral("The museum tells the story of the islanders, their boats, their harvests and the great storm of old."),
    QStringLiteral("In summer a market is held on Saturdays, selling honey, cheese, wool and pottery made on the island."),
    QStringLiteral("The last ferry back leaves at half past six, and the crew will not wait for passengers who are late."),
    QStringLiteral("Thank you for travelling with us, and we hope you enjoy your visit to the island this season."),
};

// 13-pixel screen text, a line every 24 pixels, in a 1,000 × 600 capture.
QImage rendered(const QStringList& lines, QColor ink = Qt::black, QColor paper = Qt::white) {
    // The size is fixed whatever the number of lines, so short inputs leave most of the image
    // blank.
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(ink);
    // drawText at a point uses it as the baseline, so the first line sits 24 pixels down and each
    // later one 24 more.
    int baseline = 24;
    for (const QString& line : lines) {
        painter.drawText(QPoint(20, baseline), line);
        baseline += 24;
    }
    return image;
}

using testing_support::shareOfWordsRight;
using testing_support::wordsOf;

class CopyTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Picks the Copy Text action when the menu has one, and otherwise dismisses the menu.
        controller.setMenuPresenter([](QMenu& menu, QPoint) -> QAction* {
            const QList<QAction*> actions = menu.actions();
            const auto copyText = std::ranges::find_if(actions, [](const QAction* action) {
                return !action->isSeparator() && DestinationMenu::itemOf(action) == DestinationMenu::Item::copyText;
            });
            return copyText != actions.end() ? *copyText : nullptr;
        });
    }
    void TearDown() override { controller.setMenuPresenter(nullptr); }

    // The capture's destination menu answered with "Copy Text"; the toast once the text is read.
    QString copyTextOf(const QImage& capture) {
        // Seeds a known toast so the wait below can tell the result's toast apart from any earlier
        // one.
        HUD::show(QStringLiteral("waiting"));
        // Scale 1, so the rect in points equals the image's pixel size.
        controller.presentDestinationMenu({capture, 1, {0, 0, double(capture.width()), double(capture.height())}});
        // The waiting toast fades after two seconds; reading takes longer on a busy machine.
        EXPECT_TRUE(QTest::qWaitFor([] { return !toastText().isEmpty() && toastText() != QStringLiteral("waiting"); },
                                    120000));
        return toastText();
    }

    CaptureController& controller = CaptureController::shared();
};

TEST_F(CopyTextTest, ScreenTextIsReadWordForWordOnLightAndDarkGrounds) {
    const QStringList expected = wordsOf(paragraph.join(QLatin1Char(' ')));
    // Dark ink on white, then light grey on near-black, so both polarities must read.
    const std::pair<QColor, QColor> themes[] = {{Qt::black, Qt::white}, {QColor(220, 220, 220), QColor(30, 30, 34)}};
    for (const auto& [ink, paper] : themes) {
        QGuiApplication::clipboard()->clear();
        const QString toast = copyTextOf(rendered(paragraph, ink, paper));
        const QStringList read = wordsOf(QGuiApplication::clipboard()->text());
        EXPECT_GE(shareOfWordsRight(expected, read), 0.98) << paper.name().toStdString() << "\n"
                                                         << read.join(QLatin1Char(' ')).toStdString();
        // The toast reports as many words as were actually read into the clipboard.
        EXPECT_EQ(toast, QStringLiteral("Copied %1 words").arg(read.size()));
    }
}

TEST_F(CopyTextTest, ACaptureWithoutTextLeavesTheClipboardAlone) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QImage blank(300, 200, QImage::Format_RGB32);
    // A flat fill with nothing to read.
    blank.fill(QColor(90, 140, 200));
    EXPECT_EQ(copyTextOf(blank), QStringLiteral("No text found"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(CopyTextTest, RequestsWhileOneIsReadWaitTheirTurnAndTheNewestTakesTheWaitingPlace) {
    TextCopy textCopy;
    QStringList copied;
    // Records every clipboard write in order, so extra or missing copies show up in the count.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     [&] { copied.append(QGuiApplication::clipboard()->text()); });
    for (const int line : {0, 1, 2}) {
        textCopy.start(rendered({paragraph[line]}));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textCopy.isReading(); }, 120000));
    ASSERT_EQ(copied.size(), 2) << copied.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(shareOfWordsRight(wordsOf(paragraph[0]), wordsOf(copied[0])), 0.9) << copied[0].toStdString();
    EXPECT_GE(shareOfWordsRight(wordsOf(paragraph[2]), wordsOf(copied[1])), 0.9) << copied[1].toStdString();
    EXPECT_EQ(toastText(), QStringLiteral("Copied %1 words").arg(wordsOf(copied[1]).size()));
}

TEST_F(CopyTextTest, QuittingWhileTextIsReadStopsTheWorkerAndCopiesNothing) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    TextCopy textCopy;
    textCopy.start(rendered(paragraph));
    textCopy.start(rendered({paragraph[0]}));
    ASSERT_TRUE(textCopy.isReading());
    // Queues a quit so that exec returns while the long first read is still running.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(textCopy.isReading());
    // Nothing read before the quit reaches the clipboard, and nothing starts after it.
    textCopy.start(rendered({paragraph[1]}));
    EXPECT_FALSE(textCopy.isReading());
    // Delivers any late result before the clipboard is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

}  // namespace
}  // namespace quorvel
