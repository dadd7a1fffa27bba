/*
 * Reads the user's GNOME custom keyboard shortcuts through GSettings and appends new ones after
 * them. `list` reads the string list of entry paths under `listKey` and opens each path as a
 * relocatable `entrySchema` object to read its name, command and binding. `missing` compares
 * wanted shortcuts against that list by command and binding. `add` writes each missing shortcut to
 * an unused `customN` path, then rewrites the path list once and syncs. A null `backend` (the
 * default constructor) leaves the backend choice to GLib; the key-file constructor points every
 * call at a file instead.
 */
#include "platform/gnome/gnome_custom_shortcuts.h"

#include "platform/capture_shortcuts.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <memory>
#include <set>

namespace quorvel {
namespace {

constexpr char listSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
constexpr char entrySchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr char listKey[] = "custom-keybindings";
// Where GNOME Settings puts the entries it creates: customN under this folder.
constexpr char entryFolder[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// Deleter for `Settings`, so each GSettings object is released when its unique_ptr goes out of
// scope.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// Searches the default schema source and its parents (TRUE); a schema it returns carries a
// reference the caller must drop.
GSettingsSchema* lookUp(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    return source != nullptr ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
}

// None when the schema is not installed: GLib would abort the process on a missing one.
Settings open(GSettingsBackend* backend, const char* id, const char* path = nullptr) {
    GSettingsSchema* schema = lookUp(id);
    if (schema == nullptr) {
        return nullptr;
    }
    // The GSettings object keeps its own reference to the schema, so the lookup's reference is
    // dropped right after.
    Settings settings(g_settings_new_full(schema, backend, path));
    g_settings_schema_unref(schema);
    return settings;
}

// Copies the string array into owned strings and frees GLib's array, so callers never handle GLib
// memory.
std::vector<std::string> strings(GSettings* settings, const char* key) {
    gchar** values = g_settings_get_strv(settings, key);
    std::vector<std::string> list;
    for (gchar** value = values; *value != nullptr; ++value) {
        list.emplace_back(*value);
    }
    g_strfreev(values);
    return list;
}

std::string text(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    std::string copy = value;
    g_free(value);
    return copy;
}

// The name is ignored, so an entry the user renamed but left with the same command and binding
// still counts as present.
bool holds(const std::vector<CustomShortcut>& list, const CustomShortcut& shortcut) {
    return std::any_of(list.begin(), list.end(), [&](const CustomShortcut& entry) {
        return entry.command == shortcut.command && entry.binding == shortcut.binding;
    });
}

}  // namespace

// One entry per capture shortcut, named with a "Quorvel: " prefix, with its command for `program`
// and its key in GNOME's accelerator syntax.
std::vector<CustomShortcut> gnomeCaptureShortcuts(std::string_view program) {
    std::vector<CustomShortcut> shortcuts;
    for (const CaptureShortcut& shortcut : captureShortcuts) {
        shortcuts.push_back({"Quorvel: " + std::string(shortcut.description), captureCommand(program, shortcut),
                             keyText(shortcut, KeySyntax::gnome)});
    }
    return shortcuts;
}

GnomeCustomShortcuts::GnomeCustomShortcuts() = default;

// The key file is read and written from its root "/", so entry paths in it look the same as in the
// user's settings.
GnomeCustomShortcuts::GnomeCustomShortcuts(const std::string& keyFile)
    : backend(g_keyfile_settings_backend_new(keyFile.c_str(), "/", nullptr)) {}

GnomeCustomShortcuts::~GnomeCustomShortcuts() {
    if (backend != nullptr) {
        g_object_unref(backend);
    }
}

// Both schemas are needed: the list schema names the entries and the entry schema reads each one.
bool GnomeCustomShortcuts::available() {
    for (const char* id : {listSchema, entrySchema}) {
        GSettingsSchema* schema = lookUp(id);
        if (schema == nullptr) {
            return false;
        }
        g_settings_schema_unref(schema);
    }
    return true;
}

std::vector<CustomShortcut> GnomeCustomShortcuts::list() const {
    const Settings keys = open(backend, listSchema);
    if (!keys) {
        return {};
    }
    std::vector<CustomShortcut> shortcuts;
    for (const std::string& path : strings(keys.get(), listKey)) {
        // An entry that cannot be opened is left out, so the result can be shorter than the path
        // list.
        if (const Settings entry = open(backend, entrySchema, path.c_str())) {
            shortcuts.push_back({text(entry.get(), "name"), text(entry.get(), "command"), text(entry.get(), "binding")});
        }
    }
    return shortcuts;
}

std::vector<CustomShortcut> GnomeCustomShortcuts::missing(const std::vector<CustomShortcut>& wanted) const {
    const std::vector<CustomShortcut> existing = list();
    std::vector<CustomShortcut> absent;
    // Keeps the order of `wanted`; a duplicate in `wanted` that is absent is returned twice.
    std::copy_if(wanted.begin(), wanted.end(), std::back_inserter(absent),
                 [&](const CustomShortcut& shortcut) { return !holds(existing, shortcut); });
    return absent;
}

std::optional<std::string> GnomeCustomShortcuts::add(const std::vector<CustomShortcut>& wanted) {
    const Settings keys = open(backend, listSchema);
    if (!keys || !available()) {
        return "GNOME's keyboard shortcut settings are not installed on this computer.";
    }
    std::vector<std::string> paths = strings(keys.get(), listKey);
    // Holds only the user's paths; `next` only grows, so paths made in this call never repeat each
    // other, e.g. with custom0 and custom1 taken, the first two new entries get custom2 and
    // custom3.
    const std::set<std::string> used(paths.begin(), paths.end());
    int next = 0;
    for (const CustomShortcut& shortcut : missing(wanted)) {
        std::string path;
        do {
            path = entryFolder + ("custom" + std::to_string(next++)) + "/";
        } while (used.contains(path));
        const Settings entry = open(backend, entrySchema, path.c_str());
        // Each entry is complete before the list names it, so GNOME never sees half of one.
        if (!g_settings_set_string(entry.get(), "name", shortcut.name.c_str()) ||
            !g_settings_set_string(entry.get(), "command", shortcut.command.c_str()) ||
            !g_settings_set_string(entry.get(), "binding", shortcut.binding.c_str())) {
            // Entries written earlier in this call stay in the backend but are not named, because
            // the list is written only after the loop.
            return "GNOME's settings did not accept the shortcut “" + shortcut.name + "”.";
        }
        paths.push_back(path);
    }
    // A null-terminated array for `g_settings_set_strv`; the pointers refer into `paths`, which is
    // not changed while they are in use.
    std::vector<const char*> values;
    for (const std::string& path : paths) {
        values.push_back(path.c_str());
    }
    values.push_back(nullptr);
    if (!g_settings_set_strv(keys.get(), listKey, values.data())) {
        return "GNOME's settings did not accept the list of custom shortcuts.";
    }
    // Flushes pending writes, so the change is stored before the call returns and not just queued.
    g_settings_sync();
    return std::nullopt;
}

}  // namespace quorvel
