#pragma once

#include "platform/kde/kde_keyboard.h"
#include "platform/kde/kde_shortcut_trigger.h"
#include "platform/kde/kglobalaccel_shortcuts.h"
#include "platform/portal/global_shortcuts_desktop.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// KDE Plasma behind the GlobalShortcuts portal. Its portal hands the shortcuts to kglobalaccel, which
// matches presses as KWin names them, gives a shortcut no key that another program holds, and still
// lets the portal describe the key as bound: the trigger asked for is the one KWin matches, and the
// answer is what kglobalaccel made active, asked of it over D-Bus.
class KdeGlobalShortcuts final : public GlobalShortcutsDesktop {
public:
    explicit KdeGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                KeyboardLayout layout = KdeKeyboard::configuredLayout());

    std::string preferredTrigger(const CaptureShortcut& shortcut) override;
    DesktopShortcuts settle(const QString& sessionHandle,
                            const std::map<std::uint32_t, std::string>& described) override;
    // Starts KDE's own shortcut settings, where the user gives a shortcut a key another program held.
    void openSettings() override;

    // The program and arguments that open those settings; none where neither is installed.
    static std::optional<std::pair<QString, QStringList>> settingsCommand();

private:
    // Worked out once for each shortcut: it takes compiling the keyboard layout.
    const KdeTrigger& triggerFor(const CaptureShortcut& shortcut);
    // kglobalaccel's records of the component the portal made for the session whose handle ends in
    // `token`; none when kglobalaccel does not answer or has no such component.
    std::optional<std::vector<KGlobalAccelShortcut>> componentShortcuts(const QString& token);
    std::vector<KGlobalAccelShortcut> shortcutsHolding(const QString& keys);

    QDBusConnection bus;
    KeyboardLayout layout;
    std::map<std::uint32_t, KdeTrigger> triggers;
};

}  // namespace quorvel
