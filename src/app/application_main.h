#pragma once

#include <string>
#include <vector>

namespace quorvel {

// The application mode: hands the command line to an already running Quorvel and returns 0, or becomes
// the running one and returns when it quits. `arguments` include the program path.
int runApplication(const std::vector<std::string>& arguments);

}  // namespace quorvel
