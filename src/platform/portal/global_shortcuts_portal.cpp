/*
 * Binds the capture shortcuts through the GlobalShortcuts portal in a chain of asynchronous
 * requests: grab only records identifiers, and grabsRequested subscribes to the portal's signals
 * and calls CreateSession. sessionCreated then calls ListShortcuts, and shortcutsListed settles at
 * once when the session already names every shortcut, otherwise it calls BindShortcuts, whose slot
 * settles. At most one request is in flight, tracked by pendingRequest, the object path whose
 * Response signal is subscribed. Settling hands the portal's trigger descriptions to the desktop
 * object and passes its verdict to the answer handler, while Activated signals from the session
 * reach the press handler.
 */
#include "platform/portal/global_shortcuts_portal.h"

#include "platform/capture_shortcuts.h"
#include "platform/portal/portal_logging.h"
#include "platform/portal/portal_request_names.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <set>

namespace quorvel {

// One shortcut as the portal passes them, a(sa{sv}): its name and its properties.
struct PortalShortcut {
    // The shortcut's name, matched against CaptureShortcut::name in both directions.
    QString id;
    QVariantMap properties;
};

// Writes the (sa{sv}) structure; the field order must match the D-Bus signature.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Mirrors the writer, reading the fields in the same order.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace quorvel

// Lets QVariant::fromValue and qdbus_cast carry the type and lists of it.
Q_DECLARE_METATYPE(quorvel::PortalShortcut)

namespace quorvel {
namespace {

// The interface on the portal's desktop object that every call and signal here uses.
const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// Each portal Request object answers through this signal with a response code and a results map.
const char* const responseSignal = "Response";


// Linear search over the capture shortcuts; nullptr when none has this identifier.
const CaptureShortcut* shortcutFor(std::uint32_t identifier) {
    const auto found = std::find_if(captureShortcuts.begin(), captureShortcuts.end(), [&](const CaptureShortcut& s) {
        return static_cast<std::uint32_t>(s.id) == identifier;
    });
    return found == captureShortcuts.end() ? nullptr : &*found;
}

// Used for names coming from the portal; nullptr for a name that is none of ours.
const CaptureShortcut* shortcutNamed(const QString& name) {
    const auto found = std::find_if(captureShortcuts.begin(), captureShortcuts.end(),
                                    [&](const CaptureShortcut& s) { return name == QLatin1String(s.name); });
    return found == captureShortcuts.end() ? nullptr : &*found;
}

// Dereferences shortcutFor's result, so every identifier must be one grab accepted, which grab
// ensures by refusing unknown identifiers.
QList<PortalShortcut> portalShortcuts(const std::vector<std::uint32_t>& identifiers, GlobalShortcutsDesktop& desktop) {
    QList<PortalShortcut> shortcuts;
    for (const std::uint32_t identifier : identifiers) {
        const CaptureShortcut& shortcut = *shortcutFor(identifier);
        shortcuts.push_back(
            {QString::fromLatin1(shortcut.name),
             {{QStringLiteral("description"), QString::fromLatin1(shortcut.description)},
              {QStringLiteral("preferred_trigger"), QString::fromStdString(desktop.preferredTrigger(shortcut))}}});
    }
    return shortcuts;
}

// The same in every run: KDE Plasma keeps the keys of a session's shortcuts, the user's choices among
// them, under a name ending in this token, and a key kept under an earlier name stays taken.
const QString sessionToken = QStringLiteral("Quorvel");

// The session handle arrives as a string, as the interface has it, or as an object path.
QString pathIn(const QVariant& value) {
    // A missing value yields an empty string, which callers treat as no session.
    return value.userType() == qMetaTypeId<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : value.toString();
}

// Whether a portal's list of shortcuts names every one of `ours`.
bool namesAll(const QVariant& listed, const QList<PortalShortcut>& ours) {
    // Names the portal lists beyond ours are ignored; an empty `ours` gives true, and an
    // unreadable list gives an empty set.
    std::set<QString> named;
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(listed)) {
        named.insert(shortcut.id);
    }
    return std::ranges::all_of(ours, [&named](const PortalShortcut& shortcut) { return named.contains(shortcut.id); });
}

}  // namespace

// Registration happens here, before grabsRequested connects any slot that takes these types.
GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, std::unique_ptr<GlobalShortcutsDesktop> desktop)
    : bus(std::move(bus)), desktop(std::move(desktop)) {
    // Slots are matched to signals by their parameters' registered types.
    qRegisterMetaType<QDBusObjectPath>();
    // Both the structure and the list are registered, since the portal sends a(sa{sv}) as a list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal() {
    // Sent without waiting for a reply, as the object is going; skipped when no session was ever
    // created.
    if (!session.isEmpty()) {
        bus.send(QDBusMessage::createMethodCall(PortalNames::service, session, QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")));
    }
}

// Checks that the portal service is registered, then reads the interface's version property, which
// fails when the portal lacks the interface.
bool GlobalShortcutsPortal::isOffered(QDBusConnection bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(PortalNames::service, PortalNames::desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("version")});
    // Asked only of a portal already running: starting one here would hold up the launch while it
    // starts its backends, and the desktops that offer global shortcuts run their portal from login.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(PortalNames::service).value()) {
        qCDebug(lcPortal, "no portal running for global shortcuts");
        return false;
    }
    constexpr int patienceMs = 5000;
    // Blocks for up to five seconds; any error reply counts as not offered.
    const QDBusMessage version = bus.call(get, QDBus::Block, patienceMs);
    if (version.type() != QDBusMessage::ReplyMessage) {
        qCDebug(lcPortal, "the portal has no GlobalShortcuts: %s", qUtf8Printable(version.errorMessage()));
        return false;
    }
    return true;
}

// Only records the identifier; nothing reaches the portal until grabsRequested. It refuses an
// unknown identifier, a key or modifier mask other than the shortcut's own, and an identifier
// already taken.
bool GlobalShortcutsPortal::grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) {
    const CaptureShortcut* shortcut = shortcutFor(identifier);
    // The portal takes one trigger per shortcut: F13, the Print Screen key's Mac form, has no place.
    if (shortcut == nullptr || shortcut->keyCode != keyCode || shortcut->modifiers != modifiers ||
        std::find(taken.begin(), taken.end(), identifier) != taken.end()) {
        qCDebug(lcPortal, "hot key %u: key 0x%x with modifiers 0x%x is not its one portal trigger", identifier, keyCode,
                modifiers);
        return false;
    }
    // The order of `taken` is the order the shortcuts are sent in.
    taken.push_back(identifier);
    return true;
}

void GlobalShortcutsPortal::setPressHandler(std::function<void(std::uint32_t)> handler) { onPress = std::move(handler); }

void GlobalShortcutsPortal::setAnswerHandler(std::function<void(const DesktopShortcutAnswer&)> handler) {
    onAnswer = std::move(handler);
}

// Returns early with nothing taken, with a session already made, or while a request is in flight,
// so repeated calls create no second session.
void GlobalShortcutsPortal::grabsRequested() {
    if (taken.empty() || !session.isEmpty() || !pendingRequest.isEmpty()) {
        return;
    }
    bus.connect(PortalNames::service, PortalNames::desktopPath, interface, QStringLiteral("Activated"), this,
                SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(PortalNames::service, PortalNames::desktopPath, interface, QStringLiteral("ShortcutsChanged"), this,
                SLOT(shortcutsChanged(QDBusMessage)));
    // KDE Plasma 5.27 registers only the shortcuts named here, whatever BindShortcuts is given later.
    const QVariantMap options{{QStringLiteral("handle_token"), PortalNames::newHandleToken()},
                              {QStringLiteral("session_handle_token"), sessionToken},
                              {QStringLiteral("shortcuts"), QVariant::fromValue(portalShortcuts(taken, *desktop))}};
    // The handle token both goes to the portal and predicts the Request path, so the Response
    // subscription matches this call.
    request(QStringLiteral("CreateSession"), {options}, options.value(QStringLiteral("handle_token")).toString(),
            SLOT(sessionCreated(uint, QVariantMap)));
}

// Sets pendingRequest, which the Response slots and shortcutsChanged read, and clears it only when
// the call itself fails.
void GlobalShortcutsPortal::request(const QString& method, const QVariantList& arguments, const QString& token,
                                    const char* slot) {
    // Subscribed before the call, so that an answer given at once is not missed.
    pendingRequest = PortalNames::requestPathFor(bus, token);
    bus.connect(PortalNames::service, pendingRequest, PortalNames::requestInterface, QLatin1String(responseSignal), this, slot);
    QDBusMessage call = QDBusMessage::createMethodCall(PortalNames::service, PortalNames::desktopPath, interface, method);
    call.setArguments(arguments);
    // The watcher is parented to this object and deleted once finished; on success nothing happens
    // here, and the Response signal carries the answer.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method, slot](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (finished->isError()) {
            qCWarning(lcPortal, "%s failed: %s", qUtf8Printable(method), qUtf8Printable(finished->error().message()));
            // On failure the subscription is undone and pendingRequest cleared, so grabsRequested
            // can try again, and the handler hears a refusal.
            bus.disconnect(PortalNames::service, pendingRequest, PortalNames::requestInterface, QLatin1String(responseSignal), this, slot);
            pendingRequest.clear();
            answer(std::nullopt);
        }
    });
}

// Unsubscribes first, whatever the response, so a stray second Response cannot re-enter this slot.
void GlobalShortcutsPortal::sessionCreated(uint response, const QVariantMap& results) {
    bus.disconnect(PortalNames::service, pendingRequest, PortalNames::requestInterface, QLatin1String(responseSignal), this,
                   SLOT(sessionCreated(uint, QVariantMap)));
    pendingRequest.clear();
    session = pathIn(results.value(QStringLiteral("session_handle")));
    // A non-zero code is a refusal logged with its code; a success without a handle is refused
    // too.
    if (response != 0 || session.isEmpty()) {
        if (response != 0) {
            logPortalRefusal("CreateSession", response);
        } else {
            qCWarning(lcPortal, "CreateSession: the portal answered without a session handle");
        }
        answer(std::nullopt);
        return;
    }
    // KDE Plasma 5.27 keeps the shortcuts the session was created with, and answers BindShortcuts by
    // opening its shortcut settings: asked only when the session lacks ours, that happens once, not at
    // every start.
    const QString token = PortalNames::newHandleToken();
    // The session handle goes as an object path, with the new token among the options.
    request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap{{QStringLiteral("handle_token"), token}}}, token,
            SLOT(shortcutsListed(uint, QVariantMap)));
}

void GlobalShortcutsPortal::shortcutsListed(uint response, const QVariantMap& results) {
    bus.disconnect(PortalNames::service, pendingRequest, PortalNames::requestInterface, QLatin1String(responseSignal), this,
                   SLOT(shortcutsListed(uint, QVariantMap)));
    pendingRequest.clear();
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    // The list is compared by name only: when every one of ours is present, the portal's list is
    // settled without binding.
    if (response == 0 && namesAll(listed, portalShortcuts(taken, *desktop))) {
        settle(listed);
        return;
    }
    const QString token = PortalNames::newHandleToken();
    // The empty string is the parent window argument: no window is named for the desktop's dialog.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(portalShortcuts(taken, *desktop)),
             QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
            token, SLOT(shortcutsBound(uint, QVariantMap)));
}

void GlobalShortcutsPortal::shortcutsBound(uint response, const QVariantMap& results) {
    bus.disconnect(PortalNames::service, pendingRequest, PortalNames::requestInterface, QLatin1String(responseSignal), this,
                   SLOT(shortcutsBound(uint, QVariantMap)));
    pendingRequest.clear();
    if (response != 0) {
        logPortalRefusal("BindShortcuts", response);
        answer(std::nullopt);
        return;
    }
    // The bound shortcuts in the results carry the triggers the desktop actually gave.
    settle(results.value(QStringLiteral("shortcuts")));
}

// The first argument is the session handle and the second the new shortcut list. A change is
// ignored while a request is pending, and for other sessions.
void GlobalShortcutsPortal::shortcutsChanged(const QDBusMessage& change) {
    // Before the binding's answer the change is part of it.
    if (pathIn(change.arguments().value(0)) == session && pendingRequest.isEmpty()) {
        settle(change.arguments().value(1));
    }
}

// A shortcut missing from the portal's list, or listed without a trigger_description, leaves the
// desktop without a trigger for it; unknown names are skipped, and for a repeated name the last
// entry wins.
void GlobalShortcutsPortal::settle(const QVariant& shortcuts) {
    std::map<std::uint32_t, std::string> described;
    for (const PortalShortcut& shortcut : qdbus_cast<QList<PortalShortcut>>(shortcuts)) {
        if (const CaptureShortcut* ours = shortcutNamed(shortcut.id)) {
            described[static_cast<std::uint32_t>(ours->id)] =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString().toStdString();
        }
    }
    answer(desktop->settle(session, described));
}

// The timestamp and options are ignored; only the shortcut's identifier reaches the press handler.
void GlobalShortcutsPortal::activated(const QDBusObjectPath& from, const QString& shortcutId, qulonglong,
                                      const QVariantMap&) {
    const CaptureShortcut* shortcut = shortcutNamed(shortcutId);
    if (from.path() != session || shortcut == nullptr || !onPress) {
        return;
    }
    onPress(static_cast<std::uint32_t>(shortcut->id));
}

// Without a handler the answer is dropped.
void GlobalShortcutsPortal::answer(const DesktopShortcutAnswer& result) {
    if (onAnswer) {
        onAnswer(result);
    }
}

}  // namespace quorvel
