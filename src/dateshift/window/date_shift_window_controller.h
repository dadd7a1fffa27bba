#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/window/date_shift_dialogs.h"
#include "dateshift/window/date_shift_rows.h"
#include "dateshift/window/long_work.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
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
};

// The Date Shift window: gathers files, shows their dates now and after the offset, and applies it.
// Its list of files and its settings outlive closing the window.
class DateShiftWindowController : public QObject {
    Q_OBJECT

public:
    // The program's one controller, made on first use and kept until the process ends.
    static DateShiftWindowController& shared();

    explicit DateShiftWindowController(DateShiftWindowServices services = {});
    ~DateShiftWindowController() override;

    QMainWindow* window() const { return window_; }
    const std::vector<std::string>& files() const { return files_; }
    const std::vector<DateShiftRow>& snapshots() const;
    const DateShiftOffset& offset() const { return offset_; }
    const DateShiftTargets& targets() const { return targets_; }

    // Makes the application a regular one and brings the window to the front, focused.
    void showWindow();
    // Adds files and folders (each file once); does not show the window.
    void importPaths(const std::vector<std::string>& paths);

    // The window's actions.
    void pickFiles();
    void clearFiles();
    void controlsChanged();
    void applyOffset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUI();
    void refresh();
    void updateStatus();
    // Enables "Date created" only while some listed file's file system can set creation dates.
    void updateCreatedBox();
    void setStatus(const std::string& text);
    void windowWillClose();
    // Runs work that the window waits for; imports that arrive meanwhile follow it.
    void runBusy(const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job);

    DateShiftWindowServices services_;
    std::vector<std::string> files_;
    std::unordered_set<std::string> listed_;  // the entries of files_, for quick look-up
    DateShiftOffset offset_;
    DateShiftTargets targets_{.created = true, .modified = true, .accessed = false, .embedded = true};
    bool busy_ = false;
    bool closing_ = false;
    std::vector<std::string> pendingImports_;

    QMainWindow* window_ = nullptr;
    DateShiftTableModel* model_ = nullptr;
    DateShiftTableView* table_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLineEdit* daysField_ = nullptr;
    QLineEdit* hoursField_ = nullptr;
    QLineEdit* minutesField_ = nullptr;
    QCheckBox* createdBox_ = nullptr;
    QCheckBox* modifiedBox_ = nullptr;
    QCheckBox* accessedBox_ = nullptr;
    QCheckBox* embeddedBox_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

}  // namespace quorvel
