// SPDX-License-Identifier: MIT
// The window tests' program: one application object for all tests, as in the program itself.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zantel::TApplication App(argc, argv);
    if (!App.Initialize()) {
        std::fprintf(stderr, "win32_window_tests: no window system to run on\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
