// SPDX-License-Identifier: MIT
#include "Unit1.h"

namespace zantel {

TForm1* Form1 = nullptr;

const char* const DefaultInputText = "# Isto é apenas um exemplo:\n"
                                     "192.168.0.0/16\n"
                                     "10.0.0.0 - 10.255.255.255\n"
                                     "127.0.0.1\n"
                                     "127.0.0.2\n"
                                     "127.0.0.3\n"
                                     "127.0.0.4\n"
                                     "127.0.0.5";

TForm1::TForm1() : Memo1(*this), Button2(*this), Memo2(*this), Button1(*this) {
    SetCaption("zantel");
    SetLeftTop(63, 96);
    SetClientSize(532, 442);
    SetBorderStyle(TBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetPosition(TPosition::poDesktopCenter);
    SetColor(TColor::clBtnFace);
    SetFont("MS Sans Serif", 11);

    Memo1.SetBounds(4, 4, 441, 213);
    Memo1.SetScrollBars(TScrollStyle::ssVertical);
    Memo1.SetWordWrap(true);
    Memo1.SetText(DefaultInputText);
    Memo1.SetTabOrder(0);

    Button2.SetBounds(452, 4, 75, 25);
    Button2.SetCaption("&Optimizar");
    Button2.SetTabOrder(1);
    Button2.OnClick = [this] { Button2Click(); };

    Memo2.SetBounds(4, 224, 441, 213);
    Memo2.SetScrollBars(TScrollStyle::ssVertical);
    Memo2.SetWordWrap(true);
    Memo2.SetTabOrder(2);

    Button1.SetBounds(452, 36, 75, 25);
    Button1.SetCaption("&Inverter");
    Button1.SetTabOrder(3);
    Button1.OnClick = [this] { Button1Click(); };
}

TForm1::~TForm1() = default;

void TForm1::Button2Click() {
    RunOptimize(*this);
}

void TForm1::Button1Click() {
    RunInvert(*this);
}

void TForm1::ReadInput(const std::function<void(std::string_view Lines)>& Read) {
    // Lines as typed, not as wrapped on screen, straight from the box a piece at a time, with no
    // copy of its whole text. The error boxes are modal, so nothing can edit the box while its
    // text is being read.
    Memo1.SetWordWrap(false);
    Memo1.ReadText(Read);
}

void TForm1::EndInput() noexcept {
    Memo1.SetWordWrap(true);
}

void TForm1::ShowError(const std::string& Text) {
    MessageBoxA(this, Text.c_str(), ErrorBoxCaption, MB_ICONERROR);
}

void TForm1::ClearOutput() {
    Memo2.Clear();
}

void TForm1::AppendOutputRanges(const TRangeList& List) {
    std::size_t Next = 0;
    Memo2.AppendLines(List.size(), [&](char* Out, std::size_t Room) {
        return WriteRangeLines(List, Next, Out, Room);
    });
}

} // namespace zantel
