#pragma once

#include <gtest/gtest.h>

namespace quorvel::testing_support {

// ctest's SKIP_RETURN_CODE for test programs registered whole with add_test.
inline constexpr int skippedExitStatus = 77;

// The exit status of a test program from RUN_ALL_TESTS()'s: skipped when every test that ran was
// skipped, so that a program that did nothing shows as skipped instead of passed. A program in which
// some tests passed and others skipped passes: its skips are listed in its output, and a skip for a
// missing prerequisite fails on CI anyway (QUORVEL_SKIP_OR_FAIL_ON_CI).
inline int testProgramStatus(int allTestsStatus) {
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    const bool allSkipped = tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count();
    return allTestsStatus == 0 && allSkipped ? skippedExitStatus : allTestsStatus;
}

}  // namespace quorvel::testing_support
