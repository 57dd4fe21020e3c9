// SPDX-License-Identifier: MIT
// What the tests of several subsystems share: the window's default list and its two results.
#pragma once

namespace zantel::test {

// The input box's text at start, eight lines.
inline constexpr const char* DefaultList = "# Isto \xC3\xA9 apenas um exemplo:\n"
                                           "192.168.0.0/16\n"
                                           "10.0.0.0 - 10.255.255.255\n"
                                           "127.0.0.1\n"
                                           "127.0.0.2\n"
                                           "127.0.0.3\n"
                                           "127.0.0.4\n"
                                           "127.0.0.5";

inline constexpr const char* DefaultOptimised = "10.0.0.0 - 10.255.255.255\n"
                                                "127.0.0.1 - 127.0.0.5\n"
                                                "192.168.0.0 - 192.168.255.255\n";

inline constexpr const char* DefaultInverted = "0.0.0.0 - 9.255.255.255\n"
                                               "11.0.0.0 - 127.0.0.0\n"
                                               "127.0.0.6 - 192.167.255.255\n"
                                               "192.169.0.0 - 255.255.255.255\n";

} // namespace zantel::test
