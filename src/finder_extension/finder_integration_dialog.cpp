#include "finder_extension/finder_integration_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// Always of Quorvel's menu entries: a file manager listed here is installed.
QString describe(const FileManagerState& state) {
    if (state.installedForUser && state.installedSystemWide) return QStringLiteral("Menu entries installed for you and for all users");
    if (state.installedForUser) return QStringLiteral("Menu entries installed for you");
    if (state.installedSystemWide) {
        return state.manager == FileManager::nautilus ? QStringLiteral("Module installed for all users")
                                                      : QStringLiteral("Menu entries installed for all users");
    }
    return QStringLiteral("Menu entries not installed");
}

}  // namespace

FinderIntegrationDialog::FinderIntegrationDialog(FinderIntegration integration, QWidget* parent)
    : QDialog(parent), integration_(std::move(integration)), layout_(new QVBoxLayout(this)) {
    setWindowTitle(QStringLiteral("File Manager Menus"));
    auto* intro = new QLabel(QStringLiteral("Quorvel adds “Change Date…” and “Take Screenshot” to the right-click menus of these "
                                            "file managers. A file manager that is open may need a restart to show a change."),
                             this);
    intro->setWordWrap(true);
    layout_->addWidget(intro);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout_->addWidget(buttons);
    // A window of fixed size is a dialog to tiling compositors (sway floats it instead of tiling it).
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    showStates();
}

void FinderIntegrationDialog::showStates() {
    // Replaced later, not now: the button that asked for this belongs to the old table.
    if (table_ != nullptr) {
        table_->hide();
        table_->deleteLater();
    }
    table_ = new QWidget(this);
    auto* grid = new QGridLayout(table_);
    // Scripts left over from before the module was installed would double its items. Should they
    // resist removal, the row below still says they are there.
    (void)integration_.removeRedundantFiles();
    int row = 0;
    for (const FileManagerState& state : integration_.fileManagers()) {
        if (!state.found) continue;
        grid->addWidget(new QLabel(QString::fromStdString(state.name), table_), row, 0);
        grid->addWidget(new QLabel(describe(state), table_), row, 1);
        if (integration_.offersUserInstall(state)) {
            auto* button = new QPushButton(state.installedForUser ? QStringLiteral("Remove for Me") : QStringLiteral("Install for Me"), table_);
            button->setObjectName(QString::fromStdString(state.program));
            const bool install = !state.installedForUser;
            connect(button, &QPushButton::clicked, this, [this, manager = state.manager, install] { change(manager, install); });
            grid->addWidget(button, row, 2);
        }
        ++row;
    }
    if (row == 0) {
        grid->addWidget(new QLabel(QStringLiteral("No supported file manager (GNOME Files, Dolphin, Nemo, Thunar) was found."), table_), 0, 0);
    }
    layout_->insertWidget(1, table_);
}

void FinderIntegrationDialog::change(FileManager manager, bool install) {
    const std::optional<std::string> error = install ? integration_.installForUser(manager) : integration_.removeForUser(manager);
    if (error) QMessageBox::warning(this, windowTitle(), QString::fromStdString(*error));
    showStates();
}

void FinderIntegrationDialog::showManagementInterface() {
    static QPointer<FinderIntegrationDialog> open;
    if (open.isNull()) {
        open = new FinderIntegrationDialog(FinderIntegration::forThisUser());
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

}  // namespace quorvel
