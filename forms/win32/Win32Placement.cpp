/*
 * Computes window sizes and positions in pixels: a caller grows a client size by the window's own
 * frame, then centres the result over one rectangle and clamps it to a work area.
 */
#include "Win32Placement.h"

#include <algorithm>

SIZE OuterSizeForClient(HWND window, SIZE client)
{
    RECT outer{};
    RECT inner{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    return {client.cx + (outer.right - outer.left) - (inner.right - inner.left),
            client.cy + (outer.bottom - outer.top) - (inner.bottom - inner.top)};
}

POINT CentredIn(const RECT& area, SIZE size, const RECT& within)
{
    const LONG left = area.left + (area.right - area.left - size.cx) / 2;
    const LONG top = area.top + (area.bottom - area.top - size.cy) / 2;
    // The outer max wins: in a `within` from 0 to 800, a width of 1000 gives min -200, then 0, so
    // an oversized window keeps its left edge visible.
    return {std::max(within.left, std::min(left, within.right - size.cx)),
            std::max(within.top, std::min(top, within.bottom - size.cy))};
}

RECT WorkAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const HMONITOR screen = window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                   : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoW(screen, &monitor);
    return monitor.rcWork;
}
