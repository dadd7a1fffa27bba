#pragma once

#include "platform/hot_key_grabber.h"
#include "platform/portal/global_shortcuts_desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace quorvel {

// Hot keys bound by the desktop through the GlobalShortcuts portal (KDE Plasma's, for one): one session
// holding the three capture shortcuts, each with the key the program uses elsewhere as its preferred
// trigger in the form `desktop` gives. The desktop asks the user to confirm them and may give them other
// keys; its answer, later changes, and every activation arrive as D-Bus signals on the main thread, and
// `desktop` tells what came of them.
class GlobalShortcutsPortal final : public QObject, public HotKeyGrabber {
    Q_OBJECT

public:
    explicit GlobalShortcutsPortal(
        QDBusConnection bus = QDBusConnection::sessionBus(),
        std::unique_ptr<GlobalShortcutsDesktop> desktop = std::make_unique<GlobalShortcutsDesktop>());
    // Closes the session, which releases the shortcuts.
    ~GlobalShortcutsPortal() override;

    // Whether the session bus has a desktop portal that implements the interface.
    static bool isOffered(QDBusConnection bus = QDBusConnection::sessionBus());

    // Takes the combinations of the three capture shortcuts, one key each; any other is refused.
    bool grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) override;
    void setPressHandler(std::function<void(std::uint32_t identifier)> handler) override;
    // Creates the session and binds what was taken.
    void grabsRequested() override;
    void setAnswerHandler(std::function<void(const DesktopShortcutAnswer&)> handler) override;
    void openShortcutSettings() override { desktop->openSettings(); }

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsListed(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);
    // ShortcutsChanged: the user changed the keys in the desktop's settings.
    void shortcutsChanged(const QDBusMessage& change);

private:
    // Calls `method` once the Response of the request named by `token` is subscribed to `slot`; a call
    // that fails is a refusal.
    void request(const QString& method, const QVariantList& arguments, const QString& token, const char* slot);
    void answer(const DesktopShortcutAnswer& result);
    // Answers with what the desktop made of the shortcuts the portal lists in `shortcuts`, a(sa{sv}).
    void settle(const QVariant& shortcuts);

    QDBusConnection bus;
    std::unique_ptr<GlobalShortcutsDesktop> desktop;
    std::vector<std::uint32_t> taken;
    QString session;
    QString pendingRequest;
    std::function<void(std::uint32_t)> onPress;
    std::function<void(const DesktopShortcutAnswer&)> onAnswer;
};

}  // namespace quorvel
