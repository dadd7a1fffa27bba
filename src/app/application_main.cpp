#include "app/application_main.h"

#include "app/app_delegate.h"
#include "app/desktop_environment.h"
#include "app/handover_server.h"
#include "dateshift/leftovers.h"
#include "finder_extension/finder_integration.h"
#include "platform/app_activation.h"

#include <QApplication>

#include <optional>

namespace quorvel {

int runApplication(const std::vector<std::string>& arguments, const std::string& workingDirectory, int listener) {
    // Nautilus scripts installed before the package brought the module would double its items.
    (void)FinderIntegration::forThisUser().removeRedundantFiles();
    removeLeftoversOfKilledRuns();
    // A tray utility: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    AppActivation::setPolicy(ActivationPolicy::accessory);
    DesktopEnvironment environment;
    AppDelegate delegate(environment);
    // Later starts that came while this one was starting wait in the socket's queue until the loop runs.
    std::optional<HandoverServer> server;
    if (listener >= 0) {
        server.emplace(listener);
        server->onHandover = [&delegate](const Handover& handover) { delegate.handleHandover(handover); };
    }
    delegate.applicationDidFinishLaunching(arguments, workingDirectory);
    return QApplication::exec();
}

}  // namespace quorvel
