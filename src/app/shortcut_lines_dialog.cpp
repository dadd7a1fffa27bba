/*
 * Shows the key-binding lines a user has to add to the compositor's own configuration to reach the
 * capture shortcuts, under an introduction picked for the current desktop. showForThisSession
 * reads the session from the environment, builds the lines for that desktop and this program, and
 * keeps at most one dialog open through a static guarded pointer. The constructor only lays out
 * the introduction, the read-only lines and a Close button.
 */
#include "app/shortcut_lines_dialog.h"

#include "platform/capture_shortcuts.h"
#include "platform/platform_loader.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>


namespace quorvel {
namespace {

// sway is tested before Hyprland, so a desktop string that mentions both gets the sway text. Any
// other desktop gets the general text, which names no configuration file.
QString introFor(const QString& desktop) {
    const std::string desktops = desktop.toStdString();
    if (PlatformLoader::mentionsDesktop(desktops, "sway")) {
        return QStringLiteral("sway lets no program take keys for itself. To capture with the keyboard, add these "
                              "lines to ~/.config/sway/config, then reload sway (Super+Shift+C by default):");
    }
    if (PlatformLoader::mentionsDesktop(desktops, "Hyprland")) {
        return QStringLiteral("Hyprland lets no program take keys for itself. To capture with the keyboard, add "
                              "these lines to ~/.config/hypr/hyprland.conf:");
    }
    return QStringLiteral("This desktop lets no program take keys for itself. To capture with the keyboard, bind "
                          "these keys to these commands in your desktop's or compositor's keyboard settings:");
}

}  // namespace

ShortcutLinesDialog::ShortcutLinesDialog(const QString& currentDesktop, const std::vector<std::string>& lines,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(introFor(currentDesktop), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    // The lines are joined with newlines into one read-only, unwrapped box, so they can be
    // selected and copied exactly as they must appear in the file. An empty list gives an empty
    // box.
    QStringList text;
    for (const std::string& line : lines) {
        text.push_back(QString::fromStdString(line));
    }
    auto* box = new QPlainTextEdit(text.join(QLatin1Char('\n')), this);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setObjectName(QStringLiteral("lines"));
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, which closes the dialog. With WA_DeleteOnClose, set in
    // showForThisSession, closing also deletes it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    box->setMinimumWidth(600);
    // A window of fixed size is a dialog to tiling compositors (sway floats it instead of tiling it).
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShortcutLinesDialog::showForThisSession() {
    // The QPointer turns null once the dialog is deleted on close. A call while the dialog is open
    // only raises it; a call after closing builds a new one and reads the session again.
    static QPointer<ShortcutLinesDialog> open;
    if (open.isNull()) {
        const SessionFacts session = PlatformLoader::sessionFromEnvironment();
        open = new ShortcutLinesDialog(QString::fromStdString(session.currentDesktop),
                                       compositorConfigLines(session.currentDesktop, thisProgramWord()));
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

}  // namespace quorvel
