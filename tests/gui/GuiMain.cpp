#include "widgets/TApplication.h"

#include <gtest/gtest.h>

// The window tests need the one application object before any test runs.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.Title = "Quilto v2.0";
    return RUN_ALL_TESTS();
}
