/*
 * Runs a top-level window whose font and buttons scale with the screen it is on. The window
 * procedure finds the form through the pointer in the window's user data, handles its messages
 * under the loop's guard and passes closing, activation and DPI changes to the form's methods.
 * Closing by the user, by code or by the session's end goes through QueryClose; once it is
 * accepted window_ is null, and Show, SetBusy and TakeEscape do nothing. A TEventLoop must exist
 * before a form is constructed.
 */
#include "Win32Forms.h"

#include "Win32Api.h"
#include "Win32Dpi.h"
#include "Win32Error.h"
#include "Win32EventLoop.h"
#include "Win32Placement.h"
#include "Win32Text.h"

#include <chrono>

namespace
{
// How long the end of the session waits for the form to close: a running
// press cancels and commits well within it.
constexpr auto SessionEndWait = std::chrono::seconds(5);
// The executables' icon resource, when they have one.
constexpr wchar_t ProgramIcon[] = L"MAINICON";

TForm* FormOf(HWND window)
{
    return reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
}

struct TForm::TProcedure
{
    static LRESULT CALLBACK Window(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // WM_NCCREATE carries the form given to CreateWindowExW; messages that come before it, or
        // after WM_NCDESTROY clears the pointer, find no form and get default handling.
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        TForm* form = FormOf(window);
        if (!form)
            return DefWindowProcW(window, message, wParam, lParam);
        return form->loop_.Guarded([&] { return Handle(*form, window, message, wParam, lParam); });
    }

    static LRESULT Handle(TForm& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_CLOSE:
            // Default handling would destroy the window without asking.
            form.QueryClose();
            return 0;
        case WM_COMMAND:
            // A menu command has a null lParam; a control passes its window handle, whose user
            // data is read as its TButton.
            if (HIWORD(wParam) == BN_CLICKED && lParam) {
                if (auto* button = reinterpret_cast<TButton*>(GetWindowLongPtrW(reinterpret_cast<HWND>(lParam),
                                                                                 GWLP_USERDATA)))
                    button->Click();
                return 0;
            }
            break;
        // The hit code is signed: HTERROR is -2, which LOWORD alone would give as 65534 and never
        // match.
        case WM_SETCURSOR: {
            // Over the form and its controls, enabled or not.
            const auto hit = static_cast<short>(LOWORD(lParam));
            if (form.busy_ && (hit == HTCLIENT || hit == HTERROR)) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE)
                form.Activated(false);
            else if (!HIWORD(wParam)) // not minimised
                form.Activated(true);
            // Skips default handling, which would move the focus to the form itself, away from the
            // child Activated chose.
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(form.font_.get());
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam)
                form.EndSession();
            return 0;
        case WM_DPICHANGED: {
            // The text and the button follow the new screen; the outer size
            // stays as designed.
            form.UseDpi(HIWORD(wParam));
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            // The system is already destroying the window, so the owner lets go without destroying
            // it again. After QueryClose's reset window_ is null and this changes nothing.
            form.window_.release();
            form.focus_ = nullptr;
            // Closing the main window ends the program.
            if (form.shown_)
                form.loop_.Quit(0);
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

TForm::TForm(const TFormDesign& design) : loop_(TEventLoop::Current()), design_(design)
{
    static const TWindowClass windowClass(FormWindowClass, &TProcedure::Window,
                                          reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                                          LoadCursorW(nullptr, IDC_ARROW), ProgramIcon);
    window_.reset(CreateWindowExW(0, windowClass.Name(), WideFromWindows1252(design.caption).c_str(),
                                  WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, design.outerWidth,
                                  design.outerHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this));
    if (!window_)
        ThrowLastError("CreateWindowExW (the form)");
    UseDpi(WindowDpi(window_.get()));
    // Last, so that a constructor that throws leaves no pointer to a dead form in the loop.
    loop_.AddForm(*this);
}

TForm::~TForm()
{
    loop_.RemoveForm(*this);
    if (window_) {
        // Destroyed with its owner, not closed by the user: the loop goes on.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
        window_.reset();
    }
    buttons_.clear();
}

TButton* TForm::AddButton(const TButtonDesign& design, std::function<void()> onClick)
{
    buttons_.push_back(std::make_unique<TButton>(*this, design, std::move(onClick)));
    return buttons_.back().get();
}

void TForm::Show()
{
    const HWND window = window_.get();
    if (!loop_.ShowsWindows() || !window)
        return;
    if (!placed_) {
        placed_ = true;
        RECT outer{};
        GetWindowRect(window, &outer);
        const RECT work = WorkAreaOf(window);
        const POINT at = CentredIn(work, {outer.right - outer.left, outer.bottom - outer.top}, work);
        SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // From here on, closing the window ends the event loop.
    shown_ = true;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (const HWND first = FirstFocusable(); first && GetFocus() != first && GetActiveWindow() == window)
        SetFocus(first);
}

void TForm::Close()
{
    QueryClose();
}

// An unset OnCloseQuery counts as consent. The reset handles WM_NCDESTROY before it returns, so a
// form that was shown has asked the loop to quit by then.
void TForm::QueryClose()
{
    if (!window_)
        return;
    // A copy: the handler may replace itself.
    if (const auto query = OnCloseQuery; query && !query())
        return;
    window_.reset();
}

void TForm::SetBusy(bool busy)
{
    busy_ = busy;
    const HWND window = window_.get();
    POINT cursor{};
    if (!window || !GetCursorPos(&cursor))
        return;
    // The cursor changes now, not at the mouse's next move.
    const HWND under = WindowFromPoint(cursor);
    // Replays WM_SETCURSOR as a mouse move would; a child's default handling offers it to the form
    // first, where busy_ decides.
    if (under == window || IsChild(window, under)) {
        const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y));
        SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

// MulDiv rounds to the nearest: with a text height of 16, a designed 75 becomes 92 and 25 becomes
// 31.
int TForm::Scaled(int designed) const
{
    return MulDiv(designed, textHeight_, DesignTextHeight);
}

bool TForm::TakeEscape(HWND__* target)
{
    const HWND window = window_.get();
    if (!window || !target || (target != window && !IsChild(window, target)))
        return false;
    const auto escape = OnEscape;
    return escape && escape();
}

// The new font is measured first because PlaceButton scales by textHeight_. After the swap the
// local holds the old font and deletes it on return, once the buttons have been sent the new one.
void TForm::UseDpi(unsigned dpi)
{
    TFontOwner font = CreateDesignedFont(design_.font, dpi);
    textHeight_ = MeasureFont(window_.get(), font.get()).height;
    // The controls take the new font before the old one goes.
    font_.swap(font);
    for (TButton* button : controls_)
        PlaceButton(*button);
}

void TForm::PlaceButton(TButton& button) const
{
    const HWND window = button.window_.get();
    if (!window)
        return;
    const TButtonDesign& design = button.design_;
    MoveWindow(window, Scaled(design.left), Scaled(design.top), Scaled(design.width), Scaled(design.height), TRUE);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

// When the query is refused, events are handled from inside the window procedure until something
// closes the form or five seconds have passed.
void TForm::EndSession()
{
    QueryClose();
    // The system ends the process once this returns: a running press gets
    // the time to cancel and commit.
    const auto deadline = std::chrono::steady_clock::now() + SessionEndWait;
    while (window_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked before the cast: -1 as a DWORD is INFINITE.
        if (left.count() <= 0)
            break;
        loop_.HandleEvents(static_cast<DWORD>(left.count()));
    }
}

void TForm::Activated(bool active)
{
    const HWND window = window_.get();
    if (!window)
        return;
    if (!active) {
        // Given back when the form is active again.
        if (const HWND focus = GetFocus(); focus && IsChild(window, focus))
            focus_ = focus;
        return;
    }
    // The remembered child may have been disabled or destroyed meanwhile; then the first usable
    // button gets the focus, or else the form itself.
    HWND target = focus_ && IsChild(window, focus_) && IsWindowEnabled(focus_) ? focus_ : FirstFocusable();
    SetFocus(target ? target : window);
}

HWND__* TForm::FirstFocusable() const
{
    for (const TButton* button : controls_) {
        const HWND window = button->window_.get();
        // Tests the style bit because IsWindowVisible is false for a child while its form is
        // hidden.
        if (window && IsWindowEnabled(window) && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE))
            return window;
    }
    return nullptr;
}
