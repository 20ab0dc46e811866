#pragma once

#include "Win32Api.h"

#include <vector>

// A dialog template in memory, without controls: our dialogs make theirs
// in pixels, in the form's font, once the dialog exists.
class TDialogTemplate
{
public:
    explicit TDialogTemplate(DWORD style);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    // WORDs: the template is a run of them, DWORD aligned as allocated.
    std::vector<WORD> words_;
};
