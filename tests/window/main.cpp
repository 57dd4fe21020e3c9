// The window tests' start: one application object for the whole run, as the program has.
#include "toolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    zantel::TApplication App(argc, argv);
    std::string Reason;
    if (!App.Initialize(Reason)) {
        std::fprintf(stderr, "window tests: %s\n", Reason.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
