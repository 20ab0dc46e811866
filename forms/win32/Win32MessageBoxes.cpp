#include "Forms.h"

#include "UserTexts.h"
#include "Win32Api.h"
#include "Win32Controls.h"
#include "Win32DialogTemplate.h"
#include "Win32Dpi.h"
#include "Win32Error.h"
#include "Win32EventLoop.h"
#include "Win32Placement.h"
#include "Win32Text.h"

#include <algorithm>

static_assert(MessageOkId == IDOK);

namespace
{
// What ShowMessage's dialog shows, handed to its procedure.
struct TMessageBox
{
    std::wstring caption;
    std::wstring text;
    std::wstring button;
    HFONT font;
    int textHeight; // the font's, which the layout scales by
};

// The window a box is modal to: the active one, else a form that is up.
HWND BoxOwner()
{
    if (const HWND active = GetActiveWindow())
        return active;
    for (const TForm* form : TEventLoop::Current().Forms()) {
        if (form->Handle() && IsWindowVisible(form->Handle()))
            return form->Handle();
    }
    return nullptr;
}

// The program's font (its form's design) on the owner's screen; the
// system's message font when there is no form.
TFontOwner MessageFont(HWND owner)
{
    const auto& forms = TEventLoop::Current().Forms();
    if (!forms.empty())
        return CreateDesignedFont(forms.front()->FontDesign(), WindowDpi(owner));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    TFontOwner font(CreateFontIndirectW(&metrics.lfMessageFont));
    if (!font)
        ThrowLastError("CreateFontIndirectW");
    return font;
}

// The client width the title bar needs to show the caption whole, as the
// system's boxes widen themselves for theirs: the caption in the system's
// caption font, with a line's height of room at either end, beside the
// close button.
int CaptionWidth(HWND dialog, const std::wstring& caption)
{
    const unsigned dpi = WindowDpi(dialog);
    const NONCLIENTMETRICSW metrics = NonClientMetrics(dpi);
    const TFontOwner font(CreateFontIndirectW(&metrics.lfCaptionFont));
    if (!font)
        ThrowLastError("CreateFontIndirectW (the caption font)");
    const SIZE text = MeasureText(dialog, font.get(), caption);
    return text.cx + 2 * text.cy + SystemMetric(SM_CXSIZE, dpi);
}

void LayOutMessageBox(HWND dialog, const TMessageBox& box)
{
    const auto scaled = [&box](int designed) { return MulDiv(designed, box.textHeight, DesignTextHeight); };
    const RECT work = WorkAreaOf(GetWindow(dialog, GW_OWNER));
    const int margin = scaled(12);
    // Long lines wrap rather than leave the screen.
    const SIZE text = MeasureText(dialog, box.font, box.text, (work.right - work.left) * 2 / 3);
    const int buttonWidth = scaled(75);
    const int buttonHeight = scaled(25);
    // Wide enough for the caption too.
    const int width = std::max({static_cast<int>(text.cx), buttonWidth, CaptionWidth(dialog, box.caption) - 2 * margin});
    PlaceControl(dialog, MessageTextId, margin, margin, text.cx, text.cy);
    const int buttonTop = margin + text.cy + scaled(14);
    PlaceControl(dialog, MessageOkId, margin + (width - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);

    const SIZE outer = OuterSizeForClient(dialog, {width + 2 * margin, buttonTop + buttonHeight + margin});
    const POINT at = CentredIn(work, outer, work);
    SetWindowPos(dialog, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK MessageBoxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TEventLoop::Current().Guarded([&] {
            const auto& box = *reinterpret_cast<const TMessageBox*>(lParam);
            SetWindowTextW(dialog, box.caption.c_str());
            CreateControl(dialog, WC_STATICW, box.text.c_str(), SS_LEFT | SS_NOPREFIX, MessageTextId, box.font);
            const HWND button = CreateControl(dialog, WC_BUTTONW, box.button.c_str(),
                                              BS_DEFPUSHBUTTON | WS_TABSTOP, MessageOkId, box.font);
            LayOutMessageBox(dialog, box);
            SetFocus(button);
            return LRESULT(FALSE);
        });
    case WM_COMMAND:
        // Ok, Enter or Esc.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
}

void TSystemMessageBoxes::ShowMessage(const std::string& caption, const std::string& text)
{
    TEventLoop& loop = TEventLoop::Current();
    const HWND owner = BoxOwner();
    const TFontOwner font = MessageFont(owner);
    const TMessageBox box{WideFromWindows1252(caption), WideFromWindows1252(text),
                          WideFromWindows1252(MessageBoxOkButtonText()), font.get(),
                          MeasureFont(owner, font.get()).height};
    // Its own modal loop, the owner disabled meanwhile: not MessageBoxW, whose
    // button says "OK".
    const TDialogTemplate layout(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), owner,
                                                   &MessageBoxProcedure, reinterpret_cast<LPARAM>(&box));
    loop.RaiseKept();
    if (result == -1)
        ThrowLastError("DialogBoxIndirectParamW (a message)");
}

void TSystemMessageBoxes::ShowError(const std::string& caption, const std::string& text)
{
    TEventLoop& loop = TEventLoop::Current();
    const int result = MessageBoxW(BoxOwner(), WideFromWindows1252(text).c_str(), WideFromWindows1252(caption).c_str(),
                                   MB_OK | MB_ICONSTOP);
    loop.RaiseKept();
    if (result == 0)
        ThrowLastError("MessageBoxW");
}
