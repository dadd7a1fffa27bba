#pragma once

#include "dateshift/owner_lock.h"
#include "dateshift/posix_error.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// The folder for scratch files: TMPDIR when set, otherwise /tmp, without a trailing slash.
std::string temporaryFolder();

// A new random (version 4) UUID: 36 upper-case hexadecimal characters in five groups.
std::string newUuidText();

// Writes a new private file (mode 0600) in one step: the content goes to a randomly named
// sibling ("<path>.<UUID>.tmp") created exclusively, which is then renamed to `path` without
// replacing anything. Neither name follows a link someone may have planted, so the file cannot be
// redirected even in a shared temporary folder. Fails when `path` already exists. `onDisk`: the
// content and the new name are flushed to the disk before it returns, so that they survive a
// crash from then on. The sibling is held (OwnerLock) while it has its name.
std::optional<PosixError> writeNewFileAtomically(const std::string& path, std::string_view content, bool onDisk = false);

// Removes the siblings in `folder` that writeNewFileAtomically left when its process was killed.
void removeAbandonedStagingFiles(const std::string& folder);

// Flushes the folder holding `path`, so that a new name in it lasts through a crash.
std::optional<PosixError> syncFolderOf(const std::string& path);

// Makes the absolute `folder` and any missing one above it, private to the user (0700).
std::optional<PosixError> makePrivateFolders(const std::string& folder);

// The same, taking the place of the file at `path`: a reader finds the old content or the new, never a mix.
std::optional<PosixError> replaceFileAtomically(const std::string& path, std::string_view content, bool onDisk = false);

// A folder only we can enter (mode 0700, made by mkdtemp under `parent` with a random name that
// nobody can claim first), removed with everything in it when the object goes. It is held
// (OwnerLock) meanwhile, so that what a killed process left can be told from a live one's.
class PrivateFolder {
public:
    // `prefix` starts the folder's name; `error` is filled in when the folder cannot be made.
    static std::optional<PrivateFolder> make(const std::string& parent, const std::string& prefix, PosixError& error);
    PrivateFolder(PrivateFolder&& other) noexcept
        : folderPath(std::exchange(other.folderPath, {})), lock(std::move(other.lock)) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& path() const { return folderPath; }

private:
    PrivateFolder(std::string path, OwnerLock lock) : folderPath(std::move(path)), lock(std::move(lock)) {}
    std::string folderPath;
    OwnerLock lock;
};

// Removes the folders named `prefix`… under `parent` that PrivateFolder made for processes that
// have ended without removing them.
void removeAbandonedFolders(const std::string& parent, std::string_view prefix);

}  // namespace quorvel
