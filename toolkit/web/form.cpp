// SPDX-License-Identifier: MIT
// TForm in the page: a frame drawn as a window's (a title bar over the client area), which the
// page holds in the middle of the browser's view for poDesktopCenter. The browser's own window
// has the title-bar buttons: the page draws none.
#include "web_impl.h"

#include <emscripten.h>

#include <algorithm>

namespace zantel {

namespace {

// clang-format off
// A frame, hidden until Show; the client area's id at ClientOut.
EM_JS(int, NewFrame, (int* ClientOut), {
    const Frame = document.createElement("div");
    Frame.className = "zantel-frame";
    Frame.hidden = true;
    const Title = document.createElement("div");
    Title.className = "zantel-title";
    const Icon = document.getElementById("zantel-icon");
    if (Icon) Title.append(Icon.content.cloneNode(true));
    Title.append(document.createElement("span"));
    const Client = document.createElement("div");
    Client.className = "zantel-client";
    Client.setAttribute("role", "application");
    // The page is the form's window: its keys are the form's wherever the focus is in it.
    document.addEventListener("keydown", Event => {
        if (!Frame.hidden) Zantel.FormKeys(Client, Event);
    });
    Frame.append(Title, Client);
    document.body.append(Frame);
    HEAP32[ClientOut >> 2] = Zantel.Add(Client);
    return Zantel.Add(Frame);
});

EM_JS(void, SetFrameCaption, (int Frame, const char* Caption), {
    const Text = UTF8ToString(Caption);
    const Element = Zantel.Elements[Frame];
    Element.querySelector(".zantel-title span").textContent = Text;
    Element.setAttribute("aria-label", Text);
});

EM_JS(void, SetClientArea, (int Client, int Width, int Height), {
    const Style = Zantel.Elements[Client].style;
    Style.width = Width + "px";
    Style.height = Height + "px";
});

EM_JS(void, SetFramePlace, (int Frame, int Centred, int Left, int Top), {
    const Element = Zantel.Elements[Frame];
    Element.classList.toggle("centred", Centred !== 0);
    Element.classList.toggle("designed", Centred === 0);
    Element.style.left = Centred ? "" : Left + "px";
    Element.style.top = Centred ? "" : Top + "px";
});

EM_JS(void, SetFrameColour, (int Frame, int Window), {
    Zantel.Elements[Frame].style.background = Window ? "Window" : "ButtonFace";
});

EM_JS(void, SetFrameFont, (int Frame, const char* Name, int Height), {
    // The face asked for where the system has it, else the nearest: Windows' own successor
    // to it, then the sans-serif faces of other systems.
    const Style = Zantel.Elements[Frame].style;
    Style.fontFamily = JSON.stringify(UTF8ToString(Name)) +
        ", \"Microsoft Sans Serif\", Tahoma, \"Liberation Sans\", Arial, \"DejaVu Sans\", sans-serif";
    Style.fontSize = Height + "px";
});

EM_JS(void, ShowFrame, (int Frame, int Shown), {
    Zantel.Elements[Frame].hidden = !Shown;
});

EM_JS(int, AnyBoxOpen, (), {
    return Zantel.Modal;
});

EM_JS(void, DropFrame, (int Frame, int Client), {
    Zantel.Drop(Client);
    Zantel.Drop(Frame);
});
// clang-format on

} // namespace

TForm::TForm() : FImpl(std::make_unique<TImpl>()) {
    FImpl->Frame = NewFrame(&FImpl->Client);
}

TForm::~TForm() {
    DropFrame(FImpl->Frame, FImpl->Client);
}

void TForm::SetCaption(std::string_view Caption) {
    FImpl->Caption = Caption;
    SetFrameCaption(FImpl->Frame, FImpl->Caption.c_str());
}

std::string TForm::Caption() const {
    return FImpl->Caption;
}

void TForm::SetLeftTop(int Left, int Top) {
    FImpl->Left = Left;
    FImpl->Top = Top;
    SetFramePlace(FImpl->Frame, FImpl->Position == TPosition::poDesktopCenter, Left, Top);
}

void TForm::SetClientSize(int Width, int Height) {
    FImpl->ClientWidth = Width;
    FImpl->ClientHeight = Height;
    SetClientArea(FImpl->Client, Width, Height);
}

int TForm::ClientWidth() const {
    return FImpl->ClientWidth;
}
int TForm::ClientHeight() const {
    return FImpl->ClientHeight;
}

// A page's frame has no border to drag: every form keeps its size whatever its style.
void TForm::SetBorderStyle(TBorderStyle BorderStyle) {
    FImpl->BorderStyle = BorderStyle;
}

TBorderStyle TForm::BorderStyle() const {
    return FImpl->BorderStyle;
}

void TForm::SetBorderIcons(TBorderIcons BorderIcons) {
    FImpl->BorderIcons = BorderIcons;
}

TBorderIcons TForm::BorderIcons() const {
    return FImpl->BorderIcons;
}

void TForm::SetPosition(TPosition Position) {
    FImpl->Position = Position;
    SetFramePlace(FImpl->Frame, Position == TPosition::poDesktopCenter, FImpl->Left, FImpl->Top);
}

void TForm::SetColor(TColor Color) {
    SetFrameColour(FImpl->Frame, Color == TColor::clWindow);
}

void TForm::SetFont(std::string_view Name, int Height) {
    SetFrameFont(FImpl->Frame, std::string(Name).c_str(), Height);
}

void TForm::Show() {
    ShowFrame(FImpl->Frame, 1);
    FImpl->Shown = true;
    const auto First = std::min_element(
        FControls.begin(), FControls.end(),
        [](const TControl* A, const TControl* B) { return A->TabOrder() < B->TabOrder(); });
    if (First != FControls.end()) (*First)->SetFocus();
}

void TForm::Close() {
    ShowFrame(FImpl->Frame, 0);
    FImpl->Shown = false;
}

// Every box is modal to the whole page (there is one window in it), so any box open keeps the
// form from input.
bool TForm::Enabled() const {
    return AnyBoxOpen() == 0;
}

} // namespace zantel
