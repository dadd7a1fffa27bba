// The GNOME Files (Nautilus 43) module: offers the extension's menu items and, when one is
// chosen, runs quorvel-finder with the command and the paths captured when the menu was built.
#include "finder_extension/desktop_open.h"
#include "finder_extension/quorvel_finder_sync.h"
#include "finder_extension/quorvel_url.h"
#include "finder_extension/runtime_folder.h"
#include "finder_extension/selection_file.h"

#include <gio/gio.h>
#include <glib-object.h>
#include <gmodule.h>

// The module entry points are declared without C linkage in this header.
extern "C" {
#include <nautilus-extension.h>
}

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

struct QuorvelMenuProvider {
    GObject parent;
};

struct QuorvelMenuProviderClass {
    GObjectClass parentClass;
};

GType providerType = 0;

using CommandArguments = std::vector<std::string>;

// Beyond this many bytes of paths the selection goes to quorvel-finder in a selection file: the kernel
// refuses command lines of a few megabytes, and thousands of long paths come near that.
constexpr std::size_t maxPathBytesOnCommandLine = 64 * 1024;

// "change-date" and the paths, or, for a large selection, "change-date-selection" and a selection file.
// None when a large selection cannot be stored, which has been reported.
std::optional<CommandArguments> commandFor(const CommandArguments& chosen) {
    const std::size_t pathBytes = std::accumulate(chosen.begin() + 1, chosen.end(), std::size_t{0},
                                                  [](std::size_t sum, const std::string& path) { return sum + path.size() + 1; });
    if (chosen.front() != quorvel::changeDateAction || pathBytes <= maxPathBytesOnCommandLine) return chosen;
    const std::string lost = "the " + std::to_string(chosen.size() - 1) + " selected items could not be handed to Quorvel: ";
    const quorvel::RuntimeFolder folder = quorvel::chooseRuntimeFolder();
    if (!folder.path) {
        quorvel::reportToUser(lost + folder.problem);
        return std::nullopt;
    }
    const std::optional<std::string> file = quorvel::writeSelectionFile(*folder.path, {chosen.begin() + 1, chosen.end()});
    if (!file) {
        quorvel::reportToUser(lost + "no file can be written in " + *folder.path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return CommandArguments{std::string(quorvel::changeDateSelectionCommand), *file};
}

void runCommand(NautilusMenuItem*, gpointer data) {
    std::optional<CommandArguments> command = commandFor(*static_cast<const CommandArguments*>(data));
    if (!command) return;
    CommandArguments& arguments = *command;
    std::string program = QUORVEL_FINDER_COMMAND;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // No shell, so every path stays one argument. GLib reaps the command through an intermediate
    // child, so Nautilus neither waits for it nor keeps a zombie. The command reports its own failures.
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
        quorvel::reportToUser(program + " could not be started: " + error->message);
        g_clear_error(&error);
        if (arguments.front() == quorvel::changeDateSelectionCommand) unlink(arguments.back().c_str());
    }
}

void freeCommandArguments(gpointer data, GClosure*) { delete static_cast<CommandArguments*>(data); }

GList* menuItems(quorvel::FinderMenuKind kind, const std::vector<std::string>& selectedPaths) {
    GList* items = nullptr;
    for (const quorvel::FinderMenuItem& entry : quorvel::QuorvelFinderSync::menu(kind).items) {
        auto* arguments = new CommandArguments;
        if (entry.command == quorvel::FinderCommand::changeDate) {
            arguments->emplace_back(quorvel::changeDateAction);
            arguments->insert(arguments->end(), selectedPaths.begin(), selectedPaths.end());
        } else {
            arguments->emplace_back(quorvel::takeScreenshotAction);
        }
        const std::string name = "Quorvel::" + arguments->front();
        NautilusMenuItem* item = nautilus_menu_item_new(name.c_str(), entry.title.c_str(), nullptr, entry.iconName.c_str());
        g_signal_connect_data(item, "activate", G_CALLBACK(runCommand), arguments, freeCommandArguments, GConnectFlags(0));
        items = g_list_append(items, item);
    }
    return items;
}

// Files without a local path (in the trash, on a server without a FUSE mount) cannot be
// handed to the application and are left out.
GList* fileItems(NautilusMenuProvider*, GList* files) {
    std::vector<std::string> paths;
    for (GList* node = files; node != nullptr; node = node->next) {
        GFile* location = nautilus_file_info_get_location(NAUTILUS_FILE_INFO(node->data));
        if (location == nullptr) continue;
        if (char* path = g_file_get_path(location)) {
            paths.emplace_back(path);
            g_free(path);
        }
        g_object_unref(location);
    }
    return menuItems(quorvel::FinderMenuKind::items, paths);
}

GList* backgroundItems(NautilusMenuProvider*, NautilusFileInfo*) { return menuItems(quorvel::FinderMenuKind::container, {}); }

void initMenuProvider(gpointer interface, gpointer) {
    auto* menuProvider = static_cast<NautilusMenuProviderInterface*>(interface);
    menuProvider->get_file_items = fileItems;
    menuProvider->get_background_items = backgroundItems;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
    static const GTypeInfo typeInfo = {
        sizeof(QuorvelMenuProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(QuorvelMenuProvider), 0, nullptr, nullptr,
    };
    static const GInterfaceInfo menuProviderInfo = {initMenuProvider, nullptr, nullptr};
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "QuorvelMenuProvider", &typeInfo, GTypeFlags(0));
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProviderInfo);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count) {
    *types = &providerType;
    *count = 1;
}

}  // extern "C"
