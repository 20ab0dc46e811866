#include "TerminalMessageBoxes.h"

#include "TerminalText.h"

void TTerminalMessageBoxes::ShowMessage(const QString& /*caption*/, const QString& text)
{
    if (!WriteTerminalText(stdout, text + u'\n'))
        messageLost_ = true;
}

void TTerminalMessageBoxes::ShowError(const QString& /*caption*/, const QString& text)
{
    errorShown_ = true;
    WriteTerminalText(stderr, text + u'\n');
}
