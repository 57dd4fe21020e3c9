// SPDX-License-Identifier: MIT
// The window tests' start: one application object for the whole run, as the program has.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    zantel::TApplication App(argc, argv);
    if (!App.Initialize()) {
        std::fprintf(stderr, "window tests: no window system to run on\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
