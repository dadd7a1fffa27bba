#pragma once

#include "app/single_instance.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

// What a start in the application mode settles before the toolkit: its arguments are checked, and it
// hands them to the running Quorvel or becomes the one that runs. Nothing here opens a display
// connection, so a later start is over before one would be made.
struct ApplicationStart {
    // The arguments without the program path, and the folder they were given in.
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // Set when this start is done: 2 for an unknown option or bad capture arguments, 0 once handed over,
    // 1 when it could neither hand over nor become the running one.
    std::optional<int> exitStatus;
    // The claim of the running one; none where it runs on its own.
    std::unique_ptr<SingleInstance> instance;
};

// `arguments` include the program path; what went wrong goes to `errors`.
ApplicationStart startApplication(const std::vector<std::string>& arguments, std::ostream& errors);

}  // namespace quorvel
