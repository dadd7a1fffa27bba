/*
 * Adapts the GlobalShortcuts portal to KDE Plasma by asking kglobalaccel over D-Bus what it
 * actually bound. `triggerFor` works out, and caches per shortcut, the key KWin matches, using the
 * configured layout's shifted digit. `settle` finds kglobalaccel's component for the portal
 * session, and for each shortcut the portal described it looks up kglobalaccel's record by action
 * name; a shortcut left without keys has the other shortcuts holding its key looked up. When
 * kglobalaccel does not answer, the portal's own answer is used. The D-Bus record types are
 * registered in the constructor, so replies can be decoded.
 */
#include "platform/kde/kde_global_shortcuts.h"

#include "platform/platform_logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QKeySequence>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <ranges>

namespace quorvel {

// kglobalaccel's record of a shortcut, (ssssssaiai): its action, component and context, each a unique
// name and one for people, then its active and default keys.
struct KGlobalShortcutRecord {
    // Only the action, the component, the component's human-readable name and the active keys are
    // kept; the rest of the record is read and dropped.
    KGlobalAccelShortcut shortcut;
};

const QDBusArgument& operator>>(const QDBusArgument& argument, KGlobalShortcutRecord& record) {
    QString action, actionName, component, componentName, context, contextName;
    argument.beginStructure();
    argument >> action >> actionName >> component >> componentName >> context >> contextName;
    std::vector<std::string> keys;
    argument.beginArray();
    while (!argument.atEnd()) {
        int key = 0;
        argument >> key;
        // A shortcut without a key is listed with key 0.
        if (key != 0) {
            // Stored in portable text, so keys compare with the portal-text form `settle` builds
            // from the trigger.
            keys.push_back(QKeySequence(key).toString(QKeySequence::PortableText).toStdString());
        }
    }
    argument.endArray();
    // The default keys must still be read to move the argument past them before the structure
    // ends.
    argument.beginArray();
    while (!argument.atEnd()) {
        int key = 0;
        argument >> key;
    }
    argument.endArray();
    argument.endStructure();
    record.shortcut = {action.toStdString(), component.toStdString(), componentName.toStdString(), std::move(keys)};
    return argument;
}

// Only read; Qt's registration wants both directions.
QDBusArgument& operator<<(QDBusArgument& argument, const KGlobalShortcutRecord&) { return argument; }

}  // namespace quorvel

Q_DECLARE_METATYPE(quorvel::KGlobalShortcutRecord)

namespace quorvel {
namespace {

// kglobalaccel's D-Bus service; the main object lists components, and each component object lists
// its shortcuts.
const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString accelPath = QStringLiteral("/kglobalaccel");
const QString accelInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
// Timeout of each blocking D-Bus call; `componentShortcuts` makes up to two calls per matching
// component, so a slow kglobalaccel can block for several timeouts.
constexpr int patienceMs = 2000;

// Only the digit combinations need the layout's shifted symbol; any other key code gives 0 and no
// symbol.
char digitOf(std::uint32_t keyCode) {
    switch (keyCode) {
    case HotKeyCode::digit3:
        return '3';
    case HotKeyCode::digit4:
        return '4';
    default:
        return 0;
    }
}

std::vector<KGlobalAccelShortcut> shortcutsIn(const QDBusMessage& reply) {
    std::vector<KGlobalAccelShortcut> shortcuts;
    // An error reply or a failed call gives an empty list rather than none.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        for (const KGlobalShortcutRecord& record :
             qdbus_cast<QList<KGlobalShortcutRecord>>(reply.arguments().value(0))) {
            shortcuts.push_back(record.shortcut);
        }
    }
    return shortcuts;
}

}  // namespace

KdeGlobalShortcuts::KdeGlobalShortcuts(QDBusConnection bus, KeyboardLayout layout)
    : bus(std::move(bus)), layout(std::move(layout)) {
    // Required before `qdbus_cast` can decode these record types in `shortcutsIn`.
    qDBusRegisterMetaType<KGlobalShortcutRecord>();
    qDBusRegisterMetaType<QList<KGlobalShortcutRecord>>();
}

const KdeTrigger& KdeGlobalShortcuts::triggerFor(const CaptureShortcut& shortcut) {
    const auto identifier = static_cast<std::uint32_t>(shortcut.id);
    // Compiling a keymap is costly, so each identifier's trigger is worked out once per instance.
    if (!triggers.contains(identifier)) {
        const char digit = digitOf(shortcut.keyCode);
        triggers[identifier] =
            kdeTrigger(shortcut, digit != 0 ? KdeKeyboard::shiftedDigit(layout, digit) : std::nullopt);
    }
    return triggers[identifier];
}

std::string KdeGlobalShortcuts::preferredTrigger(const CaptureShortcut& shortcut) {
    return triggerFor(shortcut).portal;
}

DesktopShortcuts KdeGlobalShortcuts::settle(const QString& sessionHandle,
                                            const std::map<std::uint32_t, std::string>& described) {
    const std::optional<std::vector<KGlobalAccelShortcut>> ours =
        componentShortcuts(sessionHandle.section(QLatin1Char('/'), -1));
    if (!ours) {
        // Without kglobalaccel's word the base class's reading of the portal's description stands;
        // only the settings flag is filled in here.
        DesktopShortcuts portalsWord = GlobalShortcutsDesktop::settle(sessionHandle, described);
        portalsWord.settingsOpenable = settingsCommand().has_value();
        return portalsWord;
    }
    DesktopShortcuts settled{{}, settingsCommand().has_value()};
    // kglobalaccel's word replaces the portal's description.
    for (const std::uint32_t identifier : std::views::keys(described)) {
        const auto shortcut = std::ranges::find_if(
            captureShortcuts, [&](const CaptureShortcut& s) { return static_cast<std::uint32_t>(s.id) == identifier; });
        if (shortcut == captureShortcuts.end()) {
            continue;
        }
        // Written the way kglobalaccel's keys are, to compare them.
        const QString asked =
            QKeySequence::fromString(QString::fromStdString(triggerFor(*shortcut).keys), QKeySequence::PortableText)
                .toString(QKeySequence::PortableText);
        const auto record =
            std::ranges::find_if(*ours, [&](const KGlobalAccelShortcut& s) { return s.action == shortcut->name; });
        std::optional<KGlobalAccelShortcut> bound;
        if (record != ours->end()) {
            bound = *record;
        }
        // A record whose key list is empty, or no record at all, means kglobalaccel gave the
        // shortcut no key; only then is it asked who holds the requested key.
        const bool active = bound && !bound->keys.empty();
        settled.bound[identifier] =
            settledShortcut(*shortcut, asked.toStdString(), bound,
                            active ? std::vector<KGlobalAccelShortcut>{} : shortcutsHolding(asked));
    }
    return settled;
}

std::optional<std::vector<KGlobalAccelShortcut>> KdeGlobalShortcuts::componentShortcuts(const QString& token) {
    const QDBusMessage components = bus.call(
        QDBusMessage::createMethodCall(service, accelPath, accelInterface, QStringLiteral("allMainComponents")),
        QDBus::Block, patienceMs);
    if (components.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform, "kglobalaccel does not tell which shortcuts it made active: %s",
                  qUtf8Printable(components.errorMessage()));
        return std::nullopt;
    }
    // The portal names the component after the application, as it tells it from the process, and the
    // session's token. Components of earlier runs under another application name are no longer active.
    std::optional<QString> found;
    for (const QStringList& names : qdbus_cast<QList<QStringList>>(components.arguments().value(0))) {
        // Components whose first name does not end in the session token belong to other sessions
        // or programs.
        if (names.isEmpty() || !names.front().endsWith(token)) {
            continue;
        }
        QDBusMessage get =
            QDBusMessage::createMethodCall(service, accelPath, accelInterface, QStringLiteral("getComponent"));
        get << names.front();
        const QString path =
            bus.call(get, QDBus::Block, patienceMs).arguments().value(0).value<QDBusObjectPath>().path();
        if (path.isEmpty()) {
            continue;
        }
        const QDBusMessage active =
            bus.call(QDBusMessage::createMethodCall(service, path, componentInterface, QStringLiteral("isActive")),
                     QDBus::Block, patienceMs);
        // The first match is always taken; a later match replaces it only when it reports active,
        // so with no active component the first match is used.
        if (!found || active.arguments().value(0).toBool()) {
            found = path;
        }
    }
    if (!found) {
        qCWarning(lcPlatform, "kglobalaccel has no shortcuts of the portal's session %s", qUtf8Printable(token));
        return std::nullopt;
    }
    return shortcutsIn(bus.call(
        QDBusMessage::createMethodCall(service, *found, componentInterface, QStringLiteral("allShortcutInfos")),
        QDBus::Block, patienceMs));
}

std::vector<KGlobalAccelShortcut> KdeGlobalShortcuts::shortcutsHolding(const QString& keys) {
    QDBusMessage byKey =
        QDBusMessage::createMethodCall(service, accelPath, accelInterface, QStringLiteral("getGlobalShortcutsByKey"));
    // Only the first key combination of the sequence is sent, as Qt's combined integer of key and
    // modifiers.
    byKey << QKeySequence::fromString(keys, QKeySequence::PortableText)[0].toCombined();
    return shortcutsIn(bus.call(byKey, QDBus::Block, patienceMs));
}

std::optional<std::pair<QString, QStringList>> KdeGlobalShortcuts::settingsCommand() {
    // systemsettings is tried before kcmshell5; both are given the keyboard-shortcuts module.
    for (const QString& program : {QStringLiteral("systemsettings"), QStringLiteral("kcmshell5")}) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty()) {
            return std::pair{found, QStringList{QStringLiteral("kcm_keys")}};
        }
    }
    return std::nullopt;
}

void KdeGlobalShortcuts::openSettings() {
    // A missing program and a failed start are logged alike; nothing is reported to the caller.
    if (const auto command = settingsCommand(); !command || !QProcess::startDetached(command->first, command->second)) {
        qCWarning(lcPlatform, "KDE's shortcut settings could not be started");
    }
}

}  // namespace quorvel
