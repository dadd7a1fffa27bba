/*
 * Shared helpers for the finder-extension tests: reading and writing whole files, checking the
 * owner execute bit, a shell script that records its arguments, splitting that record back into
 * arguments, and starting a program directly in a chosen folder with a chosen environment. The
 * recording script and splitAtNul work as a pair. The script ends each argument with a NUL byte,
 * so splitting at NUL gives back exactly the arguments, even ones holding spaces, newlines or
 * nothing at all.
 */
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel::finder_test {

// Returns nullopt only when the file cannot be opened; an existing empty file gives an empty
// string.
inline std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::string& path, const std::string& content, bool executable = false) {
    // Missing parent folders are made first, so callers can write straight into a fresh scratch
    // tree.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the mode is changed below.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

inline bool isExecutable(const std::string& path) {
    struct stat info {};
    // Only the owner's execute bit counts; a path that cannot be stat'ed is reported as not
    // executable.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// A stand-in program that appends its arguments, each ended by a NUL byte, to the file named by
// $QUORVEL_TEST_RECORD.
inline constexpr const char* recordingScript = "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$QUORVEL_TEST_RECORD\"\n";

inline std::vector<std::string> splitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Text after the last NUL is dropped, which is harmless here because the script ends every
    // argument with one; for example "x\0\0y\0" gives "x", "", "y".
    for (auto end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Runs a program without a shell, in `folder`, with exactly `environment`; returns its exit
// status, or -1 when it could not run or did not exit normally.
inline int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& folder) {
    // posix_spawn wants non-const char* arrays, so the strings are copied and pointers taken into
    // the copies, which live until after the spawn call.
    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> environmentCopies = environment;
    std::vector<char*> argv;
    for (auto& argument : argumentCopies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environmentCopies) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in `folder`; this chdir action is a non-portable extension of posix_spawn.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    // posix_spawn does no PATH search, so arguments[0] must be a path to the program, and
    // `arguments` must not be empty.
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    // A signal-killed child or a failed wait is reported as -1, like a failed start.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace quorvel::finder_test
