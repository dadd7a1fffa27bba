#pragma once

#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/date_shift_offset.h"
#include "dateshift/unique_path_list.h"
#include "dateshift/window/date_shift_dialogs.h"
#include "dateshift/window/date_shift_rows.h"
#include "dateshift/window/long_work.h"
#include "ui/menu_responder.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;

namespace quorvel {

class DateShiftTableModel;
class DateShiftTableView;

// What the window needs from the rest of the program, open to replacement by tests.
struct DateShiftWindowServices {
    std::unique_ptr<DateShiftDialogs> dialogs = makeDesktopDialogs();
    std::function<std::optional<std::string>()> findExiftool;  // the engine's lookup when empty
    std::chrono::milliseconds progressAfter{500};               // how long work runs before its dialog shows
    // Expands imported folders into files; the engine's collect when empty.
    std::function<std::vector<std::string>(const std::vector<std::string>&, const DateShiftEngine::CollectProgress&)> collect;
    // Reads the listed files' dates for the table; readRows when empty.
    std::function<std::vector<DateShiftRow>(const std::vector<std::string>&, const ProgressReport&, std::stop_token)> readRows;
    // An import that would add more files than this asks first.
    std::size_t confirmImportAbove = 10000;
    // Where every change is recorded before it is made, for Undo Date Change.
    DateChangeJournal journal;
};

// The Date Shift window: gathers files, shows their dates now and after the offset, and applies it.
// Its list of files and its settings outlive closing the window.
class DateShiftWindowController : public QObject, public MenuResponder {
    Q_OBJECT

public:
    // The program's one controller, made on first use and kept until the process ends.
    static DateShiftWindowController& shared();

    explicit DateShiftWindowController(DateShiftWindowServices windowServices = {});
    ~DateShiftWindowController() override;

    QMainWindow* window() const { return mainWindow; }
    const std::vector<std::string>& files() const { return fileList.paths(); }
    const std::vector<DateShiftRow>& snapshots() const;
    const DateShiftOffset& offset() const { return chosenOffset; }
    const DateShiftTargets& targets() const { return chosenTargets; }

    // Makes the application a regular one and brings the window to the front, focused.
    void showWindow();
    // Adds files and folders (each file once); does not show the window. The folders are walked
    // and the dates read on a worker with a progress dialog that can cancel, and a large import
    // is asked about first; a cancelled or declined import leaves the list as it was.
    void importPaths(const std::vector<std::string>& paths);

    // The window's actions.
    void pickFiles();
    void clearFiles();
    void controlsChanged();
    void applyOffset();
    // Sets the chosen file dates of every listed file that has an embedded date to that date.
    void setDatesToEmbedded();
    // Puts back the dates the last recorded change found, after asking.
    void undoDateChange();

    // The main menu's commands: Edit ▸ Undo Date Change.
    bool respondsTo(MenuAction action) const override;
    bool canPerform(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUI();
    // Opens at the size that shows the table and the controls whole, within the screen.
    void sizeToContent();
    // The import itself; answers how many files the walk found, whether or not they were added.
    std::size_t importNow(const std::vector<std::string>& paths);
    // Reads every listed file's dates again for the table. Where the reading may be cancelled and
    // is, the table stays as it was and the answer is false.
    bool refresh(bool cancellable = false);
    // After Apply or Set File Dates: the alert when the change could not be recorded for undo, and so
    // was not made; otherwise the table read again, the summary and the failed files.
    void reportChange(const std::optional<std::string>& notRecorded, const DateShiftApplyResult& result);
    void updateStatus();
    // Enables "Date created" only while some listed file's file system can set creation dates.
    void updateCreatedBox();
    void setStatus(const std::string& text);
    void windowWillClose();
    // Runs `action` with the window busy; imports that arrive meanwhile follow it.
    void whileBusy(const std::function<void()>& action);
    // Runs work that the window waits for, with its progress dialog; false when it was cancelled.
    bool runBusy(LongWork work, const LongJob& job);

    DateShiftWindowServices services;
    UniquePathList fileList;
    DateShiftOffset chosenOffset;
    DateShiftTargets chosenTargets = defaultTargets;
    bool busy = false;
    bool shownBefore = false;
    bool closing = false;
    std::vector<std::string> pendingImports;

    QMainWindow* mainWindow = nullptr;
    DateShiftTableModel* model = nullptr;
    DateShiftTableView* table = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLineEdit* daysField = nullptr;
    QLineEdit* hoursField = nullptr;
    QLineEdit* minutesField = nullptr;
    QCheckBox* createdBox = nullptr;
    QCheckBox* modifiedBox = nullptr;
    QCheckBox* accessedBox = nullptr;
    QCheckBox* embeddedBox = nullptr;
    QPushButton* applyOffsetButton = nullptr;
    QPushButton* undoButton = nullptr;  // shown once a change has been made
    QPushButton* matchButton = nullptr;
};

}  // namespace quorvel
