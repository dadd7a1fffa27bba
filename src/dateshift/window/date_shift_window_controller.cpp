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

#include <malloc.h>

namespace quorvel {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// After a large import most of what the walk and the reading allocated is free again, but the C
// library keeps it for the process unless asked to give it back.
void releaseSpareMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

DateShiftWindowController& DateShiftWindowController::shared() {
    static auto* controller = new DateShiftWindowController();
    return *controller;
}

DateShiftWindowController::DateShiftWindowController(DateShiftWindowServices services) : services_(std::move(services)) {
    if (!services_.findExiftool) services_.findExiftool = DateShiftEngine::resolvedExiftoolPath;
    if (!services_.collect) services_.collect = DateShiftEngine::collect;
    if (!services_.readRows) services_.readRows = readRows;
    buildUI();
    AppActivation::setDateShiftWindowSource([this] { return window_->isVisible() && !closing_; });
}

DateShiftWindowController::~DateShiftWindowController() {
    AppActivation::setDateShiftWindowSource(nullptr);
    delete window_;
}

const std::vector<DateShiftRow>& DateShiftWindowController::snapshots() const { return model_->rows(); }

void DateShiftWindowController::showWindow() {
    AppActivation::setPolicy(ActivationPolicy::regular);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void DateShiftWindowController::importPaths(const std::vector<std::string>& paths) {
    if (busy_) {
        pendingImports_.insert(pendingImports_.end(), paths.begin(), paths.end());
        return;
    }
    // Busy throughout, the question included, so that an import arriving meanwhile waits its turn.
    std::size_t walked = 0;
    whileBusy([&] { walked = importNow(paths); });
    if (walked > services_.confirmImportAbove) releaseSpareMemory();
}

std::size_t DateShiftWindowController::importNow(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    std::size_t walked = 0;
    const LongWork walk{QString::fromUtf8(DateShiftTexts::lookingForFiles), std::nullopt, true};
    const bool finished = runBusy(walk, [&](const ProgressReport& progress, std::stop_token stop) {
        found = services_.collect(paths, [&](std::size_t count) {
            progress(count);
            return !stop.stop_requested();
        });
        walked = found.size();
        // Only the new ones are kept, so that the question counts what would be added.
        std::erase_if(found, [this](const std::string& path) { return files_.contains(path); });
    });
    if (!finished) return walked;
    if (found.size() > services_.confirmImportAbove &&
        !services_.dialogs->confirm(window_, QString::fromUtf8(DateShiftTexts::importMessage),
                                    text(DateShiftTexts::importQuestion(found.size(), paths)),
                                    QString::fromUtf8(DateShiftTexts::importButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return walked;
    }
    const std::size_t before = files_.size();
    for (std::string& path : found) files_.add(std::move(path));
    found = {};
    if (!refresh(true)) {
        files_.truncate(before);
        return walked;
    }
    const std::size_t added = files_.size() - before;
    if (added > 0) setStatus(DateShiftTexts::added(added));
    return walked;
}

void DateShiftWindowController::pickFiles() {
    if (busy_) return;
    AppActivation::setPolicy(ActivationPolicy::regular);
    window_->activateWindow();
    const QStringList chosen = services_.dialogs->chooseFilesAndFolders(window_, QString::fromUtf8(DateShiftTexts::pickerTitle));
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
    importPaths(paths);
}

void DateShiftWindowController::clearFiles() {
    if (busy_) return;
    files_.clear();
    refresh();
    setStatus(DateShiftTexts::cleared);
}

void DateShiftWindowController::controlsChanged() {
    offset_ = {numericValue(*daysField_), numericValue(*hoursField_), numericValue(*minutesField_)};
    targets_ = {.created = createdBox_->isChecked(),
                .modified = modifiedBox_->isChecked(),
                .accessed = accessedBox_->isChecked(),
                .embedded = embeddedBox_->isChecked()};
    model_->setPreview(offset_, targets_);
    updateStatus();
}

void DateShiftWindowController::applyOffset() {
    if (busy_) return;
    controlsChanged();
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    const bool exiftoolFound = !targets_.embedded || services_.findExiftool().has_value();
    if (const auto refusal = DateShiftTexts::applyRefusal(files_.size(), offset_, targets_, exiftoolFound)) {
        services_.dialogs->inform(window_, alertMessage, text(*refusal));
        return;
    }
    // What was asked about is what gets changed, whatever arrives while the question is open.
    const std::vector<std::string> paths = files_.paths();
    const DateShiftOffset offset = offset_;
    const DateShiftTargets targets = targets_;
    if (!services_.dialogs->confirm(window_, QString::fromUtf8(DateShiftTexts::confirmMessage),
                                    text(DateShiftTexts::confirmation(paths.size(), offset, targets.embedded)),
                                    QString::fromUtf8(DateShiftTexts::confirmButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return;
    }
    const std::optional<std::string> exiftool = services_.findExiftool();
    DateShiftApplyResult result;
    std::optional<std::string> notRecorded;
    // Never cancellable: an apply stopped halfway would leave some files shifted and others not.
    runBusy({QStringLiteral("Applying the offset…"), paths.size(), false}, [&](const ProgressReport& progress, std::stop_token) {
        removeLeftoversOfKilledRuns();
        // Undo needs the dates as they are now, on the disk before the first file changes.
        notRecorded = services_.journal.write(describeOffsetChange(paths, offset, targets));
        if (!notRecorded) result = applyInBatches(paths, offset, targets, exiftool, progress);
    });
    reportChange(notRecorded, result);
}

void DateShiftWindowController::reportChange(const std::optional<std::string>& notRecorded,
                                             const DateShiftApplyResult& result) {
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    if (notRecorded) {
        services_.dialogs->inform(window_, alertMessage, text(DateShiftTexts::journalNotWritten(*notRecorded)));
        return;
    }
    undoButton_->show();
    refresh();
    setStatus(DateShiftTexts::done(result));
    if (const auto alert = DateShiftTexts::applyAlert(result)) services_.dialogs->inform(window_, alertMessage, text(*alert));
}

void DateShiftWindowController::undoDateChange() {
    if (busy_) return;
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    const std::optional<DateChangeJournal::Entry> last = services_.journal.newest();
    if (!last) {
        undoButton_->hide();
        services_.dialogs->inform(window_, alertMessage, QString::fromUtf8(DateShiftTexts::nothingToUndo));
        return;
    }
    const DateChangeRecord& record = last->record;
    if (!services_.dialogs->confirm(window_, QString::fromUtf8(DateShiftTexts::undoMessage),
                                    text(DateShiftTexts::undoConfirmation(record)),
                                    QString::fromUtf8(DateShiftTexts::undoButton),
                                    QString::fromUtf8(DateShiftTexts::cancelButton))) {
        return;
    }
    const bool embedded = record.kind == DateChangeKind::offset && record.targets.embedded;
    const std::optional<std::string> exiftool = embedded ? services_.findExiftool() : std::nullopt;
    DateChangeUndoResult result;
    runBusy({QString::fromUtf8(DateShiftTexts::undoing), record.files.size(), false},
            [&](const ProgressReport& progress, std::stop_token) {
                removeLeftoversOfKilledRuns();
                result = undoChange(record, exiftool);
                progress(record.files.size());
            });
    // Kept, with only the files not put back, so that Undo tries those again and not an older change.
    undoButton_->setVisible(keepWhatIsLeft(services_.journal, *last, result));
    refresh();
    setStatus(DateShiftTexts::undone(result));
    if (const auto alert = DateShiftTexts::undoAlert(result)) services_.dialogs->inform(window_, alertMessage, text(*alert));
}

bool DateShiftWindowController::respondsTo(MenuAction action) const { return action == MenuAction::undoDateChange; }

bool DateShiftWindowController::canPerform(MenuAction action) const {
    return action == MenuAction::undoDateChange && !busy_ && services_.journal.hasChange();
}

void DateShiftWindowController::perform(MenuAction action, int) {
    if (action == MenuAction::undoDateChange) undoDateChange();
}

void DateShiftWindowController::setDatesToEmbedded() {
    if (busy_) return;
    controlsChanged();
    const QString alertMessage = QString::fromUtf8(DateShiftTexts::alertMessage);
    const auto withDate = static_cast<std::size_t>(
        std::ranges::count_if(model_->rows(), [](const DateShiftRow& row) { return row.snapshot.embedded.value.has_value(); }));
    if (const auto refusal = DateShiftTexts::matchRefusal(files_.size(), withDate, targets_)) {
        services_.dialogs->inform(window_, alertMessage, text(*refusal));
        return;
    }
    const std::vector<std::string> paths = files_.paths();
    const DateShiftTargets targets = targets_;
    // The table shows what would become of each file while the question is open.
    model_->setEmbeddedMatchPreview(targets);
    const bool confirmed = services_.dialogs->confirm(
        window_, QString::fromUtf8(DateShiftTexts::matchConfirmMessage),
        text(DateShiftTexts::matchConfirmation(withDate, model_->rows().size() - withDate, targets)),
        QString::fromUtf8(DateShiftTexts::matchConfirmButton), QString::fromUtf8(DateShiftTexts::cancelButton));
    model_->setPreview(offset_, targets_);
    if (!confirmed) return;
    DateShiftApplyResult result;
    std::optional<std::string> notRecorded;
    // Never cancellable, like Apply. Every file is read again, and the whole plan made and
    // recorded for undo, before the first is written.
    runBusy({QString::fromUtf8(DateShiftTexts::settingDates), paths.size(), false}, [&](const ProgressReport& progress, std::stop_token) {
        removeLeftoversOfKilledRuns();
        const DateShiftEngine::EmbeddedDatePlan plan = DateShiftEngine::planSetToEmbedded(paths, targets);
        notRecorded = services_.journal.write(describeSetToEmbeddedChange(plan));
        if (!notRecorded) result = DateShiftEngine::setToEmbedded(plan, progress);
    });
    reportChange(notRecorded, result);
}

bool DateShiftWindowController::refresh(bool cancellable) {
    std::vector<DateShiftRow> rows;
    const LongWork reading{QString::fromUtf8(DateShiftTexts::readingDates), files_.size(), cancellable};
    if (!runBusy(reading, [&](const ProgressReport& progress, std::stop_token stop) {
            rows = services_.readRows(files_.paths(), progress, stop);
        })) {
        return false;
    }
    model_->setRows(std::move(rows));
    updateCreatedBox();
    countLabel_->setText(text(DateShiftTexts::count(files_.size())));
    const std::size_t unreadable = files_.size() - model_->rows().size();
    if (unreadable > 0) {
        setStatus(DateShiftTexts::couldNotRead(unreadable));
    } else {
        updateStatus();
    }
    return true;
}

void DateShiftWindowController::updateStatus() {
    if (files_.size() > 0) setStatus(DateShiftTexts::livePreview(files_.size(), offset_, targets_));
}

void DateShiftWindowController::updateCreatedBox() {
    const std::vector<DateShiftRow>& rows = model_->rows();
    const bool settable = rows.empty() || std::ranges::any_of(rows, &DateShiftRow::creationSettable);
    if (settable == createdBox_->isEnabled()) return;
    // Unticked while it cannot apply to any file, and back to its default once it can.
    createdBox_->setEnabled(settable);
    createdBox_->setChecked(settable);
    createdBox_->setToolTip(settable ? QString() : QString::fromUtf8(DateShiftTexts::creationNotSettable));
}

void DateShiftWindowController::setStatus(const std::string& status) { statusLabel_->setText(text(status)); }

void DateShiftWindowController::whileBusy(const std::function<void()>& action) {
    const bool outermost = !busy_;
    busy_ = true;
    action();
    if (!outermost) return;
    busy_ = false;
    if (!pendingImports_.empty()) {
        // Taken up once the action that was running has finished.
        QTimer::singleShot(0, this, [this] {
            if (!pendingImports_.empty()) importPaths(std::exchange(pendingImports_, {}));
        });
    }
}

bool DateShiftWindowController::runBusy(LongWork work, const LongJob& job) {
    work.showAfter = services_.progressAfter;
    bool finished = false;
    whileBusy([&] { finished = runLongWork(window_, work, job); });
    return finished;
}

bool DateShiftWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void DateShiftWindowController::windowWillClose() {
    // The window is still on screen while it closes; the rule must see it as gone.
    closing_ = true;
    AppActivation::considerAccessory();
    closing_ = false;
}

}  // namespace quorvel
