// The Windows window with its progress dialog over it at a third, two thirds
// and the end of a long press played from readings (ProgressTimeline.h): no
// database, since these machines have no Windows Firebird client. Each
// picture is the screen's rectangle holding the program's windows, frames
// included, written as OUTPUT-third.bmp, OUTPUT-two-thirds.bmp and
// OUTPUT-end.bmp (tools/windows/screenshots makes them PNG files for docs/).
//
//   ProgressScreenshot.exe OUTPUT

#include "Application.h"
#include "ApplicationTexts.h"
#include "Forms.h"
#include "ProgressTimeline.h"
#include "Unit1.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct TScreenDc
{
    HDC dc = GetDC(nullptr);
    ~TScreenDc() { ReleaseDC(nullptr, dc); }
};
struct TDeleteDc
{
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct TDeleteObject
{
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};

// The program's visible top-level windows, painted now.
std::vector<HWND> ShownWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (const HWND window : windows)
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    return windows;
}

// The screen's rectangle holding the windows, as a 24-bit BMP file.
bool SaveScreenOf(const std::vector<HWND>& windows, const std::string& path)
{
    if (windows.empty())
        return false;
    RECT area{};
    GetWindowRect(windows.front(), &area);
    for (const HWND window : windows) {
        RECT bounds{};
        GetWindowRect(window, &bounds);
        UnionRect(&area, &area, &bounds);
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const TScreenDc screen;
    const std::unique_ptr<std::remove_pointer_t<HDC>, TDeleteDc> memory(CreateCompatibleDC(screen.dc));
    const std::unique_ptr<std::remove_pointer_t<HBITMAP>, TDeleteObject> bitmap(
        CreateCompatibleBitmap(screen.dc, width, height));
    if (!memory || !bitmap)
        return false;
    const HGDIOBJ before = SelectObject(memory.get(), bitmap.get());
    const bool copied = BitBlt(memory.get(), 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY);
    SelectObject(memory.get(), before);
    if (!copied)
        return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file holds its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * height);
    if (!GetDIBits(memory.get(), bitmap.get(), 0, height, pixels.data(), &info, DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof(BITMAPINFOHEADER);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out);
}
}

int main(int argc, char* argv[])
{
    TFrameworkSession framework(argc, argv, TSessionKind::Window);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ProgressScreenshot OUTPUT\n");
        return 2;
    }
    const std::string output = argv[1];
    // The real program's title, whatever this file is called.
    TApplication application(ApplicationTitleFromFileName("AtualizaBarras.exe"));
    TForm1 form(application);
    form.Show();
    int saved = 0;
    RunTimelinePress(form, *form.Button1, [&](const char* phase) {
        const std::string path = output + "-" + phase + ".bmp";
        if (SaveScreenOf(ShownWindows(), path)) {
            std::printf("%s\n", path.c_str());
            ++saved;
        } else {
            std::fprintf(stderr, "no picture at %s\n", phase);
        }
    });
    return saved == 3 ? 0 : 1;
}
