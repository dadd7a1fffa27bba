#include "app/application_main.h"

#include "app/app_delegate.h"
#include "app/desktop_environment.h"
#include "app/launch_arguments.h"
#include "app/single_instance.h"
#include "dateshift/leftovers.h"
#include "finder_extension/finder_integration.h"
#include "finder_extension/runtime_folder.h"
#include "platform/app_activation.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <optional>

namespace quorvel {

int runApplication(const std::vector<std::string>& arguments) {
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    const std::string workingDirectory = QFile::encodeName(QDir::currentPath()).toStdString();
    if (const std::optional<std::string> problem = captureArgumentsProblem(rest)) {
        std::fprintf(stderr, "quorvel: %s\n", problem->c_str());
        return 2;
    }

    std::optional<SingleInstance> instance;
    if (const RuntimeFolder folder = chooseRuntimeFolder(); folder.path) {
        instance.emplace(QFile::decodeName(QByteArray::fromStdString(*folder.path)));
        switch (instance->claim({workingDirectory, rest})) {
        case SingleInstance::Outcome::handedOver:
            return 0;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "quorvel: %s\n", instance->failure().toLocal8Bit().constData());
            return 1;
        case SingleInstance::Outcome::primary:
            break;
        }
    } else {
        std::fprintf(stderr, "quorvel: %s, so this Quorvel runs on its own: it cannot tell whether another is "
                             "running, and later starts cannot hand their files to it\n",
                     folder.problem.c_str());
    }

    // Nautilus scripts installed before the package brought the module would double its items.
    (void)FinderIntegration::forThisUser().removeRedundantFiles();
    removeLeftoversOfKilledRuns();
    // A tray utility: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    AppActivation::setPolicy(ActivationPolicy::accessory);
    DesktopEnvironment environment;
    AppDelegate delegate(environment);
    if (instance) {
        instance->onHandover = [&delegate](const Handover& handover) { delegate.handleHandover(handover); };
    }
    delegate.applicationDidFinishLaunching(rest, workingDirectory);
    return QApplication::exec();
}

}  // namespace quorvel
