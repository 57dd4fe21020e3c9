// SPDX-License-Identifier: MIT
// The main window: the input box, the two command buttons and the output box.
#pragma once

#include "commands.h"
#include "toolkit.h"

#include <string>

namespace zantel {

class TForm1 : public TForm, private TCommandWindow {
public:
    TMemo Memo1;
    TButton Button2;
    TMemo Memo2;
    TButton Button1;

    void Button2Click(); // Optimizar
    void Button1Click(); // Inverter

    TForm1();
    ~TForm1() override;

private:
    void ReadInput(const std::function<void(std::string_view Lines)>& Read) override;
    void EndInput() noexcept override;
    void ShowError(const std::string& Text) override;
    void ClearOutput() override;
    void AppendOutputRanges(const TRangeList& List) override;
};

// The main window, created at start-up and alive until the program ends.
extern TForm1* Form1;

// The input box's text at start.
extern const char* const DefaultInputText;

} // namespace zantel
