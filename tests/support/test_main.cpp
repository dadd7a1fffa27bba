/*
 * Runs all tests; the program exits as skipped when every test that ran was skipped.
 */
#include "test_program_status.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return quorvel::testing_support::testProgramStatus(RUN_ALL_TESTS());
}
