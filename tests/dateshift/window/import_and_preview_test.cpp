/*
 * Checks how importing fills the list and the table, and how the live preview follows the offset
 * fields and the checkboxes. Tests pass paths to `controller->importPaths`, then read the count
 * label, the status line, `controller->files()` and table cells named by column id. Typing into a
 * field updates `controller->offset()` and the new-date columns at once, and each date checkbox
 * empties only its own new-date column. Dates that a movie header or the file system cannot hold
 * are marked with `unstorableMarker` and explained in the cell's tooltip. The availability of the
 * Date created box follows `DateShiftEngine::canSetCreationDate` for the files listed.
 */
#include "dateshift/date_shift_engine.h"
#include "window_fixture.h"

#include <QPushButton>

#include <filesystem>
#include <set>

namespace quorvel {
namespace {

// Before anything is listed, the count asks for a drop and the status line gives the Date taken
// hint.
TEST_F(DateShiftWindowTest, ImportExpandsFoldersListsEachFileOnceAndSaysHowManyWereAdded) {
    EXPECT_EQ(count(), "0 files — drop files here");
    EXPECT_EQ(status(), "Photo and video apps date pictures by the embedded Date taken, not Created. Check that box.");
    const std::string single = makeFile("single.txt");
    controller->importPaths({single});
    EXPECT_EQ(count(), "1 file — drop more here");
    EXPECT_EQ(status(), "Added 1. Live preview updates as you change the offset.");

    std::filesystem::create_directories(folder / "album/sub");
    const std::string a = makeFile("album/a.txt"), hidden = makeFile("album/.hidden"), c = makeFile("album/sub/c.txt");
    // The folder is walked into its subfolder and takes in the hidden file; `a` arrives twice,
    // `single` is listed already and the missing path adds nothing, so exactly three are added.
    controller->importPaths({folder / "album", a, single, folder / "nothing here"});
    EXPECT_EQ(count(), "4 files — drop more here");
    EXPECT_EQ(status(), "Added 3. Live preview updates as you change the offset.");
    ASSERT_EQ(controller->files().size(), 4u);
    // The file listed first keeps its place; the order of the walked files is not fixed, which is
    // why they are compared as a set.
    EXPECT_EQ(controller->files()[0], single);
    EXPECT_EQ(std::set<std::string>(controller->files().begin() + 1, controller->files().end()),
              (std::set<std::string>{a, hidden, c}));
    EXPECT_EQ(table()->rowCount(), 4);

    // Nothing new: no word about added files, only what refreshing says.
    controller->importPaths({a, single});
    EXPECT_EQ(status(), "4 files — live preview +0d 0h 0m → " + defaultTargets());
    // A path that does not exist adds neither a file nor a row.
    controller->importPaths({folder / "nothing here"});
    EXPECT_EQ(count(), "4 files — drop more here");
    EXPECT_EQ(table()->rowCount(), 4);
}

TEST_F(DateShiftWindowTest, FilesThatCannotBeReadStayListedButLeaveTheTable) {
    const std::string kept = makeFile("kept.txt"), gone = makeFile("gone.txt"), also = makeFile("also.txt");
    controller->importPaths({kept, gone, also});
    EXPECT_EQ(status(), "Added 3. Live preview updates as you change the offset.");
    // Both files vanish after they were listed; nothing is read again until the next import.
    std::filesystem::remove(gone);
    std::filesystem::remove(also);

    controller->importPaths({folder / "nothing here"});  // reads the list again

    // The whole list is read again: the status counts the two unreadable files, the count still
    // shows three listed, but only the readable file keeps a row.
    EXPECT_EQ(status(), "Could not read 2 file(s).");
    EXPECT_EQ(count(), "3 files — drop more here");
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(cell(0, "file"), "kept.txt");
}

TEST_F(DateShiftWindowTest, TypingADigitMovesEveryNewDateBeforeTheFieldIsLeft) {
    const std::string photo = makePhoto("photo.jpg"), plain = makeFile("plain.txt"), third = makeFile("third.txt");
    controller->importPaths({photo, plain, third});
    // Whether the creation date can be set decides whether the createdNew cell shows a date or
    // stays empty.
    const bool creationSettable = DateShiftEngine::canSetCreationDate(photo);
    EXPECT_EQ(cell(0, "file"), "photo.jpg");
    EXPECT_EQ(cell(0, "finder"), "2024-03-15 14:30 (Date taken)");
    EXPECT_EQ(cell(0, "modified"), "2023-11-14 23:13");
    // The text file has no embedded date: the current cell says "(none)" and the new one "(no
    // date)".
    EXPECT_EQ(cell(1, "finder"), "(none)");
    EXPECT_EQ(cell(1, "finderNew"), "(no date)");

    type("daysField", "2");

    // The offset follows the field as soon as the text changes, before any editingFinished.
    EXPECT_EQ(controller->offset(), (DateShiftOffset{2, 0, 0}));
    EXPECT_EQ(status(), "3 files — live preview +2d 0h 0m → " + defaultTargets());
    EXPECT_EQ(cell(0, "finderNew"), "2024-03-17 14:30 (Date taken)");
    EXPECT_EQ(cell(0, "modifiedNew"), "2023-11-16 23:13");
    // The creation date depends on when the file was made, so the expected value is built from the
    // snapshot's own created date plus two days.
    const std::string created = DateShiftEngine::stamp(controller->snapshots()[0].snapshot.created.plusSeconds(2 * 86400));
    EXPECT_EQ(cell(0, "createdNew").toStdString(), creationSettable ? created : "");
    EXPECT_EQ(cell(1, "finderNew"), "(no date)");

    type("hoursField", "-5");
    type("minutesField", "30");
    EXPECT_EQ(status(), "3 files — live preview +2d -5h 30m → " + defaultTargets());
    // 2023-11-14 23:13 plus 2 days is 11-16 23:13, minus 5 hours 18:13, plus 30 minutes 18:43.
    EXPECT_EQ(cell(0, "modifiedNew"), "2023-11-16 18:43");
}

TEST_F(DateShiftWindowTest, EachCheckboxEmptiesOnlyItsOwnNewColumn) {
    controller->importPaths({makePhoto("photo.jpg"), makeFile("plain.txt")});
    // As on a file system that keeps creation dates, where the box is offered.
    if (!DateShiftEngine::canSetCreationDate(folder.path())) {
        find<QCheckBox>("createdBox")->setEnabled(true);
        find<QCheckBox>("createdBox")->setChecked(true);
    }
    type("daysField", "1");
    // Each case names a box, the new column it controls, and the targets the status line still
    // lists once that box is off.
    const struct {
        const char* box;
        const char* column;
        const char* summary;
    } cases[] = {
        {"embeddedBox", "finderNew", "Created, Modified"},
        {"createdBox", "createdNew", "Embedded, Modified"},
        {"modifiedBox", "modifiedNew", "Embedded, Created"},
    };
    // Each round unticks one box and ticks it again at the end, so every case starts from all
    // three boxes on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = find<QCheckBox>(c.box);
        box->setChecked(false);
        EXPECT_EQ(status(), QStringLiteral("2 files — live preview +1d 0h 0m → ") + QString::fromLatin1(c.summary));
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(cell(row, c.column), "");
            for (const char* other : {"finderNew", "createdNew", "modifiedNew"}) {
                if (std::string_view(other) != c.column) {
                    EXPECT_NE(cell(row, other), "") << other;
                }
            }
        }
        box->setChecked(true);
    }
    // Accessed adds to the summary without any of the three checked columns.
    find<QCheckBox>("accessedBox")->setChecked(true);
    EXPECT_EQ(status(), "2 files — live preview +1d 0h 0m → Embedded, Created, Modified, Accessed");
}

// A new date that cannot be written is marked where it shows, and its tooltip says why.
TEST_F(DateShiftWindowTest, NewDatesThatCannotBeWrittenAreMarkedAndSayWhy) {
    const std::string movie = folder / "clip.mp4";
    // The movie's creation time is set at 13:30 UTC; the table shows it as 14:30 with the label
    // "(Content created)".
    ASSERT_TRUE(makeMovie(movie, "-metadata creation_time=2024-03-15T13:30:00Z"));
    // Both dates are set to `oldModified`, so the movie starts from the same file dates as the
    // text file.
    ASSERT_TRUE(setDates(movie, oldModified, oldModified));
    const std::string plain = makeFile("plain.txt");
    controller->importPaths({movie, plain});
    const auto tooltip = [&](int row, std::string_view id) {
        for (std::size_t column = 0; column < dateShiftColumns.size(); ++column) {
            if (dateShiftColumns[column].id == id)
                return table()->index(row, static_cast<int>(column)).data(Qt::ToolTipRole).toString();
        }
        return QString();
    };
    // The marker is turned into a QString from its bytes read as UTF-8.
    const QString marker = QString::fromUtf8(unstorableMarker.data(), static_cast<qsizetype>(unstorableMarker.size()));

    type("daysField", "1");
    EXPECT_EQ(cell(0, "finderNew"), "2024-03-16 14:30 (Content created)");
    for (const char* id : {"finderNew", "createdNew", "modifiedNew"}) EXPECT_EQ(tooltip(0, id), "") << id;

    // Minus 99,999 days is a shift of 99,999 × 86,400 = 8,639,913,600 seconds back, from 2024 to
    // the middle of the 18th century.
    type("daysField", "-99999");
    const std::int64_t shift = -99999LL * 86400;
    // The expected stamp is worked out from the same UTC instant plus the shift, with the marker
    // in front.
    EXPECT_EQ(cell(0, "finderNew"), marker + QString::fromStdString(DateShiftEngine::stamp({BerlinTime::utc(2024, 3, 15, 13, 30, 0) + shift, 0})) + " (Content created)");
    EXPECT_EQ(tooltip(0, "finderNew"), "movie header cannot hold dates before 1904 or after 2040");
    EXPECT_EQ(cell(1, "finderNew"), "(no date)");
    EXPECT_EQ(tooltip(1, "finderNew"),
              "No embedded date (Date taken, Media created or Content created): only its file dates will shift.");
    // Where the file system can store 1750 (tmpfs, btrfs) there is nothing to say.
    const bool storable = DateShiftEngine::readDateLimits(plain).fileSystem.holds(oldModified.plusSeconds(shift));
    const QString newModified = QString::fromStdString(DateShiftEngine::stamp(oldModified.plusSeconds(shift)));
    // The marker appears only when the file system cannot hold the shifted modified date.
    EXPECT_EQ(cell(1, "modifiedNew"), storable ? newModified : marker + newModified);
    const QString noEmbeddedDate =
        "No embedded date (Date taken, Media created or Content created): only its file dates will shift.";
    // The tooltip keeps the embedded-date reason and, where the date cannot be stored, adds a
    // second line.
    EXPECT_EQ(tooltip(1, "modifiedNew"),
              storable ? noEmbeddedDate : noEmbeddedDate + "\ndate outside what this file system can store");

    // With embedded dates off, both the new date and its warning disappear.
    find<QCheckBox>("embeddedBox")->setChecked(false);
    EXPECT_EQ(cell(0, "finderNew"), "");
    EXPECT_EQ(tooltip(0, "finderNew"), "");
}

TEST_F(DateShiftWindowTest, DateCreatedIsOfferedOnlyWhileSomeListedFileCanChangeIt) {
    const std::string file = makeFile("a.txt");
    // The test needs a file system that cannot set creation dates, so it skips on any other.
    if (DateShiftEngine::canSetCreationDate(file)) GTEST_SKIP() << "this file system can set creation dates";
    auto* created = find<QCheckBox>("createdBox");
    controller->importPaths({file, makeFile("b.txt")});
    // While only such files are listed, the box is disabled, unticked and explained by a tooltip,
    // the targets drop the creation date and its column stays empty.
    EXPECT_FALSE(created->isEnabled());
    EXPECT_FALSE(created->isChecked());
    EXPECT_FALSE(created->toolTip().isEmpty());
    EXPECT_FALSE(controller->targets().created);
    EXPECT_EQ(cell(0, "createdNew"), "");

    // Not one such file listed any more: the box is back, ticked as it starts.
    find<QPushButton>("clearButton")->click();
    EXPECT_TRUE(created->isEnabled());
    EXPECT_TRUE(created->isChecked());
    EXPECT_TRUE(created->toolTip().isEmpty());
    EXPECT_TRUE(controller->targets().created);
}

TEST_F(DateShiftWindowTest, OffsetFieldsAdmitOnlyWholeNumbersWithinTheirLimits) {
    // Offset fields are right-aligned.
    auto* days = find<QLineEdit>("daysField");
    EXPECT_EQ(days->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    type("daysField", "12x3456");  // the letter and the sixth digit are refused
    EXPECT_EQ(days->text(), "12345");
    EXPECT_EQ(controller->offset().days, 12345);
    type("daysField", "-");
    EXPECT_EQ(controller->offset().days, 0);  // a lone minus sign is no number yet
    // Leaving the field turns the lone minus sign into "0".
    emit days->editingFinished();
    EXPECT_EQ(days->text(), "0");
    // Minus 99,999, five digits and a sign, is still admitted.
    type("daysField", "-99999");
    EXPECT_EQ(controller->offset().days, -99999);
}

}  // namespace
}  // namespace quorvel
