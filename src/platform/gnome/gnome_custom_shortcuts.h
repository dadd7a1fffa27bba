#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using GSettingsBackend = struct _GSettingsBackend;

namespace quorvel {

// One of GNOME's custom keyboard shortcuts: a command run on a key combination.
struct CustomShortcut {
    std::string name;
    std::string command;
    // A GTK accelerator, "<Control><Shift><Super>4".
    std::string binding;

    bool operator==(const CustomShortcut&) const = default;
};

// The three capture shortcuts as GNOME custom shortcuts running `program` (one shell word).
std::vector<CustomShortcut> gnomeCaptureShortcuts(std::string_view program);

// The user's custom keyboard shortcuts in GNOME's settings (the media-keys plugin's
// `custom-keybindings` list, each entry a relocatable settings object under its own path). Entries are
// only ever added, behind the user's own.
class GnomeCustomShortcuts {
public:
    // The user's settings, through the desktop's settings backend.
    GnomeCustomShortcuts();
    // Settings kept in a key file, for tests.
    explicit GnomeCustomShortcuts(const std::string& keyFile);
    GnomeCustomShortcuts(const GnomeCustomShortcuts&) = delete;
    GnomeCustomShortcuts& operator=(const GnomeCustomShortcuts&) = delete;
    ~GnomeCustomShortcuts();

    // Whether GNOME's settings schemas are installed here.
    static bool available();

    // The user's custom shortcuts, in their order.
    std::vector<CustomShortcut> list() const;
    // Those of `wanted` that no entry holds yet with the same command and binding.
    std::vector<CustomShortcut> missing(const std::vector<CustomShortcut>& wanted) const;
    // Appends the missing ones to the user's list. A message for the user on failure, none on success.
    std::optional<std::string> add(const std::vector<CustomShortcut>& wanted);

private:
    GSettingsBackend* backend = nullptr;
};

}  // namespace quorvel
