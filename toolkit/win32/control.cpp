// SPDX-License-Identifier: MIT
// What every control shares on user32: its child window, bounds, tab order and focus.
#include "toolkit_win32.h"
#include "win32_impl.h"

#include <algorithm>
#include <stdexcept>

namespace zantel {

namespace detail {

// Reads the user-data slot only of a direct child of one of our forms. Another program part's
// window may keep anything in that slot, and the cast would turn it into a wild pointer. The
// result is also null while the slot is zero, as it is for a window that is being destroyed or
// replaced.
TControl::TImpl* ControlFromHandle(HWND Window) {
    if (!Window) return nullptr;
    HWND Parent = ::GetParent(Window);
    if (!Parent || !FormFromHandle(Parent)) return nullptr;
    return reinterpret_cast<TControl::TImpl*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
}

} // namespace detail

TControl::TImpl::TImpl(TForm& Owner) : Form(Owner) {}

// The control leaves the tab list and the saved focus before its window goes, because
// DestroyWindow can make the form move the focus while it runs. IsWindow covers a form whose
// window went first and took its children with it. The form's TImpl must still be alive here.
TControl::TImpl::~TImpl() {
    auto& FormImpl = Form.Impl();
    std::erase(FormImpl.TabList, this);
    if (FormImpl.SavedFocus == this) FormImpl.SavedFocus = nullptr;
    if (Handle && ::IsWindow(Handle)) {
        ::SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        ::DestroyWindow(Handle);
    }
}

void TControl::TImpl::Create(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
    auto& FormImpl = Form.Impl();
    // For a child window the menu argument is its identifier, which comes back in WM_COMMAND.
    Id = FormImpl.NextId++;
    Handle = ::CreateWindowExW(ExStyle, ClassName, L"", Style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                               FormImpl.Window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                               ::GetModuleHandleW(nullptr), nullptr);
    // Thrown before the tab list is touched, so a failed creation leaves no entry behind.
    if (!Handle) throw std::runtime_error("cannot create a control's window");
    ::SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (FormImpl.Font)
        ::SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(FormImpl.Font), FALSE);
    // A new control is last in the tab order, and the restacking makes user32's own Tab search
    // agree.
    FormImpl.TabList.push_back(this);
    FormImpl.ApplyTabOrder();
}

// Replaces the native window where a style cannot be changed on a living one. Bounds, visibility,
// identifier, font, focus and place in the z-order carry over; the text does not, so the caller
// restores it. Unlike Create, this adds no WS_CHILD: Style must hold it.
void TControl::TImpl::Recreate(DWORD Style) {
    HWND Old = Handle;
    // GetWindowRect answers in screen coordinates, but a child is placed in its parent's client
    // area. With the client origin at (100, 200), a control at (110, 220) on the screen becomes
    // (10, 20).
    RECT Bounds{};
    ::GetWindowRect(Old, &Bounds);
    ::MapWindowPoints(nullptr, Form.Impl().Window, reinterpret_cast<POINT*>(&Bounds), 2);
    const bool HadFocus = ::GetFocus() == Old;
    wchar_t ClassName[64] = {};
    ::GetClassNameW(Old, ClassName, 64);
    const auto ExStyle = static_cast<DWORD>(::GetWindowLongPtrW(Old, GWL_EXSTYLE));
    const LONG_PTR OldStyle = ::GetWindowLongPtrW(Old, GWL_STYLE);

    HWND New = ::CreateWindowExW(
        ExStyle, ClassName, L"", Style | (OldStyle & WS_VISIBLE), Bounds.left, Bounds.top,
        Bounds.right - Bounds.left, Bounds.bottom - Bounds.top, Form.Impl().Window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), ::GetModuleHandleW(nullptr), nullptr);
    // Until here the old window is untouched and Handle still names it, so the control survives a
    // failure.
    if (!New) throw std::runtime_error("cannot create a control's window");
    ::SetWindowLongPtrW(New, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SendMessageW(New, WM_SETFONT, static_cast<WPARAM>(::SendMessageW(Old, WM_GETFONT, 0, 0)),
                   FALSE);
    ::SetWindowPos(New, Old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Handle changes before the focus moves, so messages caused by SetFocus already find the new
    // window. The old one is destroyed last, when it no longer holds the focus.
    Handle = New;
    if (HadFocus) ::SetFocus(New);
    ::SetWindowLongPtrW(Old, GWLP_USERDATA, 0);
    ::DestroyWindow(Old);
}

// Defined with the backend, where the native side is a complete type: the member that owns
// it must be destroyable should registration fail.
TControl::TControl(TForm& Owner, std::unique_ptr<TImpl> Impl)
    : FOwner(Owner), FImpl(std::move(Impl)) {
    Owner.FControls.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    ::MoveWindow(FImpl->Handle, Left, Top, Width, Height, TRUE);
}

namespace {
RECT BoundsInParent(HWND Window) {
    RECT Bounds{};
    ::GetWindowRect(Window, &Bounds);
    ::MapWindowPoints(nullptr, ::GetParent(Window), reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}
} // namespace

int TControl::Left() const {
    return BoundsInParent(FImpl->Handle).left;
}

int TControl::Top() const {
    return BoundsInParent(FImpl->Handle).top;
}

int TControl::Width() const {
    const RECT Bounds = BoundsInParent(FImpl->Handle);
    return Bounds.right - Bounds.left;
}

int TControl::Height() const {
    const RECT Bounds = BoundsInParent(FImpl->Handle);
    return Bounds.bottom - Bounds.top;
}

void TControl::SetTabOrder(int TabOrder) {
    // As in the original toolkit: the control moves to that place and the others close up, so
    // the tab orders stay 0..n-1.
    auto& List = FOwner.Impl().TabList;
    const auto Found = std::find(List.begin(), List.end(), FImpl.get());
    if (Found == List.end()) return;
    List.erase(Found);
    // Clamped after the removal, so the size is the last valid place. Moving A to 5 in A, B, C
    // leaves B, C and gives 2, hence B, C, A; a negative order gives 0.
    const auto Place =
        static_cast<std::size_t>(std::clamp(TabOrder, 0, static_cast<int>(List.size())));
    List.insert(List.begin() + static_cast<std::ptrdiff_t>(Place), FImpl.get());
    FOwner.Impl().ApplyTabOrder();
}

// Gives -1 for a control that is not in the form's list.
int TControl::TabOrder() const {
    const auto& List = FOwner.Impl().TabList;
    const auto Found = std::find(List.begin(), List.end(), FImpl.get());
    return Found == List.end() ? -1 : static_cast<int>(Found - List.begin());
}

void TControl::SetFocus() {
    FOwner.Impl().FocusControl(FImpl.get());
}

// Without the handle test, a control with no window would count as focused whenever GetFocus
// returns null.
bool TControl::Focused() const {
    return FImpl->Handle && ::GetFocus() == FImpl->Handle;
}

} // namespace zantel

namespace zantel::win32 {

HWND Handle(const TControl& Control) {
    return Control.Impl().Handle;
}

HWND Handle(const TForm& Form) {
    return Form.Impl().Window;
}

} // namespace zantel::win32
