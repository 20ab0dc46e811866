/*
 * Keeps a modeless progress dialog owned by a form. Construction builds the controls, registers
 * the dialog with the event loop and lays it out; Popup lays it out again and shows it, Update
 * refreshes it, and Dismiss hides it without destroying it. The button, Esc and the close box all
 * end in Cancel, which then ignores further requests until Restart. The window can be destroyed
 * with its form before this object, so window_ may be empty in later calls.
 */
#include "Win32Forms.h"

#include "Win32Api.h"
#include "Win32Controls.h"
#include "Win32DialogTemplate.h"
#include "Win32Dpi.h"
#include "Win32Error.h"
#include "Win32EventLoop.h"
#include "Win32Placement.h"
#include "Win32Text.h"

#include <algorithm>

static_assert(ProgressCancelId == IDCANCEL);

namespace
{
// The bar's step while it has no percent to show, in ms.
constexpr UINT MarqueeStep = 30;
// The text is this many 'M's wide and this many lines high, so the dialog
// keeps its size as the lines change: wide enough for a count of millions
// on one line, since a static control wraps where a line does not fit.
constexpr int ProgressTextColumns = 34;
constexpr int ProgressTextLines = 3;
}

struct TProgressDialog::TProcedure
{
    static INT_PTR CALLBACK Dialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            // The object arrives as the creation call's last argument; stored here, it is what
            // later messages are dispatched to.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return FALSE;
        }
        auto* self = reinterpret_cast<TProgressDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // Messages that come before WM_INITDIALOG, or after the pointer is cleared, have no object
        // to act on.
        if (!self)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            // Cancelar, or Esc.
            if (LOWORD(wParam) == IDCANCEL) {
                self->loop_.Guarded([&] {
                    self->Cancel();
                    return LRESULT(0);
                });
                return TRUE;
            }
            break;
        case WM_CLOSE:
            self->loop_.Guarded([&] {
                self->Cancel();
                return LRESULT(0);
            });
            // Handled here, so the default processing does not act on it too. Closing only asks to
            // cancel: the window itself stays.
            return TRUE;
        case WM_NCDESTROY:
            // Destroyed with the form.
            self->loop_.RemoveDialog(dialog);
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            // Released, not reset: the window is already being destroyed, so the handle must be
            // given up without destroying it again.
            self->window_.release();
            break;
        }
        return FALSE;
    }
};

TProgressDialog::TProgressDialog(TForm& form, const TProgressDialogTexts& texts, std::function<void()> cancel)
    : loop_(TEventLoop::Current()), form_(form), texts_(texts), cancel_(std::move(cancel))
{
    Create();
}

TProgressDialog::~TProgressDialog()
{
    if (window_) {
        loop_.RemoveDialog(window_.get());
        // Cleared before the window goes, so the WM_NCDESTROY sent by reset() finds no object.
        // That is why the dialog is removed from the loop by hand above.
        SetWindowLongPtrW(window_.get(), DWLP_USER, 0);
        window_.reset();
    }
}

void TProgressDialog::Create()
{
    const TDialogTemplate layout(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    window_.reset(CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), form_.Handle(),
                                             &TProcedure::Dialog, reinterpret_cast<LPARAM>(this)));
    if (!window_)
        ThrowLastError("CreateDialogIndirectParamW (the progress dialog)");
    const HWND dialog = window_.get();
    SetWindowTextW(dialog, WideFromWindows1252(texts_.caption).c_str());
    const HFONT font = form_.Font();
    CreateControl(dialog, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, ProgressTextId, font);
    CreateControl(dialog, PROGRESS_CLASSW, L"", 0, ProgressBarId, font);
    CreateControl(dialog, WC_STATICW, L"", SS_RIGHT | SS_NOPREFIX, ProgressPercentId, font);
    CreateControl(dialog, WC_BUTTONW, WideFromWindows1252(texts_.cancelButton).c_str(),
                  BS_PUSHBUTTON | WS_TABSTOP, ProgressCancelId, font);
    loop_.AddDialog(dialog);
    Update({}, std::nullopt);
    Layout();
}

// Works from the font outwards: the text block fixes the width, the other controls stack below it,
// and the window's size follows from their sum.
void TProgressDialog::Layout()
{
    const HWND dialog = window_.get();
    const HFONT font = form_.Font();
    if (!dialog || !font)
        return;
    // The form's font, which may have changed screens since.
    for (const int id : {ProgressTextId, ProgressBarId, ProgressPercentId, ProgressCancelId})
        SendMessageW(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const TFontMetrics metrics = MeasureFont(dialog, font);
    const auto scaled = [this](int designed) { return form_.Scaled(designed); };
    const int margin = scaled(11);
    const int textWidth = ProgressTextColumns * metrics.mWidth;
    const int textHeight = ProgressTextLines * metrics.lineHeight;
    PlaceControl(dialog, ProgressTextId, margin, margin, textWidth, textHeight);

    const int barTop = margin + textHeight + scaled(8);
    const int barHeight = scaled(17);
    // Measured for the widest value, so the bar keeps its width as the percent grows. Unscaled,
    // with an 'M' of 10 and "100%" 30 wide, the text takes 340, the percent 32 and the bar 340 -
    // 32 - 6 = 302.
    const int percentWidth = MeasureText(dialog, font, L"100%").cx + scaled(2);
    const int barWidth = textWidth - percentWidth - scaled(6);
    PlaceControl(dialog, ProgressBarId, margin, barTop, barWidth, barHeight);
    PlaceControl(dialog, ProgressPercentId, margin + textWidth - percentWidth,
                 barTop + (barHeight - metrics.height) / 2, percentWidth, metrics.height);

    const int buttonWidth = scaled(75);
    const int buttonHeight = scaled(25);
    const int buttonTop = barTop + barHeight + scaled(11);
    PlaceControl(dialog, ProgressCancelId, margin + textWidth - buttonWidth, buttonTop, buttonWidth, buttonHeight);

    const SIZE outer = OuterSizeForClient(dialog, {2 * margin + textWidth, buttonTop + buttonHeight + margin});
    RECT over{};
    const HWND owner = form_.Handle();
    const RECT work = WorkAreaOf(owner);
    // Without a form window to centre over, the work area serves as both the area and the limit.
    if (!owner || !GetWindowRect(owner, &over))
        over = work;
    const POINT at = CentredIn(over, outer, work);
    SetWindowPos(dialog, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TProgressDialog::Update(const std::string& lines, std::optional<int> percent)
{
    if (!window_)
        return;
    // Only what changed, so the dialog does not flicker at every refresh.
    if (lines != lines_) {
        lines_ = lines;
        SetWindowTextW(Item(ProgressTextId), WideFromWindows1252(lines).c_str());
    }
    const HWND bar = Item(ProgressBarId);
    const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
    if (percent) {
        // Out-of-range values are pinned: -5 shows as 0%, 130 as 100%.
        const int shown = std::clamp(*percent, 0, 100);
        if (busyBar_) {
            SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongPtrW(bar, GWL_STYLE, style & ~LONG_PTR(PBS_MARQUEE));
            SendMessageW(bar, PBM_SETRANGE32, 0, 100);
            busyBar_ = false;
            // Outside 0 to 100, so the next comparison always differs: going from 40 to no percent
            // and back to 40 writes the position and the text again.
            percent_ = -1;
        }
        if (shown != percent_) {
            percent_ = shown;
            SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
            SetWindowTextW(Item(ProgressPercentId), (std::to_wstring(shown) + L"%").c_str());
        }
    } else if (!busyBar_) {
        // The style goes on before the message, since PBM_SETMARQUEE works only on a bar that has
        // PBS_MARQUEE.
        SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(bar, PBM_SETMARQUEE, TRUE, MarqueeStep);
        SetWindowTextW(Item(ProgressPercentId), L"");
        busyBar_ = true;
        percent_ = -1;
    }
}

void TProgressDialog::Popup()
{
    const HWND dialog = window_.get();
    // A dialog already on screen is left alone, so a repeated call does not pull it back to the
    // centre after the user moved it.
    if (!loop_.ShowsWindows() || !dialog || IsWindowVisible(dialog))
        return;
    Layout();
    ShowWindow(dialog, SW_SHOW);
}

void TProgressDialog::Dismiss()
{
    if (window_)
        ShowWindow(window_.get(), SW_HIDE);
}

// Needed before the dialog serves another run: after a cancel the button stays disabled, and
// Cancel does nothing while it is.
void TProgressDialog::Restart()
{
    if (window_)
        EnableWindow(Item(ProgressCancelId), TRUE);
}

void TProgressDialog::Cancel()
{
    const HWND button = Item(ProgressCancelId);
    // Once until Restart(): Esc and the close box still reach the dialog
    // once Cancelar is disabled.
    if (!IsWindowEnabled(button))
        return;
    // The dialog keeps the focus, so Esc still reaches it.
    if (GetFocus() == button)
        SetFocus(window_.get());
    // Disabled before the callback runs, so a second request handled during the callback returns
    // early.
    EnableWindow(button, FALSE);
    // A local copy, so the function being run survives even if it destroys this dialog. No member
    // is touched after the call.
    const auto cancel = cancel_;
    cancel();
}

HWND__* TProgressDialog::Item(int id) const
{
    return GetDlgItem(window_.get(), id);
}
