// The Nautilus module loaded as Nautilus loads it and driven through its menu provider, with
// stand-in file-info objects and quorvel-finder replaced by a recording script.
#include "finder_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>
#include <glib-object.h>
#include <gmodule.h>

extern "C" {
#include <nautilus-extension.h>
}

#include <gtest/gtest.h>

#include "dateshift/scratch_folder.h"
#include "finder_extension/selection_file.h"

namespace quorvel {
namespace {

using ModuleInitialize = void (*)(GTypeModule*);
using ModuleListTypes = void (*)(const GType**, int*);

// Must be set before g_type_module_use, because the type module's load callback calls it.
ModuleInitialize moduleInitialize = nullptr;

// Nautilus's own GTypeModule calls the module's initialize when it is first used.
GType testTypeModuleType() {
    // The type is registered once per process through this function-local static; its class
    // initializer fills in load and unload.
    static const GType type = [] {
        const GTypeInfo info = {
            sizeof(GTypeModuleClass), nullptr, nullptr,
            [](gpointer typeClass, gpointer) {
                auto* moduleClass = static_cast<GTypeModuleClass*>(typeClass);
                // load hands this type module to the extension's initialize, which can then
                // register its dynamic types on it.
                moduleClass->load = [](GTypeModule* module) -> gboolean {
                    moduleInitialize(module);
                    return TRUE;
                };
                // unload does nothing, so types registered by the module stay valid for the rest
                // of the process.
                moduleClass->unload = [](GTypeModule*) {};
            },
            nullptr, nullptr, sizeof(GTypeModule), 0, nullptr, nullptr,
        };
        return g_type_register_static(G_TYPE_TYPE_MODULE, "QuorvelTestTypeModule", &info, GTypeFlags(0));
    }();
    return type;
}

// A file-info object that knows only its location: a path, or a URI for a file that is not local.
GType standInFileInfoType() {
    static const GType type = [] {
        const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(GObject), 0, nullptr, nullptr};
        const GType registered = g_type_register_static(G_TYPE_OBJECT, "QuorvelStandInFileInfo", &info, GTypeFlags(0));
        const GInterfaceInfo fileInfo = {
            [](gpointer interface, gpointer) {
                static_cast<NautilusFileInfoInterface*>(interface)->get_location = [](NautilusFileInfo* file) -> GFile* {
                    const auto* location = static_cast<const char*>(g_object_get_data(G_OBJECT(file), "location"));
                    return location[0] == '/' ? g_file_new_for_path(location) : g_file_new_for_uri(location);
                };
            },
            nullptr, nullptr};
        g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return registered;
    }();
    return type;
}

// The three properties read back from a menu item; defaulted equality lets whole menus be compared
// with one EXPECT_EQ.
struct MenuEntry {
    std::string name;
    std::string label;
    std::string icon;
    bool operator==(const MenuEntry&) const = default;
};

class NautilusModule : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Written under a private name and renamed: test processes may run side by side.
        const std::string standIn = QUORVEL_NAUTILUS_STAND_IN;
        // The PID makes the temporary name unique per process, and renaming within one folder
        // replaces the target in a single step, so a parallel run never sees a half-written
        // script.
        const std::string temporary = standIn + "." + std::to_string(getpid());
        finder_test::writeFile(temporary, finder_test::recordingScript, true);
        std::filesystem::rename(temporary, standIn);

        // G_MODULE_BIND_LOCAL keeps the module's symbols out of the global namespace.
        GModule* module = g_module_open(QUORVEL_NAUTILUS_TEST_MODULE, G_MODULE_BIND_LOCAL);
        ASSERT_NE(module, nullptr) << g_module_error();
        gpointer initialize = nullptr;
        gpointer listTypes = nullptr;
        ASSERT_TRUE(g_module_symbol(module, "nautilus_module_initialize", &initialize));
        ASSERT_TRUE(g_module_symbol(module, "nautilus_module_list_types", &listTypes));
        // Assigned before g_type_module_use below, which calls load and so calls this function.
        moduleInitialize = reinterpret_cast<ModuleInitialize>(initialize);
        auto* typeModule = G_TYPE_MODULE(g_object_new(testTypeModuleType(), nullptr));
        ASSERT_TRUE(g_type_module_use(typeModule));
        const GType* types = nullptr;
        int count = 0;
        reinterpret_cast<ModuleListTypes>(listTypes)(&types, &count);
        // The module must list exactly one type, and it must implement the menu provider
        // interface.
        ASSERT_EQ(count, 1);
        ASSERT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER));
        // Static and never released, so the provider lives for the whole suite.
        provider = NAUTILUS_MENU_PROVIDER(g_object_new(types[0], nullptr));
    }

    // A failed ASSERT in SetUpTestSuite only leaves that function, so each test checks the
    // provider here and fails cleanly instead of using a null pointer.
    void SetUp() override { ASSERT_NE(provider, nullptr); }

    static GList* fileItems(const std::vector<std::string>& locations) {
        GList* files = nullptr;
        for (const auto& location : locations) {
            GObject* file = G_OBJECT(g_object_new(standInFileInfoType(), nullptr));
            g_object_set_data_full(file, "location", g_strdup(location.c_str()), g_free);
            files = g_list_append(files, file);
        }
        GList* items = nautilus_menu_provider_get_file_items(provider, files);
        g_list_free_full(files, g_object_unref);
        return items;
    }

    static std::vector<MenuEntry> entries(GList* items) {
        std::vector<MenuEntry> result;
        for (GList* node = items; node != nullptr; node = node->next) {
            char* name = nullptr;
            char* label = nullptr;
            char* icon = nullptr;
            // g_object_get hands out newly allocated strings, freed below; an item without an icon
            // reports null, stored as "".
            g_object_get(node->data, "name", &name, "label", &label, "icon", &icon, nullptr);
            result.push_back({name, label, icon != nullptr ? icon : ""});
            g_free(name);
            g_free(label);
            g_free(icon);
        }
        return result;
    }

    // Activates the item and returns the arguments the command was started with. The script
    // writes into a FIFO, so reading waits exactly until it has run.
    std::vector<std::string> activate(GList* items, std::size_t index) const {
        // The FIFO sits in this test's scratch folder; mkfifo fails if one already exists there,
        // so each call needs its own fixture.
        const std::string fifo = scratch / "record";
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The recording script writes to whatever file this variable names.
        setenv("QUORVEL_TEST_RECORD", fifo.c_str(), 1);
        // O_NONBLOCK lets the open return before any writer exists; poll then waits for the
        // script's data, and a read of 0 after the script closes its end stops the loop.
        const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(g_list_nth_data(items, static_cast<guint>(index))));
        std::string recorded;
        while (true) {
            pollfd waiting{fd, POLLIN, 0};
            // Only a guard against hanging when the command never starts.
            if (poll(&waiting, 1, 60000) <= 0) {
                ADD_FAILURE() << "the command was not started";
                break;
            }
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) recorded.append(buffer, static_cast<std::size_t>(n));
            // EAGAIN and EINTR try again; 0 means the writer is gone, and any other error stops
            // reading with what has arrived so far.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        }
        close(fd);
        return finder_test::splitAtNul(recorded);
    }

    // Set once by SetUpTestSuite and read by every test in the suite.
    static inline NautilusMenuProvider* provider = nullptr;
    // A member, so each test gets its own scratch folder object.
    ScratchFolder scratch;
};

// The item name is prefixed with "Quorvel::"; change date comes first and take screenshot second
// when both are offered.
const MenuEntry changeDateEntry{"Quorvel::change-date", "Change Date…", "x-office-calendar"};
const MenuEntry takeScreenshotEntry{"Quorvel::take-screenshot", "Take Screenshot", "camera-photo"};

TEST_F(NautilusModule, SelectedFilesOfferBothCommands) {
    GList* items = fileItems({"/home/ann/a.jpg", "/home/ann/b.jpg", "/home/ann/c.jpg"});
    EXPECT_EQ(entries(items), (std::vector<MenuEntry>{changeDateEntry, takeScreenshotEntry}));
    nautilus_menu_item_list_free(items);
}

TEST_F(NautilusModule, FolderBackgroundOffersOnlyTakeScreenshot) {
    GObject* folder = G_OBJECT(g_object_new(standInFileInfoType(), nullptr));
    g_object_set_data_full(folder, "location", g_strdup("/home/ann"), g_free);
    // A right click on the folder background asks for background items, which must offer only the
    // screenshot.
    GList* items = nautilus_menu_provider_get_background_items(provider, NAUTILUS_FILE_INFO(folder));
    EXPECT_EQ(entries(items), std::vector<MenuEntry>{takeScreenshotEntry});
    // Screenshot takes no paths, so the recorded command line is just the action.
    EXPECT_EQ(activate(items, 0), std::vector<std::string>{"take-screenshot"});
    nautilus_menu_item_list_free(items);
    g_object_unref(folder);
}

TEST_F(NautilusModule, ChangeDateStartsTheCommandWithTheExactPathsInOrder) {
    // Spaces, query delimiters, non-ASCII letters and a newline must reach the command as separate
    // arguments, unchanged.
    const std::vector<std::string> paths = {"/home/ann/z last.jpg", "/home/ann/a&b=c #1 100%+.png", "/home/ann/Zoë\nnew line", "/home/ann/Photos"};
    std::vector<std::string> locations = paths;
    // A non-local URI goes in second place but is missing from the expected arguments, so it must
    // be left out while the local paths keep their order.
    locations.insert(locations.begin() + 1, "sftp://server/not/local.jpg");
    GList* items = fileItems(locations);
    std::vector<std::string> expected = {"change-date"};
    expected.insert(expected.end(), paths.begin(), paths.end());
    EXPECT_EQ(activate(items, 0), expected);
    nautilus_menu_item_list_free(items);
}

TEST_F(NautilusModule, ALargeSelectionReachesTheCommandInASelectionFile) {
    // Made 0700 and owned by the tester, so it passes the runtime-folder checks and is used for
    // the selection file.
    const std::string runtime = scratch / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime);
    // Some two megabytes of paths: more than the kernel takes on one command line.
    std::vector<std::string> paths;
    // Each path is 56 + 40 characters plus up to five digits, about 100 bytes, so 20000 of them
    // come to about 2,000,000 bytes.
    for (int i = 0; i < 20000; ++i) paths.push_back("/home/ann/Pictures/a rather long folder name for photos/" + std::string(40, 'x') + std::to_string(i));
    GList* items = fileItems(paths);
    const std::vector<std::string> arguments = activate(items, 0);
    nautilus_menu_item_list_free(items);
    // Instead of the paths, the command gets the action and one argument naming the selection
    // file.
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "change-date-selection");
    // Reading that file back from the runtime folder must give every path, in order.
    EXPECT_EQ(takeSelectionFile(runtime, arguments[1]), paths);
}

TEST_F(NautilusModule, TakeScreenshotStartsTheCommandWithoutPaths) {
    GList* items = fileItems({"/home/ann/a.jpg"});
    // For a file selection, index 1 is the second item, take screenshot, which must ignore the
    // selected file.
    EXPECT_EQ(activate(items, 1), std::vector<std::string>{"take-screenshot"});
    nautilus_menu_item_list_free(items);
}

TEST(NautilusModuleShipped, ExportsTheEntryPointsNautilusLooksFor) {
    // This opens the shipped build, not the test build, and only checks that the entry points are
    // present; G_MODULE_BIND_LAZY defers resolving the module's own imports.
    GModule* module = g_module_open(QUORVEL_NAUTILUS_MODULE, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
    ASSERT_NE(module, nullptr) << g_module_error();
    gpointer symbol = nullptr;
    for (const char* name : {"nautilus_module_initialize", "nautilus_module_shutdown", "nautilus_module_list_types"}) {
        EXPECT_TRUE(g_module_symbol(module, name, &symbol)) << name;
    }
    g_module_close(module);
}

}  // namespace
}  // namespace quorvel
