#include "Win32DialogTemplate.h"

TDialogTemplate::TDialogTemplate(DWORD style)
{
    // DLGTEMPLATE: style, extended style, no items, position and size (set
    // later); then no menu, the standard dialog class, an empty title.
    words_ = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
