#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Finding the program's windows from another process, as a user sees them.

std::wstring WindowText(HWND window);
std::wstring WindowClass(HWND window);
std::vector<HWND> ChildWindows(HWND parent);
// A child's bounds in its parent's client coordinates.
RECT ChildBounds(HWND child);

// Waits, up to `bound`, for a visible top-level window `matches` accepts;
// throws when none came. The program starts in another process, so its
// window comes when it comes: this polls.
HWND WaitForTopLevelWindow(const std::function<bool(HWND)>& matches, std::chrono::milliseconds bound);
// Waits, up to `bound`, for the window to be gone (destroyed or hidden).
void WaitUntilGone(HWND window, std::chrono::milliseconds bound);

// The child button whose caption is `caption` exactly; throws when none.
HWND FindButton(HWND parent, const std::wstring& caption);
