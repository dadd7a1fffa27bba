#pragma once

#include "posix_error.h"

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
// sibling created exclusively, which is then renamed to `path` without replacing anything.
// Neither name follows a link someone may have planted, so the file cannot be redirected even
// in a shared temporary folder. Fails when `path` already exists. `onDisk`: the content and the
// new name are flushed to the disk before it returns, so that they survive a crash from then on.
std::optional<PosixError> writeNewFileAtomically(const std::string& path, std::string_view content, bool onDisk = false);

// The same, taking the place of the file at `path`: a reader finds the old content or the new, never a mix.
std::optional<PosixError> replaceFileAtomically(const std::string& path, std::string_view content, bool onDisk = false);

// A folder only we can enter (mode 0700, made by mkdtemp under `parent` with a random name that
// nobody can claim first), removed with everything in it when the object goes.
class PrivateFolder {
public:
    // `prefix` starts the folder's name; `error` is filled in when the folder cannot be made.
    static std::optional<PrivateFolder> make(const std::string& parent, const std::string& prefix, PosixError& error);
    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& path() const { return path_; }

private:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace quorvel
