// The window tests' program: one application object for all tests, as in the program itself.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zantel::TApplication App(argc, argv);
    std::string Reason;
    if (!App.Initialize(Reason)) {
        std::fprintf(stderr, "win32_window_tests: %s\n", Reason.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
