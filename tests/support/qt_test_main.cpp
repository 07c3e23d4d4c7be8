// Test main for tests that need real widgets: offscreen platform and the program's own
// guarded application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/guarded_application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    lw::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
