/*
 * Ties a window class's registration to an object's lifetime: the constructor registers the name
 * for this module or throws, and the destructor unregisters it.
 */
#include "Win32WindowClass.h"

#include "Win32Error.h"

TWindowClass::TWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background, HCURSOR cursor,
                           const wchar_t* icon)
    : name_(name)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = cursor;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    if (icon) {
        // Shared: the system keeps them as long as the module.
        const auto load = [&](int size) {
            return static_cast<HICON>(LoadImageW(windowClass.hInstance, icon, IMAGE_ICON, GetSystemMetrics(size),
                                                 GetSystemMetrics(size), LR_DEFAULTCOLOR | LR_SHARED));
        };
        windowClass.hIcon = load(SM_CXICON);
        windowClass.hIconSm = load(SM_CXSMICON);
    }
    if (!RegisterClassExW(&windowClass))
        ThrowLastError("RegisterClassExW");
}

TWindowClass::~TWindowClass()
{
    // Windows refuses to unregister a class that still has windows, so they must be gone first.
    // name_ is a bare pointer: its text must outlive this object.
    UnregisterClassW(name_, GetModuleHandleW(nullptr));
}
