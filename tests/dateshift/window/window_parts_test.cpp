/*
 * Tests the Date Shift window's parts through the shared fixture: layout and default controls,
 * shortened cell text and tooltips, row order, drag and drop, the file picker, clearing, closing
 * and the main menu. Most tests show the window, find widgets by object name and drive them with
 * synthetic events or direct clicks. They then check the controller's file list, the table model
 * and the status labels. The closing and menu tests also check AppActivation's policy as the
 * window opens and closes.
 */
#include "dateshift/window/date_shift_cell_delegate.h"
#include "platform/app_activation.h"
#include "ui/main_menu_builder.h"
#include "ui/responder_chain.h"
#include "window_fixture.h"
#include "../../support/menu_lookup.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include <filesystem>

namespace quorvel {
namespace {

// Drags `urls` over `target` and drops them there, as the window system would.
bool dropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF middle = QRectF(target->rect()).center();
    // Offers copy, move and link and goes on only when the target picks copy, so a drag refused on
    // enter is never dropped.
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction) return false;
    // The drop carries the same mime data, so the widget gets the URLs it accepted on enter.
    QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(DateShiftWindowTest, BuiltWithTheColumnsControlsAndStartingStates) {
    QMainWindow* window = controller->window();
    controller->showWindow();
    EXPECT_EQ(window->windowTitle(), "Quorvel — Date Shift");
    // As large as the screen allows.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Clamped to the screen so the check still holds on a small display.
    EXPECT_GE(window->centralWidget()->width(), std::min(980, screen.width()));
    EXPECT_GE(window->height(), std::min(580, screen.height()));
    EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(800, 480));
    auto* table = find<QTableView>("table");
    const QStringList titles = {"File", "Embedded Date", "Embedded (new)", "Created", "Created (new)", "Modified", "Modified (new)"};
    // Minimum widths only; the window may make columns wider.
    const int widths[] = {180, 170, 170, 120, 120, 120, 120};
    ASSERT_EQ(table->model()->columnCount(), 7);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(table->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_GE(table->columnWidth(column), widths[column]);
    }
    EXPECT_EQ(table->horizontalHeader()->minimumSectionSize(), 80);
    EXPECT_FALSE(table->horizontalHeader()->sectionsMovable());
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 22);

    auto* cells = qobject_cast<DateShiftCellDelegate*>(table->itemDelegate());
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->font().pixelSize(), 11);
    const QFontMetricsF metrics(cells->font());
    // Two different dates of equal width show that the digits have equal widths, so dates line up
    // down a column.
    EXPECT_EQ(metrics.horizontalAdvance("0000-00-00 00:00"), metrics.horizontalAdvance("2024-11-18 19:47"));

    for (const char* name : {"daysField", "hoursField", "minutesField"}) {
        auto* field = find<QLineEdit>(name);
        EXPECT_EQ(field->text(), "0");
        auto* limits = qobject_cast<const QIntValidator*>(field->validator());
        ASSERT_NE(limits, nullptr);
        // Each offset field takes whole numbers from -99999 to 99999.
        EXPECT_EQ(limits->bottom(), -99999);
        EXPECT_EQ(limits->top(), 99999);
    }
    EXPECT_TRUE(find<QCheckBox>("createdBox")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("modifiedBox")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("accessedBox")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("embeddedBox")->isChecked());
    QStringList boxes;
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) boxes << box->title();
    // Exactly two group boxes, in this order.
    EXPECT_EQ(boxes, (QStringList{"Offset (negative = earlier)", "Change"}));
    // The & marks p as the button's mnemonic key.
    EXPECT_EQ(find<QPushButton>("applyButton")->text(), "A&pply offset");
}

// The widest cell texts fit their columns whole at the opening size, and the window opens wide
// enough to show every column, as far as the screen has the room. A cell cut short keeps the start
// of a date, and the start and extension of a name.
TEST_F(DateShiftWindowTest, EveryColumnHasRoomForItsWholeTextAtTheOpeningSize) {
    controller->showWindow();
    auto* table = find<QTableView>("table");
    const auto* cells = qobject_cast<DateShiftCellDelegate*>(table->itemDelegate());
    const QString video = QStringLiteral("2022-01-15 12:00 (Content created)");
    // The longest text each column must hold: a video's date with its source in the embedded
    // columns, "(can't change)" in Created (new) and a file date elsewhere; column 0 is skipped.
    const QString longest[] = {"", video, video, "2023-11-14 23:13", "(can't change)", "2023-11-14 23:13", "2023-11-14 23:13"};
    for (int column = 1; column < 7; ++column) {
        // The room for text is the column width minus the delegate's inset on both sides.
        const int room = table->columnWidth(column) - 2 * DateShiftCellDelegate::inset;
        EXPECT_EQ(cells->shownText(longest[column], column, room), longest[column]) << column;
    }

    // Header length plus the frame on both sides, the vertical scroll bar and 16 on each side give
    // the width that shows every column.
    const int allColumns = table->horizontalHeader()->length() + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width() + 2 * 16;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window opens at least 980 wide and wide enough for all columns, but never wider than the
    // screen.
    EXPECT_EQ(controller->window()->centralWidget()->width(), std::min(std::max(980, allColumns), screen.width()));

    // Room for the date and an ellipsis only, so the source label must be cut.
    const int dateOnly = cells->widthFor(QStringLiteral("2022-01-15 12:00\u2026")) - 2 * DateShiftCellDelegate::inset;
    for (int column = 1; column < 7; ++column) {
        const QString shown = cells->shownText(video, column, dateOnly);
        EXPECT_TRUE(shown.startsWith("2022-01-15 12:00") && shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    const QString name = QStringLiteral("holiday at the seaside with the whole family 0001.jpg");
    // A name cut short keeps both its start and its extension.
    const QString shownName = cells->shownText(name, 0, cells->widthFor(QStringLiteral("holiday at the seaside")));
    EXPECT_TRUE(shownName.startsWith("holiday") && shownName.endsWith("0001.jpg")) << shownName.toStdString();
}

// However long the status and however narrow the window, the status line gets the height its
// text needs at its width, never fewer lines.
TEST_F(DateShiftWindowTest, TheStatusLineIsNeverCut) {
    controller->showWindow();
    auto* status = find<QLabel>("statusLabel");
    find<QPushButton>("undoButton")->show();  // the bottom row at its fullest
    status->setText(
        "Done: 52 updated, 0 failed. Refresh the file manager if a date looks stale. Created left unchanged on 52 "
        "file(s): their file system cannot change it. 3 file(s) without an embedded date left alone.");
    // Checks the opening size and also the smallest size the layout allows, where the text wraps
    // the most.
    for (const QSize size : {controller->window()->size(), controller->window()->minimumSizeHint()}) {
        controller->window()->resize(size);
        QCoreApplication::processEvents();
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << size.width();
        // The sample really needs three lines or more, so the check above cannot pass trivially.
        EXPECT_GT(status->heightForWidth(status->width()), 2 * status->fontMetrics().lineSpacing()) << "a text of three lines or more";
    }
}

// The tooltip holds a shortened cell's whole text, and why a row is greyed.
TEST_F(DateShiftWindowTest, ACellCutShortOrGreyedSaysWhatItHidesInItsTooltip) {
    controller->importPaths({makePhoto("photo.jpg"), makeFile("notes.txt")});
    controller->showWindow();
    auto* table = find<QTableView>("table");
    // Sends a tooltip help event at a cell's centre and returns what the tooltip shows, or an
    // empty text if none; hiding first clears any earlier tooltip.
    const auto tooltipOver = [&](int row, int column) {
        QToolTip::hideText();
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const int notes = rowOf("notes.txt"), photo = rowOf("photo.jpg");
    EXPECT_EQ(tooltipOver(photo, 1), "") << "shown whole";
    // The undated row's embedded cell explains why the row is greyed instead.
    EXPECT_EQ(tooltipOver(notes, 1),
              "No embedded date (Date taken, Media created or Content created): only its file dates will shift.");
    // A 90-pixel column cuts the photo's embedded date, so its whole text moves into the tooltip.
    table->setColumnWidth(1, 90);
    EXPECT_EQ(tooltipOver(photo, 1), "2024-03-15 14:30 (Date taken)");
}

TEST_F(DateShiftWindowTest, RowsShowInNaturalNameOrderUntilAHeaderIsClickedAndTheListKeepsItsOrder) {
    const std::string ten = makeFile("IMG_10.txt"), b = makeFile("b.txt"), two = makeFile("img_2.txt"), c = makeFile("c.txt");
    // c is given a modified date 60 seconds earlier, so it sorts first by date.
    EXPECT_TRUE(setDates(c, oldModified.plusSeconds(-60), oldModified));
    controller->importPaths({ten, b, two});
    controller->importPaths({c});  // read again: the new row takes its place among the names
    controller->showWindow();
    auto* table = find<QTableView>("table");
    const auto shownNames = [&] {
        QStringList names;
        for (int row = 0; row < table->model()->rowCount(); ++row) names << table->model()->index(row, 0).data().toString();
        return names;
    };
    // Natural order ignores case and compares numbers by value, so img_2 comes before IMG_10.
    EXPECT_EQ(shownNames(), (QStringList{"b.txt", "c.txt", "img_2.txt", "IMG_10.txt"}));

    const auto clickHeader = [&](int column) {
        // Clicks 10 pixels into the section, inside the header's visible area.
        const int x = table->horizontalHeader()->sectionViewportPosition(column) + 10;
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    clickHeader(0);
    // The first click on File gives the reverse of the natural order.
    EXPECT_EQ(shownNames(), (QStringList{"IMG_10.txt", "img_2.txt", "c.txt", "b.txt"}));
    clickHeader(6);  // "Modified (new)": by the dates, the same order whatever the offset
    EXPECT_EQ(shownNames().front(), "c.txt");
    type("daysField", "3");
    // Shifting every file by the same offset keeps their order by new date.
    EXPECT_EQ(shownNames().front(), "c.txt");

    // The controller's list keeps import order whatever order the table shows.
    EXPECT_EQ(controller->files(), (std::vector<std::string>{ten, b, two, c}));
    EXPECT_EQ(controller->snapshots().front().snapshot.name, "IMG_10.txt");
    // Read again, the rows keep the chosen order.
    controller->importPaths({makeFile("0.txt")});
    EXPECT_EQ(shownNames().front(), "c.txt");
}

TEST_F(DateShiftWindowTest, ReturnAppliesFromAnywhereInTheWindow) {
    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    auto* days = find<QLineEdit>("daysField");
    days->setFocus();
    // Return in a number field reaches Apply, which refuses because the list is empty.
    QTest::keyClick(days, Qt::Key_Return);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].informativeText, "Select or drop files first.");
}

TEST_F(DateShiftWindowTest, LocalFilesAndFoldersDroppedOnTheWindowOrTheTableAreImported) {
    std::filesystem::create_directories(folder / "dropped");
    const std::string inFolder = makeFile("dropped/a.txt"), loose = makeFile("loose.txt");
    // In one drop, the folder's file is taken and the web URL is ignored.
    EXPECT_TRUE(dropUrls(controller->window()->centralWidget(),
                         {QUrl::fromLocalFile(QString::fromStdString(folder / "dropped")), QUrl("https://example.org/x.jpg")}));
    EXPECT_EQ(controller->files(), std::vector<std::string>{inFolder});

    auto* table = find<QTableView>("table");
    EXPECT_TRUE(dropUrls(table->viewport(), {QUrl::fromLocalFile(QString::fromStdString(loose))}));
    EXPECT_EQ(controller->files(), (std::vector<std::string>{inFolder, loose}));
    // Only the newly dropped file counts as added.
    EXPECT_EQ(status(), "Added 1. Live preview updates as you change the offset.");

    // Nothing local in it: not taken.
    EXPECT_FALSE(dropUrls(table->viewport(), {QUrl("https://example.org/y.jpg")}));
    EXPECT_EQ(controller->files().size(), 2u);
}

TEST_F(DateShiftWindowTest, SelectFilesImportsWhatWasChosenAndCancelDoesNothing) {
    std::filesystem::create_directories(folder / "chosen");
    const std::string inFolder = makeFile("chosen/a.txt"), loose = makeFile("loose.txt");
    find<QPushButton>("selectButton")->click();  // cancelled: nothing chosen
    EXPECT_TRUE(controller->files().empty());
    EXPECT_EQ(dialogs->pickerTitles, QStringList{"Select files to offset"});
    // Opening the picker leaves the app in the regular policy.
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);

    dialogs->picked = {QString::fromStdString(loose), QString::fromStdString(folder / "chosen")};
    find<QPushButton>("selectButton")->click();
    // The loose file comes first, followed by what the chosen folder holds, in the order picked.
    EXPECT_EQ(controller->files(), (std::vector<std::string>{loose, inFolder}));
}

TEST_F(DateShiftWindowTest, ClearEmptiesTheList) {
    controller->importPaths({makeFile("a.txt"), makeFile("b.txt")});
    find<QPushButton>("clearButton")->click();
    EXPECT_TRUE(controller->files().empty());
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(count(), "0 files — drop more here");
    EXPECT_EQ(status(), "Cleared.");
    // A file cleared away can be added again.
    controller->importPaths({folder / "a.txt"});
    EXPECT_EQ(status(), "Added 1. Live preview updates as you change the offset.");
}

TEST_F(DateShiftWindowTest, ClosingReturnsToAccessoryOnlyWhenNoEditorIsOpen) {
    // The source reads editorOpen through a reference, so changing it between closes changes the
    // policy chosen.
    bool editorOpen = true;
    AppActivation::setOpenEditorsSource([&] { return editorOpen; });
    controller->importPaths({makeFile("a.txt")});
    controller->showWindow();
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);
    controller->window()->close();
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);

    controller->showWindow();
    editorOpen = false;
    controller->window()->close();
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::accessory);
    EXPECT_FALSE(controller->window()->isVisible());
    // The list survives closing.
    EXPECT_EQ(controller->files().size(), 1u);

    controller->showWindow();
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);
    // Cleared before editorOpen goes out of scope, since the source refers to it.
    AppActivation::setOpenEditorsSource(nullptr);
}

TEST(DateShiftWindowMenu, ShowsTheMainMenuAndClosesThroughTheResponderChain) {
    // Installed before the controller is built, so the window gets the menus.
    MainMenuBuilder::install({});
    DateShiftWindowServices services;
    services.dialogs = std::make_unique<FakeDialogs>();
    DateShiftWindowController controller(std::move(services));
    // Only what applies here: no image commands, no tools, no zoom.
    EXPECT_EQ(testing_support::menuTitles(*controller.window()), (QStringList{"File", "Edit", "Help"}));

    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    EXPECT_FALSE(ResponderChain::canSend(MenuAction::saveAs));  // the editor's, not this window's
    // performClose travels the responder chain to the active Date Shift window, which hides it and
    // sets the accessory policy.
    ASSERT_TRUE(ResponderChain::send(MenuAction::performClose));
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::accessory);
}

}  // namespace
}  // namespace quorvel
