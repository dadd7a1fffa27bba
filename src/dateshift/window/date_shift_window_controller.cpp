#include "dateshift/window/date_shift_window_controller.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/window/batched_apply.h"
#include "dateshift/window/date_shift_table_model.h"
#include "dateshift/window/date_shift_texts.h"
#include "dateshift/window/offset_field.h"
#include "platform/app_activation.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>

namespace quorvel {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

DateShiftWindowController& DateShiftWindowController::shared() {
    static auto* controller = new DateShiftWindowController();
    return *controller;
}

DateShiftWindowController::DateShiftWindowController(DateShiftWindowServices services) : services_(std::move(services)) {
    if (!services_.findExiftool) services_.findExiftool = DateShiftEngine::resolvedExiftoolPath;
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
    const std::vector<std::string> collected = DateShiftEngine::collect(paths);
    if (collected.empty()) {
        refresh();
        return;
    }
    std::size_t added = 0;
    for (const std::string& path : collected) {
        if (!listed_.insert(path).second) continue;
        files_.push_back(path);
        ++added;
    }
    refresh();
    if (added > 0) setStatus(DateShiftTexts::added(added));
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
    listed_.clear();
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
    const std::vector<std::string> paths = files_;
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
    runBusy(QStringLiteral("Applying the offset…"), paths.size(), [&](const ProgressReport& progress) {
        result = applyInBatches(paths, offset, targets, exiftool, progress);
    });
    refresh();
    setStatus(DateShiftTexts::done(result));
    if (const auto alert = DateShiftTexts::applyAlert(result)) services_.dialogs->inform(window_, alertMessage, text(*alert));
}

void DateShiftWindowController::refresh() {
    std::vector<DateShiftRow> rows;
    runBusy(QStringLiteral("Reading file dates…"), files_.size(),
            [&](const ProgressReport& progress) { rows = readRows(files_, progress); });
    model_->setRows(std::move(rows));
    updateCreatedBox();
    countLabel_->setText(text(DateShiftTexts::count(files_.size())));
    const std::size_t unreadable = files_.size() - model_->rows().size();
    if (unreadable > 0) {
        setStatus(DateShiftTexts::couldNotRead(unreadable));
    } else {
        updateStatus();
    }
}

void DateShiftWindowController::updateStatus() {
    if (!files_.empty()) setStatus(DateShiftTexts::livePreview(files_.size(), offset_, targets_));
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

void DateShiftWindowController::runBusy(const QString& label, std::size_t total, const std::function<void(const ProgressReport&)>& job) {
    busy_ = true;
    runLongWork(window_, label, total, job, services_.progressAfter);
    busy_ = false;
    if (!pendingImports_.empty()) {
        // Taken up once the action that was running has finished.
        QTimer::singleShot(0, this, [this] {
            if (!pendingImports_.empty()) importPaths(std::exchange(pendingImports_, {}));
        });
    }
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
