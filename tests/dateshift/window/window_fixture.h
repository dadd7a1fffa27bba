#pragma once

#include "dateshift/date_shift_engine.h"
#include "dateshift/window/date_shift_rows.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "../local_zone.h"
#include "../media_fixtures.h"
#include "../scratch_folder.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace quorvel {

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Answers the window's questions the way a test tells it to, and remembers what was asked.
class FakeDialogs : public DateShiftDialogs {
public:
    struct Shown {
        QString message;
        QString informativeText;
    };

    void inform(QWidget*, const QString& message, const QString& informativeText) override {
        alerts.push_back({message, informativeText});
    }
    bool confirm(QWidget*, const QString& message, const QString& informativeText, const QString& confirmButton,
                 const QString& cancelButton) override {
        questions.push_back({message, informativeText});
        buttons = {confirmButton, cancelButton};
        if (whileAsking) whileAsking();
        return confirmAnswer;
    }
    QStringList chooseFilesAndFolders(QWidget*, const QString& title) override {
        pickerTitles.push_back(title);
        return picked;
    }

    std::vector<Shown> alerts;
    std::vector<Shown> questions;
    QStringList buttons;
    bool confirmAnswer = true;
    std::function<void()> whileAsking;  // what happens while a question is open
    QStringList pickerTitles;
    QStringList picked;
};

// 2023-11-14 23:13:20 in Berlin.
inline constexpr Timestamp oldModified{1700000000, 0};

// A Date Shift window of its own, with fake dialogs, over a scratch folder, in Berlin time.
class DateShiftWindowTest : public ::testing::Test {
protected:
    DateShiftWindowTest() { makeController(); }

    // A new controller with fake dialogs, and whatever else the test changes in its services.
    void makeController(const std::function<void(DateShiftWindowServices&)>& adjust = {}) {
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        DateShiftWindowServices services;
        services.dialogs = std::move(fake);
        services.findExiftool = [this] { return exiftool; };
        if (adjust) adjust(services);
        controller = std::make_unique<DateShiftWindowController>(std::move(services));
    }

    std::string makeFile(const std::string& name) {
        const std::string path = folder / name;
        writeText(path, "content");
        EXPECT_TRUE(setDates(path, oldModified, oldModified));
        return path;
    }

    // A JPEG taken at 2024-03-15 14:30.
    std::string makePhoto(const std::string& name) {
        const std::string path = folder / name;
        EXPECT_TRUE(makeImage(path));
        writeExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        EXPECT_TRUE(setDates(path, oldModified, oldModified));
        return path;
    }

    template <typename Widget>
    Widget* find(const char* name) const {
        auto* widget = controller->window()->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Types into a number field over what it holds, key by key.
    void type(const char* field, const char* text) const {
        auto* edit = find<QLineEdit>(field);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The targets the status line names while the default boxes are ticked: "Date created" only where
    // the scratch folder's file system can change creation dates.
    QString defaultTargets() const {
        return DateShiftEngine::canSetCreationDate(folder.path()) ? QStringLiteral("Embedded, Created, Modified")
                                                                  : QStringLiteral("Embedded, Modified");
    }

    QString status() const { return find<QLabel>("statusLabel")->text(); }
    QString count() const { return find<QLabel>("countLabel")->text(); }
    QAbstractItemModel* table() const { return find<QAbstractItemView>("table")->model(); }

    // The row the table shows the file named `name` in.
    int rowOf(const QString& name) const {
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->index(row, 0).data().toString() == name) return row;
        }
        ADD_FAILURE() << "no row for " << name.toStdString();
        return -1;
    }

    QString cell(int row, std::string_view id) const {
        for (std::size_t column = 0; column < dateShiftColumns.size(); ++column) {
            if (dateShiftColumns[column].id == id) return table()->index(row, static_cast<int>(column)).data().toString();
        }
        ADD_FAILURE() << "no column " << id;
        return {};
    }

    BerlinTime zone;
    ScratchFolder folder;
    FakeDialogs* dialogs = nullptr;
    std::optional<std::string> exiftool;
    std::unique_ptr<DateShiftWindowController> controller;
};

}  // namespace quorvel
