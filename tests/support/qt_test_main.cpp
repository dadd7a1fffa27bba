/*
 * Sets Qt's offscreen platform before QApplication is built, unless QT_QPA_PLATFORM names one,
 * then returns Google Test's result through testProgramStatus.
 */
#include "test_program_status.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests never need a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return quorvel::testing_support::testProgramStatus(RUN_ALL_TESTS());
}
