#pragma once

#include <string>

// The two ways the program tells the user something. The application talks
// to the user only through this, so a test or a run from a script can read
// what the user would. Texts are single-byte Windows-1252.
class TMessageBoxes
{
public:
    virtual ~TMessageBoxes() = default;
    // Modal, centred on the screen, no icon, one "&Ok" button that Enter and
    // Esc both press.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    // Modal, stop icon, one OK button.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};
