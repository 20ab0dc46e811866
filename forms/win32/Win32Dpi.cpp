/*
 * Answers questions of size for a screen density: a window's DPI, system metrics, designed fonts
 * and measured text. Newer user32 functions are looked up by name, with an older call in their
 * place where they are absent. MakeProcessDpiAware belongs before the first window is created,
 * because the awareness it sets decides what the other calls report.
 */
#include "Win32Dpi.h"

#include "Win32Error.h"
#include "Win32Gdi.h"
#include "Win32Text.h"

namespace
{
// Looked up at run time: older Windows lacks them.
template <typename TFunction>
TFunction User32Function(const char* name)
{
    // GetProcAddress gives null for a name this Windows lacks, so callers test the result before
    // calling it.
    return reinterpret_cast<TFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
}

void MakeProcessDpiAware()
{
    // A manifest may have said so already; then these fail, harmlessly.
    using TSetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (const auto setContext = User32Function<TSetContext>("SetProcessDpiAwarenessContext")) {
        // A refusal falls through to the older call, which knows one DPI for the whole system.
        if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
            return;
    }
    using TSetAware = BOOL(WINAPI*)();
    if (const auto setAware = User32Function<TSetAware>("SetProcessDPIAware"))
        setAware();
}

unsigned WindowDpi(HWND window)
{
    using TGetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = User32Function<TGetDpi>("GetDpiForWindow");
    if (getDpi && window) {
        // GetDpiForWindow returns 0 for an invalid window; the device context is asked instead.
        if (const UINT dpi = getDpi(window))
            return dpi;
    }
    const TWindowDC dc(window);
    const int dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    return dpi > 0 ? static_cast<unsigned>(dpi) : DesignPixelsPerInch;
}

int SystemMetric(int index, unsigned dpi)
{
    using TGetMetric = int(WINAPI*)(int, UINT);
    static const auto getMetric = User32Function<TGetMetric>("GetSystemMetricsForDpi");
    // GetSystemMetrics takes no DPI, so on older Windows the dpi argument has no effect.
    return getMetric ? getMetric(index, dpi) : GetSystemMetrics(index);
}

NONCLIENTMETRICSW NonClientMetrics(unsigned dpi)
{
    using TGetParameter = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto getParameter = User32Function<TGetParameter>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    // The system reads cbSize to tell which form of the structure it is given, so it is set before
    // the call.
    metrics.cbSize = sizeof metrics;
    const bool got = getParameter ? getParameter(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)
                                  : SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    if (!got)
        ThrowLastError("SystemParametersInfo (the non-client metrics)");
    return metrics;
}

TFontOwner CreateDesignedFont(const TFontDesign& design, unsigned dpi)
{
    LOGFONTW logFont{};
    // Scaling keeps the sign, and a negative height means the characters' height: -12 designed at
    // 96 pixels per inch becomes -18 at 144.
    logFont.lfHeight = MulDiv(design.height, static_cast<int>(dpi), DesignPixelsPerInch);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring name = WideFromWindows1252(design.name);
    // copy() adds no terminator; the zeroed logFont supplies it, as the last element is left
    // alone.
    name.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    TFontOwner font(CreateFontIndirectW(&logFont));
    if (!font)
        ThrowLastError("CreateFontIndirectW");
    return font;
}

TFontMetrics MeasureFont(HWND window, HFONT font)
{
    const TWindowDC dc(window);
    // The calls below measure whichever font is selected in the dc, so the selection comes first.
    const TSelection selected(dc.Get(), font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    SIZE m{};
    GetTextExtentPoint32W(dc.Get(), L"M", 1, &m);
    // tmHeight leaves out the gap between lines, so the second value adds it to give the step from
    // line to line.
    return {metrics.tmHeight, metrics.tmHeight + metrics.tmExternalLeading, m.cx};
}

SIZE MeasureText(HWND window, HFONT font, const std::wstring& text, int maxWidth)
{
    const TWindowDC dc(window);
    const TSelection selected(dc.Get(), font);
    // DT_CALCRECT draws nothing and adjusts this rectangle. With maxWidth 0 it widens to the
    // longest line; above 0, lines break between words and the height grows. DT_NOPREFIX measures
    // an ampersand as a plain character.
    RECT bounds{0, 0, maxWidth, 0};
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS | (maxWidth > 0 ? DT_WORDBREAK : 0));
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}
