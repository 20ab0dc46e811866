#include "Win32Forms.h"

#include "Win32Api.h"
#include "Win32Error.h"
#include "Win32Text.h"

#include <algorithm>

struct TButton::TProcedure
{
    // Lets go of the window the system destroys with the form.
    static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR button)
    {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, &Subclass, id);
            reinterpret_cast<TButton*>(button)->window_.release();
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

TButton::TButton(TForm& form, const TButtonDesign& design, std::function<void()> onClick)
    : form_(form), design_(design), onClick_(std::move(onClick))
{
    const int id = form_.nextButtonId_++;
    window_.reset(CreateWindowExW(0, WC_BUTTONW, WideFromWindows1252(design.caption).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, form.Handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                  nullptr));
    if (!window_)
        ThrowLastError("CreateWindowExW (a button)");
    // The form finds the button its WM_COMMAND names.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!SetWindowSubclass(window_.get(), &TProcedure::Subclass, 1, reinterpret_cast<DWORD_PTR>(this)))
        ThrowLastError("SetWindowSubclass");
    form_.controls_.push_back(this);
    form_.PlaceButton(*this);
}

TButton::~TButton()
{
    std::erase(form_.controls_, this);
    if (form_.focus_ == window_.get())
        form_.focus_ = nullptr;
    if (window_) {
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        RemoveWindowSubclass(window_.get(), &TProcedure::Subclass, 1);
        window_.reset();
    }
}

void TButton::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    const HWND window = window_.get();
    const HWND form = form_.Handle();
    if (!window)
        return;
    // A disabled window loses the focus, and keys would then reach the form
    // as system keys: the form takes it, so Esc still gets there.
    if (!enabled && GetFocus() == window)
        SetFocus(form);
    EnableWindow(window, enabled);
    if (enabled && form && GetFocus() == form)
        SetFocus(window);
}

void TButton::Click()
{
    if (enabled_)
        onClick_();
}
