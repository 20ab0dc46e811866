#pragma once

#include "Application.h"

// Message boxes for a run without a window: the plain message's text goes
// to standard output, the error box's text to standard error, each ending
// with a line break. The caption is not written: a script knows what it ran.
class TTerminalMessageBoxes : public TMessageBoxes
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;

    bool ErrorShown() const { return errorShown_; }
    // A message the script could not be given: standard output full or closed.
    bool MessageLost() const { return messageLost_; }

private:
    bool errorShown_ = false;
    bool messageLost_ = false;
};
