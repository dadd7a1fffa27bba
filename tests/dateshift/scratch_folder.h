#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

// A private folder for one test's files, removed with everything in it when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
        folderPath = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folderPath, ignored);
    }

    const std::string& path() const { return folderPath; }
    std::string operator/(const std::string& name) const { return folderPath + "/" + name; }

private:
    std::string folderPath;
};

// Sets an environment variable for one scope and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : variable(std::move(name)) {
        if (const char* old = std::getenv(variable.c_str())) oldValue = old;
        ::setenv(variable.c_str(), value.c_str(), 1);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        if (oldValue) {
            ::setenv(variable.c_str(), oldValue->c_str(), 1);
        } else {
            ::unsetenv(variable.c_str());
        }
    }

private:
    std::string variable;
    std::optional<std::string> oldValue;
};

}  // namespace quorvel
