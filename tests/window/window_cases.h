// SPDX-License-Identifier: MIT
// The window's behaviour as tables of cases, one set for every backend: the window tests of Qt
// and Windows (tests/window) run them through the toolkit's test driver, and the page's tests
// (tests/web) read them as JSON (window_cases_json.cpp) and run them in Chromium.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zantel::test {

inline constexpr const char* WindowCaption = "zantel";
inline constexpr int WindowClientWidth = 532;
inline constexpr int WindowClientHeight = 442;

// Where each control sits in the client area, its tab order and, for a button, its caption.
struct TControlPlace {
    const char* Control;
    int Left, Top, Width, Height, TabOrder;
    const char* Caption; // nullptr for a box
};
inline constexpr TControlPlace ControlPlaces[] = {
    {"Memo1", 4, 4, 441, 213, 0, nullptr},
    {"Button2", 452, 4, 75, 25, 1, "&Optimizar"},
    {"Memo2", 4, 224, 441, 213, 2, nullptr},
    {"Button1", 452, 36, 75, 25, 3, "&Inverter"},
};

// Where Tab takes the focus from the input box, one press after another.
inline constexpr const char* TabWalk[] = {"Button2", "Memo2", "Button1", "Memo1"};

// The ways a person runs each command: Alt with its access key, or a click on its button.
struct TTrigger {
    const char* Name;
    bool Invert;
    char AccessKey;     // 0 for a click
    const char* Button; // the button clicked, or nullptr
};
inline constexpr TTrigger Triggers[] = {
    {"Alt+O", false, 'o', nullptr},
    {"click Optimizar", false, 0, "Button2"},
    {"Alt+I", true, 'i', nullptr},
    {"click Inverter", true, 0, "Button1"},
};

// Inputs with nothing to read: either command clears the output box, with one error box for
// each bad line.
struct TNothingToRead {
    const char* Name;
    const char* Input;
    std::size_t BoxCount;
};
inline constexpr TNothingToRead NothingToRead[] = {
    {"empty", "", 0},
    {"blank and comment lines", "\n   \n# only a comment\n\t# another\n\n", 0},
    {"every line bad", "a.b.c.d\n1.2.3\n", 2},
};

// Bad lines among good ones, run by Alt+O: one box per bad line, in order; the result once the
// last is answered.
struct TBadLines {
    const char* Input;
    std::vector<std::string> Boxes;
    const char* Result;
};
inline const TBadLines BadLines = {
    "10.0.0.1\nnot an address\n10.0.0.2\n300.1.1.1\n10.0.0.3",
    {"Erro na linha 2", "Erro na linha 4"},
    "10.0.0.1 - 10.0.0.3\n",
};

// One input and what each command shows for it.
struct TResults {
    const char* Input;
    const char* Optimised;
    const char* Inverted;
};
inline constexpr TResults WholeSpace = {"0.0.0.0/0", "0.0.0.0 - 255.255.255.255\n", ""};

// Text typed into the emptied input box, key by key, and the lines it makes.
struct TTyped {
    const char* Text;
    std::vector<std::string> Lines;
    const char* Optimised;
};
inline const TTyped Typed = {
    "# r\xC3\xA9sum\xC3\xA9\n192.168.1.0/24\n10.0.0.0 - 10.0.0.9",
    {"# r\xC3\xA9sum\xC3\xA9", "192.168.1.0/24", "10.0.0.0 - 10.0.0.9"},
    "10.0.0.0 - 10.0.0.9\n192.168.1.0 - 192.168.1.255\n",
};

// The line rule of the text boxes: a line break after the last line makes no empty line, and
// text comes back exactly as set.
struct TLineRule {
    const char* Text;
    std::vector<std::string> Lines;
};
inline const std::vector<TLineRule> LineRules = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\n\n", {"a", ""}},
    {"\n", {""}},
    {"a\nb", {"a", "b"}},
    {"1.2.3.4\xC2\xA0\n\xC3\xA9", {"1.2.3.4\xC2\xA0", "\xC3\xA9"}}, // no-break space kept
};

} // namespace zantel::test
