#include "platform/platform_loader.h"

#include "platform/kde/kde_global_shortcuts.h"
#include "platform/kwin/kwin_capture_backend.h"
#include "platform/null_backends.h"
#include "platform/platform_logging.h"
#include "platform/portal/global_shortcuts_portal.h"
#include "platform/portal/portal_capture_backend.h"
#include "platform/portal/portal_request_names.h"
#include "platform/wayland/layer_shell_badge.h"
#include "platform/wayland/wlr_capture_backend.h"
#include "platform/x11/x11_capture_backend.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace quorvel::PlatformLoader {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool mentions(const std::string& desktops, std::string_view name) {
    // XDG_CURRENT_DESKTOP is a colon-separated list such as "ubuntu:GNOME".
    std::string_view rest = desktops;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        if (rest.substr(0, colon) == name) {
            return true;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

const char* nameOf(PlatformKind kind) {
    switch (kind) {
    case PlatformKind::x11:
        return "x11";
    case PlatformKind::wlr:
        return "wlr";
    case PlatformKind::kwin:
        return "kwin";
    case PlatformKind::portal:
        return "portal";
    case PlatformKind::none:
        break;
    }
    return "null";
}

bool offered(PlatformKind kind) {
    switch (kind) {
    case PlatformKind::wlr:
        if (!WlrCaptureBackend::compositorOffersScreencopy()) {
            qCDebug(lcPlatform, "no wlr-screencopy here; the next candidate is tried");
            return false;
        }
        return true;
    case PlatformKind::kwin:
        if (!KwinCaptureBackend::offered(QDBusConnection::sessionBus())) {
            qCDebug(lcPlatform, "no KWin screenshot interface here; the next candidate is tried");
            return false;
        }
        return true;
    case PlatformKind::x11:
    case PlatformKind::portal:
    case PlatformKind::none:
        return true;
    }
    return false;
}

}  // namespace

SessionFacts sessionFromEnvironment() {
    SessionFacts session{variable("QUORVEL_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
                         variable("XDG_SESSION_TYPE"), variable("XDG_CURRENT_DESKTOP"), {}};
    if (qGuiApp != nullptr) {
        session.qtPlatform = QGuiApplication::platformName().toStdString();
    }
    return session;
}

bool mentionsDesktop(std::string_view desktops, std::string_view name) {
    return mentions(std::string(desktops), name);
}

bool isWaylandSession(const SessionFacts& session) {
    return !session.waylandDisplay.empty() || session.sessionType == "wayland";
}

std::optional<PlatformKind> parseForced(std::string_view name) {
    if (name == "x11") {
        return PlatformKind::x11;
    }
    if (name == "wlr") {
        return PlatformKind::wlr;
    }
    if (name == "kwin") {
        return PlatformKind::kwin;
    }
    if (name == "portal") {
        return PlatformKind::portal;
    }
    if (name == "null") {
        return PlatformKind::none;
    }
    return std::nullopt;
}

std::vector<PlatformKind> candidates(const SessionFacts& session) {
    if (const std::optional<PlatformKind> forced = parseForced(session.forced)) {
        return {*forced};
    }
    // Without a display server of its own Qt shows nothing there is to capture.
    if (session.qtPlatform == "offscreen" || session.qtPlatform == "minimal") {
        return {PlatformKind::none};
    }
    if (isWaylandSession(session)) {
        // GNOME and KDE keep screen copies to themselves and hand out screenshots through the portal;
        // when no portal answers either, its refusal tells the user what to install. KWin also has an
        // interface of its own for the programs it trusts, much faster and without the pointer.
        if (mentions(session.currentDesktop, "KDE")) {
            return {PlatformKind::kwin, PlatformKind::portal};
        }
        if (mentions(session.currentDesktop, "GNOME")) {
            return {PlatformKind::portal};
        }
        return {PlatformKind::wlr, PlatformKind::portal};
    }
    if (session.sessionType == "x11" || !session.display.empty()) {
        return {PlatformKind::x11};
    }
    return {PlatformKind::none};
}

void useNativeQtPlatform() {
    const SessionFacts session = sessionFromEnvironment();
    if (session.waylandDisplay.empty() || std::getenv("QT_QPA_PLATFORM") != nullptr) {
        return;
    }
    // XWayland stays the fallback for a compositor that Qt's Wayland plugin cannot serve.
    setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
}

PlatformKind platform() {
    static const PlatformKind chosen = [] {
        const SessionFacts session = sessionFromEnvironment();
        if (!session.forced.empty() && !parseForced(session.forced)) {
            qCWarning(lcPlatform, "QUORVEL_PLATFORM=%s is none of x11, wlr, kwin, portal, null; ignored",
                      session.forced.c_str());
        }
        const std::vector<PlatformKind> tried = candidates(session);
        const auto found = std::find_if(tried.begin(), tried.end() - 1, offered);
        qCDebug(lcPlatform, "capture backend: %s (Qt platform %s, XDG_SESSION_TYPE=%s, XDG_CURRENT_DESKTOP=%s)",
                nameOf(*found), session.qtPlatform.c_str(), session.sessionType.c_str(), session.currentDesktop.c_str());
        return *found;
    }();
    return chosen;
}

namespace {

std::unique_ptr<CaptureBackend> portalBackend() {
    // Their portals' dialogs offer a window among the things to take; wlroots' portal does not.
    const std::string desktops = sessionFromEnvironment().currentDesktop;
    return std::make_unique<PortalCaptureBackend>(QDBusConnection::sessionBus(), PortalCaptureBackend::answerPatience,
                                                  mentionsDesktop(desktops, "GNOME") || mentionsDesktop(desktops, "KDE"));
}

}  // namespace

std::unique_ptr<CaptureBackend> loadCaptureBackend() {
    switch (platform()) {
    case PlatformKind::x11:
        return makeX11CaptureBackend();
    case PlatformKind::wlr:
        if (std::unique_ptr<CaptureBackend> backend = WlrCaptureBackend::connect()) {
            return backend;
        }
        qCWarning(lcPlatform, "wlr-screencopy, offered at start, cannot be reached now; capture is off");
        break;
    case PlatformKind::kwin:
        return std::make_unique<KwinCaptureBackend>(QDBusConnection::sessionBus(), portalBackend());
    case PlatformKind::portal:
        return portalBackend();
    case PlatformKind::none:
        break;
    }
    return std::make_unique<NullCaptureBackend>();
}

std::unique_ptr<PointerBadge> loadPointerBadge() {
    // Under X11 a window of ours goes where we put it and can be kept out of the focus.
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    return LayerShellBadge::create();
}

std::vector<HotKeyRoute> hotKeyRoutes(const SessionFacts& session) {
    const std::optional<PlatformKind> forced = parseForced(session.forced);
    if (forced == PlatformKind::x11) {
        return {HotKeyRoute::x11Grabs};
    }
    if (forced == PlatformKind::none || session.qtPlatform == "offscreen" || session.qtPlatform == "minimal") {
        return {HotKeyRoute::none};
    }
    if (isWaylandSession(session)) {
        // An X11 grab there fires only while an XWayland window has the focus.
        return {HotKeyRoute::globalShortcutsPortal, mentions(session.currentDesktop, "GNOME")
                                                        ? HotKeyRoute::gnomeCustomShortcuts
                                                        : HotKeyRoute::compositorConfig};
    }
    if (session.sessionType == "x11" || !session.display.empty()) {
        return {HotKeyRoute::x11Grabs};
    }
    return {HotKeyRoute::none};
}

namespace {

// KDE Plasma's portal has global shortcuts. The bus starts it on demand, so at login it may not run yet
// when we start; the session's first request, which is sent without waiting, starts it then.
bool kdePortalYetToStart(const SessionFacts& session) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!mentions(session.currentDesktop, "KDE") || bus == nullptr ||
        bus->isServiceRegistered(PortalNames::service).value()) {
        return false;
    }
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(PortalNames::service);
}

}  // namespace

HotKeyRoute hotKeyRoute() {
    static const HotKeyRoute chosen = [] {
        const SessionFacts session = sessionFromEnvironment();
        const std::vector<HotKeyRoute> tried = hotKeyRoutes(session);
        const auto found = std::find_if(tried.begin(), tried.end() - 1, [&](HotKeyRoute route) {
            return route != HotKeyRoute::globalShortcutsPortal || GlobalShortcutsPortal::isOffered() ||
                   kdePortalYetToStart(session);
        });
        return *found;
    }();
    return chosen;
}

std::unique_ptr<HotKeyGrabber> loadHotKeyGrabber() {
    switch (hotKeyRoute()) {
    case HotKeyRoute::x11Grabs:
        return makeX11HotKeyGrabber();
    case HotKeyRoute::globalShortcutsPortal:
        if (mentionsDesktop(sessionFromEnvironment().currentDesktop, "KDE")) {
            return std::make_unique<GlobalShortcutsPortal>(QDBusConnection::sessionBus(),
                                                           std::make_unique<KdeGlobalShortcuts>());
        }
        return std::make_unique<GlobalShortcutsPortal>();
    default:
        // Elsewhere the desktop runs the capture command itself.
        return std::make_unique<NullHotKeyGrabber>();
    }
}

}  // namespace quorvel::PlatformLoader
