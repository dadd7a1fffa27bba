/*
 * Runs the Date Shift window: a list of files, a table of their dates with a live preview, and the
 * Apply, Set to Embedded and Undo actions. Imports walk folders and read dates through runBusy,
 * which shows a progress dialog and holds the `busy` flag; imports that arrive while it is held
 * are queued and started afterwards. Apply and Set to Embedded follow the same order. First they
 * check for a refusal and ask for confirmation, then write the change to the journal, and only
 * then change files. reportChange shows the outcome. Undo reads the journal's newest entry and
 * keeps in it only the files that could not be put back.
 */
#include "dateshift/window/date_shift_window_controller.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/leftovers.h"
#include "dateshift/set_to_embedded.h"
#include "dateshift/undo_date_change.h"
#include "dateshift/window/batched_apply.h"
#include "dateshift/window/date_shift_table_model.h"
#include "dateshift/window/date_shift_texts.h"
#include "dateshift/window/embedded_match_texts.h"
#include "dateshift/window/import_texts.h"
#include "dateshift/window/offset_field.h"
#include "platform/app_activation.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <malloc.h>

namespace quorvel {
namespace {

// Treats the std::string as UTF-8.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// After a large import most of what the walk and the reading allocated is free again, but the C
// library keeps it for the process unless asked to give it back.
void releaseSpareMemory() {
#ifdef __GLIBC__
    // The argument 0 asks glibc to keep no extra padding at the top of the heap.
    malloc_trim(0);
#endif
}

}  // namespace

DateShiftWindowController& DateShiftWindowController::shared() {
    // The controller is made once, on first call, and never deleted, so its destructor does not
    // run for this instance.
    static auto* controller = new DateShiftWindowController();
    return *controller;
}

DateShiftWindowController::DateShiftWindowController(DateShiftWindowServices windowServices)
    : services(std::move(windowServices)) {
    // Any service left empty falls back to the engine's own, so a test can replace just one.
    if (!services.findExiftool) services.findExiftool = DateShiftEngine::resolvedExiftoolPath;
    if (!services.collect) services.collect = DateShiftEngine::collect;
    if (!services.readRows) services.readRows = readRows;
    buildUI();
    // The window counts as open only while it is visible and not in the middle of closing. The
    // source is cleared in the destructor before the window is deleted.
    AppActivation::setDateShiftWindowSource([this] { return mainWindow->isVisible() && !closing; });
}

DateShiftWindowController::~DateShiftWindowController() {
    AppActivation::setDateShiftWindowSource(nullptr);
    delete mainWindow;
}

const std::vector<DateShiftRow>& DateShiftWindowController::snapshots() const { return model->rows(); }

void DateShiftWindowController::showWindow() {
    AppActivation::setPolicy(ActivationPolicy::regular);
    // The first time with the files imported by then; later at whatever size the user left it.
    if (!std::exchange(shownBefore, true)) sizeToContent();
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

void DateShiftWindowController::importPaths(const std::vector<std::string>& paths) {
    if (busy) {
        // The queued paths are imported by whileBusy once the outermost busy action has finished.
        pendingImports.insert(pendingImports.end(), paths.begin(), paths.end());
        return;
    }
    // Busy throughout, the question included, so that an import arriving meanwhile waits its turn.
    std::size_t walked = 0;
    whileBusy([&] { walked = importNow(paths); });
    // `walked` counts files found even when the import was cancelled or declined. Only walks
    // larger than confirmImportAbove (10000 by default) are followed by a memory release.
    if (walked > services.confirmImportAbove) releaseSpareMemory();
}

std::size_t DateShiftWindowController::importNow(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    std::size_t walked = 0;
    // No total is given because the number of files is not known until the walk ends. This walk
    // can be cancelled.
    const LongWork walk{QString::fromUtf8(DateShiftTexts::lookingForFiles), std::nullopt, true};
    const bool finished = runBusy(walk, [&](const ProgressReport& progress, std::stop_token stop) {
        found = services.collect(paths, [&](std::size_t count) {
            progress(count);
            // Returning false tells collect to stop walking once the dialog is cancelled.
            return !stop.stop_requested();
        });
        // This is taken before duplicates are removed, so it counts every file the walk found.
        walked = found.size();
        // Only the new ones are kept, so that the question counts what would be added.
        std::erase_if(found, [this](const std::string& path) { return fileList.contains(path); });
    });
    // A cancelled walk adds nothing and leaves the list untouched.
    if (!finished) return walked;
    // The question is asked only when the new files exceed the threshold. For example, 12000 new
    // files are asked about, but 9000 are not.
    if (found.size() > services.confirmImportAbove &&
        !services.dialogs->confirm(mainWindow, QString::fromUtf8(DateShiftTexts::importMessage),
                                    text(DateShiftTexts::importQuestion(found.size(), paths)),
                                    QString::fromUtf8(DateShiftTexts::importButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return walked;
    }
    const std::size_t before = fileList.size();
    for (std::string& path : found) fileList.add(std::move(path));
    // The moved-from strings are freed before the possibly long date reading starts.
    found = {};
    if (!refresh(true)) {
        // If reading is cancelled, the list is cut back to its earlier length, removing the paths
        // just appended.
        fileList.truncate(before);
        return walked;
    }
    const std::size_t added = fileList.size() - before;
    // When every path was already listed, nothing is added and the status set by refresh stays.
    if (added > 0) setStatus(DateShiftTexts::added(added));
    return walked;
}

void DateShiftWindowController::pickFiles() {
    if (busy) return;
    AppActivation::setPolicy(ActivationPolicy::regular);
    mainWindow->activateWindow();
    const QStringList chosen = services.dialogs->chooseFilesAndFolders(mainWindow, QString::fromUtf8(DateShiftTexts::pickerTitle));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    // QFile::encodeName gives the path in the local 8-bit file-name encoding that the engine works
    // with.
    for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
    importPaths(paths);
}

void DateShiftWindowController::clearFiles() {
    if (busy) return;
    fileList.clear();
    refresh();
    // This is set after refresh, because refresh's status update does nothing for an empty list.
    setStatus(DateShiftTexts::cleared);
}

void DateShiftWindowController::controlsChanged() {
    // The offset and targets are read from the fields and boxes every time, and the table preview
    // follows them.
    chosenOffset = {numericValue(*daysField), numericValue(*hoursField), numericValue(*minutesField)};
    chosenTargets = {.created = createdBox->isChecked(),
                .modified = modifiedBox->isChecked(),
                .accessed = accessedBox->isChecked(),
                .embedded = embeddedBox->isChecked()};
    model->setPreview(chosenOffset, chosenTargets);
    updateStatus();
}

void DateShiftWindowController::applyOffset() {
    if (busy) return;
    // This makes the refusal checks and the change use the values the controls show now.
    controlsChanged();
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    // ExifTool is looked up only when embedded dates are targeted. Otherwise it counts as found,
    // so that check in applyRefusal passes.
    const bool exiftoolFound = !chosenTargets.embedded || services.findExiftool().has_value();
    // Gaps are counted from the rows read at the last refresh.
    const EmbeddedGaps gaps = countEmbeddedGaps(model->rows(), chosenTargets);
    if (const auto refusal = DateShiftTexts::applyRefusal(fileList.size(), gaps, chosenOffset, chosenTargets, exiftoolFound)) {
        services.dialogs->inform(mainWindow, alertMessage, text(*refusal));
        return;
    }
    // What was asked about is what gets changed, whatever arrives while the question is open.
    const std::vector<std::string> paths = fileList.paths();
    const DateShiftOffset offset = chosenOffset;
    const DateShiftTargets targets = chosenTargets;
    if (!services.dialogs->confirm(mainWindow, QString::fromUtf8(DateShiftTexts::confirmMessage),
                                    text(DateShiftTexts::confirmation(paths.size(), gaps, offset, targets.embedded)),
                                    QString::fromUtf8(DateShiftTexts::confirmButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return;
    }
    // The earlier lookup only served the refusal; the path used for the change is found here.
    const std::optional<std::string> exiftool = services.findExiftool();
    DateShiftApplyResult result;
    std::optional<std::string> notRecorded;
    // Never cancellable: an apply stopped halfway would leave some files shifted and others not.
    runBusy({QStringLiteral("Applying the offset…"), paths.size(), false}, [&](const ProgressReport& progress, std::stop_token) {
        removeLeftoversOfKilledRuns();
        // Undo needs the dates as they are now, on the disk before the first file changes.
        notRecorded = services.journal.write(describeOffsetChange(paths, offset, targets));
        // Files change only if the journal write returned no reason. Otherwise `result` stays
        // default and `notRecorded` carries the reason.
        if (!notRecorded) result = applyInBatches(paths, offset, targets, exiftool, progress);
    });
    reportChange(notRecorded, result);
}

void DateShiftWindowController::reportChange(const std::optional<std::string>& notRecorded,
                                             const DateShiftApplyResult& result) {
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    // Nothing was changed, so the table, status and Undo button are left as they were.
    if (notRecorded) {
        services.dialogs->inform(mainWindow, alertMessage, text(DateShiftTexts::journalNotWritten(*notRecorded)));
        return;
    }
    undoButton->show();
    refresh();
    setStatus(DateShiftTexts::done(result));
    if (const auto alert = DateShiftTexts::applyAlert(result)) services.dialogs->inform(mainWindow, alertMessage, text(*alert));
}

void DateShiftWindowController::undoDateChange() {
    if (busy) return;
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    const std::optional<DateChangeJournal::Entry> last = services.journal.newest();
    // With no recorded change, the button is hidden so Undo is not offered again.
    if (!last) {
        undoButton->hide();
        services.dialogs->inform(mainWindow, alertMessage, QString::fromUtf8(DateShiftTexts::nothingToUndo));
        return;
    }
    const DateChangeRecord& record = last->record;
    if (!services.dialogs->confirm(mainWindow, QString::fromUtf8(DateShiftTexts::undoMessage),
                                    text(DateShiftTexts::undoConfirmation(record)),
                                    QString::fromUtf8(DateShiftTexts::undoButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return;
    }
    // An offset that targeted embedded dates is the only kind that needs ExifTool to undo.
    const bool embedded = record.kind == DateChangeKind::offset && record.targets.embedded;
    const std::optional<std::string> exiftool = embedded ? services.findExiftool() : std::nullopt;
    DateChangeUndoResult result;
    runBusy({QString::fromUtf8(DateShiftTexts::undoing), record.files.size(), false},
            [&](const ProgressReport& progress, std::stop_token) {
                removeLeftoversOfKilledRuns();
                result = undoChange(record, exiftool);
                // undoChange is given no progress callback, so the bar jumps to full only when it
                // returns.
                progress(record.files.size());
            });
    // Kept, with only the files not put back, so that Undo tries those again and not an older change.
    undoButton->setVisible(keepWhatIsLeft(services.journal, *last, result));
    refresh();
    setStatus(DateShiftTexts::undone(result));
    if (const auto alert = DateShiftTexts::undoAlert(result)) services.dialogs->inform(mainWindow, alertMessage, text(*alert));
}

bool DateShiftWindowController::respondsTo(MenuAction action) const { return action == MenuAction::undoDateChange; }

bool DateShiftWindowController::canPerform(MenuAction action) const {
    // The menu item is disabled while work runs or when the journal holds no change.
    return action == MenuAction::undoDateChange && !busy && services.journal.hasChange();
}

void DateShiftWindowController::perform(MenuAction action, int) {
    if (action == MenuAction::undoDateChange) undoDateChange();
}

void DateShiftWindowController::setDatesToEmbedded() {
    if (busy) return;
    controlsChanged();
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    const auto withDate = static_cast<std::size_t>(
        std::ranges::count_if(model->rows(), [](const DateShiftRow& row) { return row.snapshot.embedded.value.has_value(); }));
    if (const auto refusal = DateShiftTexts::matchRefusal(fileList.size(), withDate, chosenTargets)) {
        services.dialogs->inform(mainWindow, alertMessage, text(*refusal));
        return;
    }
    const std::vector<std::string> paths = fileList.paths();
    const DateShiftTargets targets = chosenTargets;
    // The table shows what would become of each file while the question is open.
    model->setEmbeddedMatchPreview(targets);
    const bool confirmed = services.dialogs->confirm(
        mainWindow, QString::fromUtf8(DateShiftTexts::matchConfirmMessage),
        text(DateShiftTexts::matchConfirmation(withDate, model->rows().size() - withDate, targets)),
        QString::fromUtf8(DateShiftTexts::matchConfirmButton), QString::fromUtf8(DateShiftTexts::cancelButton));
    // The offset preview is restored whatever the answer was.
    model->setPreview(chosenOffset, chosenTargets);
    if (!confirmed) return;
    DateShiftApplyResult result;
    std::optional<std::string> notRecorded;
    // Never cancellable, like Apply. Every file is read again, and the whole plan made and
    // recorded for undo, before the first is written.
    runBusy({QString::fromUtf8(DateShiftTexts::settingDates), paths.size(), false}, [&](const ProgressReport& progress, std::stop_token) {
        removeLeftoversOfKilledRuns();
        // The plan is made on the worker from a fresh read of every file.
        const DateShiftEngine::EmbeddedDatePlan plan = DateShiftEngine::planSetToEmbedded(paths, targets);
        notRecorded = services.journal.write(describeSetToEmbeddedChange(plan));
        if (!notRecorded) result = DateShiftEngine::setToEmbedded(plan, progress);
    });
    reportChange(notRecorded, result);
}

bool DateShiftWindowController::refresh(bool cancellable) {
    std::vector<DateShiftRow> rows;
    // The total is the number of listed files, and reading can be cancelled only when the caller
    // asks for it.
    const LongWork reading{QString::fromUtf8(DateShiftTexts::readingDates), fileList.size(), cancellable};
    if (!runBusy(reading, [&](const ProgressReport& progress, std::stop_token stop) {
            rows = services.readRows(fileList.paths(), progress, stop);
        })) {
        return false;
    }
    // The table is replaced only after reading has finished, so a cancelled read leaves it as it
    // was.
    model->setRows(std::move(rows));
    updateCreatedBox();
    countLabel->setText(text(DateShiftTexts::count(fileList.size())));
    // For example, 10 paths that yield 8 rows give "Could not read 2 file(s)."
    const std::size_t unreadable = fileList.size() - model->rows().size();
    if (unreadable > 0) {
        setStatus(DateShiftTexts::couldNotRead(unreadable));
    } else {
        updateStatus();
    }
    return true;
}

void DateShiftWindowController::updateStatus() {
    if (fileList.size() > 0) setStatus(DateShiftTexts::livePreview(fileList.size(), chosenOffset, chosenTargets));
}

void DateShiftWindowController::updateCreatedBox() {
    const std::vector<DateShiftRow>& rows = model->rows();
    // An empty list counts as settable, so the box is enabled when nothing is listed.
    const bool settable = rows.empty() || std::ranges::any_of(rows, &DateShiftRow::creationSettable);
    // The box is touched only when settability changes, so a refresh does not re-tick a box the
    // user has unticked.
    if (settable == createdBox->isEnabled()) return;
    // Unticked while it cannot apply to any file, and back to its default once it can.
    createdBox->setEnabled(settable);
    createdBox->setChecked(settable);
    createdBox->setToolTip(settable ? QString() : QString::fromUtf8(DateShiftTexts::creationNotSettable));
}

void DateShiftWindowController::setStatus(const std::string& status) { statusLabel->setText(text(status)); }

void DateShiftWindowController::whileBusy(const std::function<void()>& action) {
    // A runBusy nested inside another busy action leaves the flag to the outer one. This keeps an
    // import busy from its walk, through its question, to its reading.
    const bool outermost = !busy;
    busy = true;
    action();
    if (!outermost) return;
    busy = false;
    if (!pendingImports.empty()) {
        // Taken up once the action that was running has finished.
        QTimer::singleShot(0, this, [this] {
            if (!pendingImports.empty()) importPaths(std::exchange(pendingImports, {}));
        });
    }
}

bool DateShiftWindowController::runBusy(LongWork work, const LongJob& job) {
    // Every long job waits the same delay from the services before its dialog appears.
    work.showAfter = services.progressAfter;
    bool finished = false;
    whileBusy([&] { finished = runLongWork(mainWindow, work, job); });
    return finished;
}

bool DateShiftWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow && event->type() == QEvent::Close) windowWillClose();
    // The close event is passed on, not consumed, so the window still closes.
    return QObject::eventFilter(watched, event);
}

void DateShiftWindowController::windowWillClose() {
    // The window is still on screen while it closes; the rule must see it as gone.
    closing = true;
    AppActivation::considerAccessory();
    closing = false;
}

}  // namespace quorvel
