// The main window: the input box, the two command buttons and the output box.
#pragma once

#include "commands.h"
#include "toolkit.h"

#include <memory>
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
    const TInputLines& BeginInput() override;
    void EndInput() noexcept override;
    void ReportLineError(std::size_t LineNumber) override;
    void ClearOutput() override;
    void AppendOutput(std::string_view Lines) override;

    struct TInputSnapshot;
    std::unique_ptr<TInputSnapshot> Input; // set between BeginInput and EndInput
};

// The main window, created at start-up and alive until the program ends.
extern TForm1* Form1;

// The input box's text at start.
extern const char* const DefaultInputText;

} // namespace zantel
