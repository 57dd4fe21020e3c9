// SPDX-License-Identifier: MIT
// Drives a real window the way a person does, for tests that hold for every backend: key
// presses go to the focused control through the window system's own input path, clicks land
// on the control, and message boxes are found among the open windows, read and answered.
#pragma once

#include "toolkit.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zantel::testing {

// Handles pending window-system events, including those posted by earlier presses and clicks,
// then runs the application's OnIdle as the loop does before it waits.
void ProcessEvents();

// Presses and releases one key where the keyboard focus is: '\t' Tab, '\r' Enter, '\x1b'
// Esc, or a letter; with Alt held when Alt is true.
void PressKey(char Key, bool Alt = false);
// The same with Ctrl held (Ctrl+A: Key 'a').
void PressCtrlKey(char Key);

// Types text into the focused control, one key press per character; '\n' presses Enter.
void TypeText(std::string_view Text);

// A left mouse click at the centre of the control. As a window manager does, the click first
// makes the control's window the active one, also while a modal box keeps it from input.
void Click(TControl& Control);

// Clicks three times in quick succession on the first character of line Line (0-based) of Memo,
// scrolled into view first: what a person does to select a line.
void TripleClickLine(TMemo& Memo, std::size_t Line);

// The clipboard's text, line breaks as "\n", and whether the clipboard offers the text as
// plain text alone (no rich formats, HTML, Markdown or the like, built from it).
std::string ClipboardText();
bool ClipboardHoldsPlainTextOnly();

// Where the form's frame (title bar and border included) and the desktop's work area are, in
// screen pixels.
struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
TRect FrameBounds(const TForm& Form);
TRect WorkArea();

// The control of Form that has the keyboard focus, or nullptr.
TControl* FocusedControl(const TForm& Form);

// The window's own style: fixed size (cannot be resized by the user), title-bar buttons.
bool IsFixedSize(const TForm& Form);
bool HasMaximizeButton(const TForm& Form);
bool HasMinimizeButton(const TForm& Form);

struct TMessageBoxSeen {
    std::string Text;
    std::string Caption;
    unsigned Type = 0;        // MB_ICONERROR and the button set, as read back from the open box
    bool OwnerEnabled = true; // whether the box's owner form took input while it was open
};

// Runs Action. Every message box that opens while it runs is found, read, handed to OnBox
// while it is still open, and then dismissed by pressing its OK button. Returns the boxes seen,
// in the order they opened.
std::vector<TMessageBoxSeen>
AnswerMessageBoxes(const std::function<void()>& Action,
                   const std::function<void(const TMessageBoxSeen&)>& OnBox = {});

} // namespace zantel::testing
