// The GNOME Files (Nautilus 43) module: offers the extension's menu items and, when one is
// chosen, runs quorvel-finder with the command and the paths captured when the menu was built.
#include "finder_extension/quorvel_finder_sync.h"
#include "finder_extension/quorvel_url.h"

#include <gio/gio.h>
#include <glib-object.h>
#include <gmodule.h>

// The module entry points are declared without C linkage in this header.
extern "C" {
#include <nautilus-extension.h>
}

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

void runCommand(NautilusMenuItem*, gpointer data) {
    CommandArguments arguments = *static_cast<const CommandArguments*>(data);
    std::string program = QUORVEL_FINDER_COMMAND;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // No shell, so every path stays one argument. GLib reaps the command through an intermediate
    // child, so Nautilus neither waits for it nor keeps a zombie; a command that cannot start goes
    // unnoticed, like a URL that no application takes.
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) g_clear_error(&error);
}

void freeCommandArguments(gpointer data, GClosure*) { delete static_cast<CommandArguments*>(data); }

GList* menuItems(quorvel::FinderMenuKind kind, const std::vector<std::string>& selectedPaths) {
    const std::optional<quorvel::FinderMenu> menu = quorvel::QuorvelFinderSync::menu(static_cast<int>(kind));
    GList* items = nullptr;
    for (const quorvel::FinderMenuItem& entry : menu->items) {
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
