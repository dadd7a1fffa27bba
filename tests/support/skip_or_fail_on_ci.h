#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace quorvel::testing_support {

// On the CI machine (CI=true) everything a test needs is installed and allowed.
inline bool onCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace quorvel::testing_support

// Skips the test, saying why, where a package, program, display, bus or right it needs is missing; on
// CI that is a failure, so that a lost install step turns the run red instead of passing as a skip.
#define QUORVEL_SKIP_OR_FAIL_ON_CI(why)                                   \
    do {                                                                  \
        if (::quorvel::testing_support::onCi()) FAIL() << (why);          \
        GTEST_SKIP() << (why);                                            \
    } while (false)
