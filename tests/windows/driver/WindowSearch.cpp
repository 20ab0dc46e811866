/*
 * Finds other programs' windows and reads their captions, classes and bounds. Enumeration collects
 * handles into a vector, and the two waiting functions look again at a fixed interval until their
 * condition holds or the deadline passes. Deadlines use the steady clock, so a change of the
 * system's time does not move them.
 */
#include "WindowSearch.h"

#include "Utf8.h"

#include <stdexcept>
#include <thread>

namespace {

constexpr std::chrono::milliseconds PollInterval(25);

// The vector's address travels through the LPARAM; this works because the enumeration ends before
// the call returns. Returning FALSE would stop it at the first window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM found)
{
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> found;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // Cuts the string to what was really copied, which drops the terminator's place and allows for
    // a caption that changed since its length was read.
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

std::wstring WindowClass(HWND window)
{
    wchar_t name[256] = {};
    return std::wstring(name, static_cast<std::size_t>(GetClassNameW(window, name, 256)));
}

// Includes children of children, in one flat list.
std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

RECT ChildBounds(HWND child)
{
    RECT bounds{};
    GetWindowRect(child, &bounds);
    // Treats the rectangle as two corner points and maps both from the screen to the direct
    // parent: with that parent's client area at 100,200, a corner at 110,230 becomes 10,30.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

HWND WaitForTopLevelWindow(const std::function<bool(HWND)>& matches, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        for (HWND window : TopLevelWindows())
            if (IsWindowVisible(window) && matches(window))
                return window;
        // Checked after the search, so even a bound of zero looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("no such window appeared within " + std::to_string(bound.count()) + " ms");
        std::this_thread::sleep_for(PollInterval);
    }
}

void WaitUntilGone(HWND window, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("the window was still there after " + std::to_string(bound.count()) + " ms");
        std::this_thread::sleep_for(PollInterval);
    }
}

// Searches nested children too; with equal captions the first enumerated wins.
HWND FindButton(HWND parent, const std::wstring& caption)
{
    // By caption alone: the form's buttons may be of a class of its own.
    for (HWND child : ChildWindows(parent))
        if (WindowText(child) == caption)
            return child;
    throw std::runtime_error("no button \"" + ToUtf8(caption) + "\"");
}
