// SPDX-License-Identifier: MIT
// The browser backend's objects behind the neutral toolkit classes: each is an element of the
// page, known to the page's side of the layer (toolkit.js) by a number. Only this backend
// includes this.
#pragma once

#include "toolkit.h"

#include <string>

namespace zantel {

namespace detail {

// The text that the page's side put into the heap (Zantel.ToHeap), taken over and freed.
std::string TakeHeapText(char* Text, unsigned Length);

} // namespace detail

struct TControl::TImpl {
    explicit TImpl(int ElementId) : Element(ElementId) {}
    virtual ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    int Element; // the control's element
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int TabOrder = -1;
};

struct TForm::TImpl {
    int Frame = 0;  // the frame: title bar and client area
    int Client = 0; // the client area, the controls' parent
    int ClientWidth = 0;
    int ClientHeight = 0;
    int Left = 0;
    int Top = 0;
    std::string Caption;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;
    bool Shown = false;
};

struct TApplication::TImpl {
    std::string Title;
};

} // namespace zantel
