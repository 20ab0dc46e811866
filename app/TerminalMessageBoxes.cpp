/*
 * Turns message boxes into stream writes and keeps their outcome in flags that are never reset.
 */
#include "TerminalMessageBoxes.h"

#include "TerminalText.h"

void TTerminalMessageBoxes::ShowMessage(const std::string& /*caption*/, const std::string& text)
{
    if (!WriteTerminalText(stdout, text + "\n"))
        messageLost_ = true;
}

void TTerminalMessageBoxes::ShowError(const std::string& /*caption*/, const std::string& text)
{
    // Set before the write, so it holds even when standard error refuses the text.
    errorShown_ = true;
    WriteTerminalText(stderr, text + "\n");
}
