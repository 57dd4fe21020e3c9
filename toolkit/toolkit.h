// SPDX-License-Identifier: MIT
// The window layer: the few controls the program needs, named and shaped after the original
// platform's toolkit, implemented once per platform (toolkit/qt, toolkit/win32). Nothing of a
// backend shows here. All text is UTF-8; sizes and positions are pixels at 96 pixels per inch.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantel {

class TForm;

enum class TBorderStyle { bsSizeable, bsSingle };

// Title-bar buttons, combined with |.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum class TPosition { poDesigned, poDesktopCenter };
enum class TScrollStyle { ssNone, ssVertical };
enum class TColor { clBtnFace, clWindow };

using TNotifyEvent = std::function<void()>;

// A child control of a form. Controls are created with their form and live as long as it does.
class TControl {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    void SetBounds(int Left, int Top, int Width, int Height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // Tab moves the focus from a control to the one with the next higher tab order.
    void SetTabOrder(int TabOrder);
    int TabOrder() const;

    void SetFocus();
    bool Focused() const;

    TForm& Owner() const noexcept { return FOwner; }

    struct TImpl; // the backend's native control
    TImpl& Impl() const noexcept { return *FImpl; }

protected:
    TControl(TForm& Owner, std::unique_ptr<TImpl> Impl);

private:
    TForm& FOwner;
    std::unique_ptr<TImpl> FImpl;
};

// A multi-line edit box. Enter starts a new line and Tab moves the focus on.
// Lines: the text split at line breaks; a break after the last line makes no empty line.
class TMemo : public TControl {
public:
    explicit TMemo(TForm& Owner);

    void SetScrollBars(TScrollStyle ScrollBars);
    TScrollStyle ScrollBars() const;
    void SetWordWrap(bool WordWrap);
    bool WordWrap() const;

    // The whole text, lines joined by "\n".
    std::string Text() const;
    void SetText(std::string_view Text);
    // Calls Read with Text a piece of whole lines at a time: each piece but the last ends in a
    // line break, and the pieces joined are Text. Where the box holds its text in another
    // form, no copy of the whole text is made. The box must not change while it is read.
    void ReadText(const std::function<void(std::string_view Lines)>& Read) const;

    std::size_t LineCount() const;
    std::string Line(std::size_t Index) const;
    void Clear();
    // The selected text, lines joined by "\n". Ctrl+A selects the whole text.
    std::string SelText() const;
    // Appends one or more lines, each given with its line break ("a\nb\n"), in one edit.
    void AppendLines(std::string_view Lines);
    // Writes the next whole lines of a text, each with its line break, at Out, which has room
    // for Room bytes (LineWriterRoom), and returns the bytes written: 0 once all are written.
    // It may be called on a thread of the box's own, one call at a time, all of them before
    // AppendLines returns: it must not touch the window.
    using TLineWriter = std::function<std::size_t(char* Out, std::size_t Room)>;
    static constexpr std::size_t LineWriterRoom = 64 * 1024;
    // Appends the Lines lines that Write writes, as AppendLines does with their text, with no
    // copy of the whole text made: a long text goes into the box a piece at a time.
    void AppendLines(std::size_t Lines, const TLineWriter& Write);
    void Add(std::string_view Line) { AppendLines(std::string(Line) + '\n'); }
};

// A push button. "&" in the caption marks the access key: Alt with that letter clicks it.
class TButton : public TControl {
public:
    explicit TButton(TForm& Owner);

    void SetCaption(std::string_view Caption);
    std::string Caption() const;

    // Runs on the window's thread. An exception it throws goes to the application's
    // HandleException (TApplication): the program goes on.
    TNotifyEvent OnClick;
};

// A top-level window. Derived forms create their controls as members after this base.
class TForm {
public:
    TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    void SetCaption(std::string_view Caption);
    std::string Caption() const;

    // Where the window goes unless Position overrides it.
    void SetLeftTop(int Left, int Top);
    void SetClientSize(int Width, int Height);
    int ClientWidth() const;
    int ClientHeight() const;

    void SetBorderStyle(TBorderStyle BorderStyle);
    TBorderStyle BorderStyle() const;
    void SetBorderIcons(TBorderIcons BorderIcons);
    TBorderIcons BorderIcons() const;
    void SetPosition(TPosition Position);
    void SetColor(TColor Color);
    // Font of the form and its controls; Height in pixels.
    void SetFont(std::string_view Name, int Height);

    // Shows the window with the focus in the control of lowest tab order.
    void Show();
    void Close();
    // False while a modal box owned by this form is open.
    bool Enabled() const;

    // The form's controls, in creation order.
    const std::vector<TControl*>& Controls() const noexcept { return FControls; }

    struct TImpl; // the backend's native window
    TImpl& Impl() const noexcept { return *FImpl; }

private:
    friend class TControl;
    std::unique_ptr<TImpl> FImpl;
    std::vector<TControl*> FControls;
};

// Why the window system cannot be reached.
struct TStartFailure {
    enum TKind {
        NoDisplay,       // none is named (no DISPLAY or WAYLAND_DISPLAY)
        DisplayUnusable, // the one named could not be opened; Display says which
        SystemRefused,   // the window system refused to set up the program; Code says why
    };
    TKind Kind = NoDisplay;
    std::string Display;
    unsigned long Code = 0;
};

// The application object: set up, title, main form, message loop. Forms show the program's
// main icon: the image resource MAINICON that the program's build gives it (ui/CMakeLists.txt).
class TApplication {
public:
    TApplication(int& Argc, char** Argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Says why the window system cannot be reached; the program words it. Set before Initialize.
    std::function<void(const TStartFailure&)> OnStartFailure;
    // Connects to the window system. When it cannot, OnStartFailure is called and the result is
    // false; where the window system gives no way back (Qt, once its display fails to open),
    // the process ends with status 1 right after OnStartFailure.
    bool Initialize();
    // The text of the taskbar button.
    void SetTitle(std::string_view Title);
    std::string Title() const;

    // Creates a form of class T as the main form (the first one created), and points Reference
    // at it. The application owns it until the application ends.
    template <class T> void CreateForm(T*& Reference) {
        auto Form = std::make_unique<T>();
        Reference = Form.get();
        FForms.push_back(std::move(Form));
    }
    TForm* MainForm() const noexcept { return FForms.empty() ? nullptr : FForms.front().get(); }

    // Shows the main form and runs the message loop until it is closed; the exit code.
    int Run();

    // Called each time the loop has handled every pending event, before it waits for more.
    TNotifyEvent OnIdle;

    // One rule for every backend: an exception thrown by an event handler (OnClick) does not
    // end the program. It is handed to OnException when set, else shown in an error box (the
    // exception's what(), caption the title, MB_ICONERROR) owned by the main form; then the
    // loop goes on with the window as the handler left it.
    std::function<void(std::exception_ptr)> OnException;
    void HandleException(std::exception_ptr Exception) noexcept;

    struct TImpl;
    TImpl& Impl() const noexcept { return *FImpl; }

private:
    std::unique_ptr<TImpl> FImpl;
    std::vector<std::unique_ptr<TForm>> FForms;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;

// The error box's style bits and answer, with the values of the Windows user interface, named
// here whether or not <windows.h> came first: its macros of the same names are set aside while
// these are declared, and stand for the same values after.
#pragma push_macro("MB_OK")
#pragma push_macro("MB_ICONERROR")
#pragma push_macro("IDOK")
#undef MB_OK
#undef MB_ICONERROR
#undef IDOK
inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_ICONERROR = 0x00000010;
inline constexpr int IDOK = 1;
#pragma pop_macro("IDOK")
#pragma pop_macro("MB_ICONERROR")
#pragma pop_macro("MB_OK")

// Shows a message box and returns when the user dismisses it (IDOK for the OK button). With an
// Owner, the owner takes no input while the box is open.
int MessageBoxA(TForm* Owner, const char* Text, const char* Caption, unsigned Type);

} // namespace zantel
