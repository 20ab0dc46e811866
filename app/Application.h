#pragma once

#include "Forms.h"
#include "MessageBoxes.h"

#include <exception>
#include <memory>
#include <string>

// The application object: its title, its message boxes, the error box for
// failures that escape an event handler, and ending on request.
class TApplication
{
public:
    explicit TApplication(std::string title, std::unique_ptr<TMessageBoxes> boxes = std::make_unique<TSystemMessageBoxes>());

    // The caption of every box the application shows.
    const std::string& Title() const { return title_; }

    // Texts are single-byte Windows-1252. The window's thread only.
    void ShowMessage(const std::string& text);
    void ShowException(const std::exception& error);

    // Runs an event handler; a failure that escapes it is shown in the error
    // box and the event loop goes on. Nothing crosses into the framework.
    template <class Handler>
    void HandleEvent(Handler&& handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowEscapedException(error);
        } catch (...) {
            ShowUnknownException();
        }
    }

    // Marks the application as ending: once the running handler has returned
    // (it does so by itself after calling this), the event loop ends and the
    // main window is destroyed.
    void Terminate();
    bool Terminated() const { return terminated_; }

private:
    // The error box for a failure that escaped a handler; if showing it
    // fails too, the plain "Unknown error." box is tried instead.
    void ShowEscapedException(const std::exception& error) noexcept;
    void ShowUnknownException() noexcept;

    std::string title_;
    std::unique_ptr<TMessageBoxes> boxes_;
    bool terminated_ = false;
};
