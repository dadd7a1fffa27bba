#pragma once

#include <string>
#include <vector>

namespace quorvel {

// The application mode once this start became the running instance (or runs alone), inside the
// toolkit's application: serves later starts' handovers on `listener` unless it is -1, and returns when
// it quits. `arguments` exclude the program path.
int runApplication(const std::vector<std::string>& arguments, const std::string& workingDirectory, int listener);

}  // namespace quorvel
