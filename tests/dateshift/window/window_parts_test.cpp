#include "app/main_menu_builder.h"
#include "app/responder_chain.h"
#include "dateshift/window/date_shift_cell_delegate.h"
#include "platform/app_activation.h"
#include "window_fixture.h"
#include "../../support/menu_lookup.h"

#include <QDropEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include <filesystem>

namespace quorvel {
namespace {

// Drags `urls` over `target` and drops them there, as the window system would.
bool dropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF middle = QRectF(target->rect()).center();
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction) return false;
    QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(DateShiftWindowTest, BuiltWithTheColumnsControlsAndStartingStates) {
    QMainWindow* window = controller->window();
    controller->showWindow();
    EXPECT_EQ(window->windowTitle(), "Quorvel — Date Shift");
    EXPECT_EQ(window->centralWidget()->size(), QSize(980, 580));
    EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(800, 480));
    auto* table = find<QTableView>("table");
    const QStringList titles = {"File", "Finder Date", "Finder (new)", "Created", "Created (new)", "Modified", "Modified (new)"};
    const int widths[] = {180, 170, 170, 120, 120, 120, 120};
    ASSERT_EQ(table->model()->columnCount(), 7);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(table->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_EQ(table->columnWidth(column), widths[column]);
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
    EXPECT_EQ(metrics.horizontalAdvance("0000-00-00 00:00"), metrics.horizontalAdvance("2024-11-18 19:47"));

    for (const char* name : {"daysField", "hoursField", "minutesField"}) {
        auto* field = find<QLineEdit>(name);
        EXPECT_EQ(field->text(), "0");
        auto* limits = qobject_cast<const QIntValidator*>(field->validator());
        ASSERT_NE(limits, nullptr);
        EXPECT_EQ(limits->bottom(), -99999);
        EXPECT_EQ(limits->top(), 99999);
    }
    EXPECT_TRUE(find<QCheckBox>("createdBox")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("modifiedBox")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("accessedBox")->isChecked());
    EXPECT_TRUE(find<QCheckBox>("embeddedBox")->isChecked());
    QStringList boxes;
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) boxes << box->title();
    EXPECT_EQ(boxes, (QStringList{"Offset (negative = earlier)", "Change"}));
    EXPECT_EQ(find<QPushButton>("applyButton")->text(), "Apply offset");
}

TEST_F(DateShiftWindowTest, ReturnAppliesFromAnywhereInTheWindow) {
    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    auto* days = find<QLineEdit>("daysField");
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Return);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].informativeText, "Select or drop files first.");
}

TEST_F(DateShiftWindowTest, LocalFilesAndFoldersDroppedOnTheWindowOrTheTableAreImported) {
    std::filesystem::create_directories(folder / "dropped");
    const std::string inFolder = makeFile("dropped/a.txt"), loose = makeFile("loose.txt");
    EXPECT_TRUE(dropUrls(controller->window()->centralWidget(),
                         {QUrl::fromLocalFile(QString::fromStdString(folder / "dropped")), QUrl("https://example.org/x.jpg")}));
    EXPECT_EQ(controller->files(), std::vector<std::string>{inFolder});

    auto* table = find<QTableView>("table");
    EXPECT_TRUE(dropUrls(table->viewport(), {QUrl::fromLocalFile(QString::fromStdString(loose))}));
    EXPECT_EQ(controller->files(), (std::vector<std::string>{inFolder, loose}));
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
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);

    dialogs->picked = {QString::fromStdString(loose), QString::fromStdString(folder / "chosen")};
    find<QPushButton>("selectButton")->click();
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
    AppActivation::setOpenEditorsSource(nullptr);
}

TEST(DateShiftWindowMenu, ShowsTheMainMenuAndClosesThroughTheResponderChain) {
    MainMenuBuilder::install();
    DateShiftWindowServices services;
    services.dialogs = std::make_unique<FakeDialogs>();
    DateShiftWindowController controller(std::move(services));
    // Only what applies here: no image commands, no tools, no zoom.
    EXPECT_EQ(testing_support::menuTitles(*controller.window()), (QStringList{"File", "Edit", "Help"}));

    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    EXPECT_FALSE(ResponderChain::canSend(MenuAction::saveDocumentAs));  // the editor's, not this window's
    ASSERT_TRUE(ResponderChain::send(MenuAction::performClose));
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::accessory);
}

}  // namespace
}  // namespace quorvel
