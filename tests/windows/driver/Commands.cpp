/*
 * Carries out the driver's commands on windows and processes of other programs. Each command
 * checks its argument count before it reads the vector, then finds its window by part of the
 * caption or starts its program, and reports through PrintLine. Failures leave as exceptions,
 * which main turns into exit status 1. Nothing is kept between commands, so each one searches for
 * its window anew.
 */
#include "Commands.h"

#include "FontScaling.h"
#include "ProcessRun.h"
#include "Utf8.h"
#include "WindowSearch.h"

#include <windows.h>

#include <stdexcept>

namespace {

// Takes the whole text or throws: for "12ms" stoi stops after 2 of 4 characters, which is refused
// here. Text with no digits or a value beyond int throws from stoi itself. A minus sign is
// accepted, as design bounds and font heights may be negative.
int Number(const std::wstring& text)
{
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size())
        throw std::invalid_argument("not a number: " + ToUtf8(text));
    return value;
}

// The count leaves out the program's and the command's names, which main has already cut off.
void RequireCount(const std::vector<std::wstring>& arguments, std::size_t count)
{
    if (arguments.size() != count)
        throw std::invalid_argument("expected " + std::to_string(count) + " arguments");
}

// The match is case-sensitive, and when several visible windows hold the part, the first one
// enumerated wins.
HWND WaitForCaptionHolding(const std::wstring& part, const std::wstring& boundMs)
{
    return WaitForTopLevelWindow([&](HWND window) { return WindowText(window).find(part) != std::wstring::npos; },
                                 std::chrono::milliseconds(Number(boundMs)));
}

// One line per text line would lose where a text ends: line breaks are shown as \n.
std::string OneLine(const std::wstring& text)
{
    std::wstring line;
    for (wchar_t c : text) {
        // Dropping the carriage return makes "\r\n" and "\n" print alike.
        if (c == L'\r')
            continue;
        if (c == L'\n')
            line += L"\\n";
        else
            line += c;
    }
    return ToUtf8(line);
}

} // namespace

void ShowWindow(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 2);
    const HWND window = WaitForCaptionHolding(arguments[0], arguments[1]);
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    // A client rectangle starts at 0,0, so its right and bottom are already the width and height;
    // the outer one is in screen coordinates and needs the subtraction.
    GetClientRect(window, &client);
    PrintLine("caption " + OneLine(WindowText(window)));
    PrintLine("class " + ToUtf8(WindowClass(window)));
    PrintLine("outer " + std::to_string(outer.right - outer.left) + " " + std::to_string(outer.bottom - outer.top));
    PrintLine("at " + std::to_string(outer.left) + " " + std::to_string(outer.top));
    PrintLine("client " + std::to_string(client.right) + " " + std::to_string(client.bottom));
    PrintLine("dpi " + std::to_string(ScreenPixelsPerInch()));
    for (HWND child : ChildWindows(window)) {
        const RECT bounds = ChildBounds(child);
        // The text goes last because it may hold spaces or be empty.
        PrintLine("child " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
                  std::to_string(bounds.right - bounds.left) + " " + std::to_string(bounds.bottom - bounds.top) + " " +
                  ToUtf8(WindowClass(child)) + " " + OneLine(WindowText(child)));
    }
}

void PressButton(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 3);
    const HWND window = WaitForCaptionHolding(arguments[0], arguments[2]);
    // Looks once, without waiting: the button must exist by the time the window is visible.
    const HWND button = FindButton(window, arguments[1]);
    if (!PostMessageW(button, BM_CLICK, 0, 0))
        throw std::runtime_error("PostMessage failed");
    PrintLine("pressed " + ToUtf8(arguments[1]));
}

void CloseWindow(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 2);
    const HWND window = WaitForCaptionHolding(arguments[0], arguments[1]);
    if (!PostMessageW(window, WM_CLOSE, 0, 0))
        throw std::runtime_error("PostMessage failed");
    // The message is only queued at this point; the window handles it in its own time and may
    // still refuse to close.
    PrintLine("closed " + OneLine(WindowText(window)));
}

void MeasureTitleBar(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 2);
    const HWND window = WaitForCaptionHolding(arguments[0], arguments[1]);
    const SIZE text = CaptionTextSize(WindowText(window));
    RECT client{};
    GetClientRect(window, &client);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG extendedStyle = GetWindowLongW(window, GWL_EXSTYLE);
    int room = client.right;
    // Without a system menu the title bar shows neither buttons nor icon, so the whole width
    // stays. Otherwise, with a client width of 400, a minimise box, buttons 36 wide and an icon 16
    // wide, the room is 400 - 3 * 36 - 16 = 276.
    if (style & WS_SYSMENU) {
        // Close; minimise and maximise come as a pair.
        const int buttons = 1 + ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) ? 2 : 0);
        room -= buttons * GetSystemMetrics(SM_CXSIZE);
        // A modal frame's dialog shows no icon.
        if (!(extendedStyle & WS_EX_DLGMODALFRAME))
            room -= GetSystemMetrics(SM_CXSMICON);
    }
    PrintLine("caption-text " + std::to_string(text.cx) + " " + std::to_string(text.cy));
    PrintLine("caption-room " + std::to_string(room));
}

void RunProgram(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 3);
    // A non-zero status of the program is a result to print, not a failure of the driver; only a
    // failed start or a timeout throws.
    const unsigned long status =
        RunAndWait(arguments[1], arguments[2], std::chrono::milliseconds(Number(arguments[0])));
    PrintLine("exit " + std::to_string(status));
}

void PrintScaledDesign(const std::vector<std::wstring>& arguments)
{
    RequireCount(arguments, 6);
    // The font comes first: the bounds scale by the text height measured from it.
    const TScaledFont font = ScaleFont(arguments[0], Number(arguments[1]));
    const TBounds bounds = ScaleBounds(
        TBounds{Number(arguments[2]), Number(arguments[3]), Number(arguments[4]), Number(arguments[5])}, font);
    PrintLine("dpi " + std::to_string(font.pixelsPerInch));
    PrintLine("font " + std::to_string(font.height) + " text-height " + std::to_string(font.textHeight));
    PrintLine("scaled " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
              std::to_string(bounds.width) + " " + std::to_string(bounds.height));
}
