/*
 * Works out font, form and caption sizes for this screen by having GDI create the font and
 * measuring what it really gives. ScaleFont must run before ScaleBounds, which takes the text
 * height it measured. GDI objects are held by scoped owners, and their order of declaration
 * matters: the selection is undone first, then the context released, then the font deleted.
 */
#include "FontScaling.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int DesignPixelsPerInch = 96;
constexpr int DesignTextHeight = 13;

// The screen's device context, released when done.
class TScreenContext
{
public:
    TScreenContext() : context_(GetDC(nullptr))
    {
        // A throw here means the destructor does not run, so ReleaseDC never gets a null context.
        if (!context_)
            throw std::runtime_error("GetDC failed");
    }
    ~TScreenContext() { ReleaseDC(nullptr, context_); }
    TScreenContext(const TScreenContext&) = delete;
    TScreenContext& operator=(const TScreenContext&) = delete;
    HDC Get() const { return context_; }

private:
    HDC context_;
};

// Owns a font. It must outlive any TSelection of it, since a font should not be deleted while
// selected into a context.
class TFontHandle
{
public:
    explicit TFontHandle(const LOGFONTW& design) : font_(CreateFontIndirectW(&design))
    {
        if (!font_)
            throw std::runtime_error("CreateFontIndirectW failed");
    }
    ~TFontHandle() { DeleteObject(font_); }
    TFontHandle(const TFontHandle&) = delete;
    TFontHandle& operator=(const TFontHandle&) = delete;
    HFONT Get() const { return font_; }

private:
    HFONT font_;
};

// An object selected into a context, the previous one put back when done.
class TSelection
{
public:
    // Keeps what SelectObject hands back, so the destructor can restore the context before it is
    // released.
    TSelection(HDC context, HGDIOBJ object) : context_(context), previous_(SelectObject(context, object)) {}
    ~TSelection() { SelectObject(context_, previous_); }
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

private:
    HDC context_;
    HGDIOBJ previous_;
};

} // namespace

int ScreenPixelsPerInch()
{
    TScreenContext screen;
    return GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

TScaledFont ScaleFont(const std::wstring& faceName, int designHeight)
{
    TScaledFont scaled;
    scaled.pixelsPerInch = ScreenPixelsPerInch();
    // MulDiv rounds to the nearest and keeps the sign: -11 at 120 pixels per inch is -13.75, so
    // -14. A negative height asks for the characters' height, a positive one for the whole cell's.
    scaled.height = MulDiv(designHeight, scaled.pixelsPerInch, DesignPixelsPerInch);
    LOGFONTW design{};
    design.lfHeight = scaled.height;
    design.lfWeight = FW_NORMAL;
    design.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters and adds no terminator; the zeroed structure supplies it.
    faceName.copy(design.lfFaceName, LF_FACESIZE - 1);
    TFontHandle font(design);
    TScreenContext screen;
    TSelection selected(screen.Get(), font.Get());
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(screen.Get(), &metrics))
        throw std::runtime_error("GetTextMetricsW failed");
    scaled.textHeight = metrics.tmHeight;
    return scaled;
}

TBounds ScaleBounds(const TBounds& design, const TScaledFont& font)
{
    // With a text height of 16, a design value of 100 becomes 100 * 16 / 13 = 123.08, so 123.
    const auto scale = [&](int value) { return MulDiv(value, font.textHeight, DesignTextHeight); };
    return TBounds{scale(design.left), scale(design.top), scale(design.width), scale(design.height)};
}

SIZE CaptionTextSize(const std::wstring& text)
{
    NONCLIENTMETRICSW metrics{};
    // The system reads the structure's size from this field and refuses the call if it is wrong.
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        throw std::runtime_error("SystemParametersInfoW failed");
    TFontHandle font(metrics.lfCaptionFont);
    TScreenContext screen;
    TSelection selected(screen.Get(), font.Get());
    SIZE size{};
    if (!GetTextExtentPoint32W(screen.Get(), text.c_str(), static_cast<int>(text.size()), &size))
        throw std::runtime_error("GetTextExtentPoint32W failed");
    TEXTMETRICW fontMetrics{};
    GetTextMetricsW(screen.Get(), &fontMetrics);
    return {size.cx, fontMetrics.tmHeight};
}
