#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <string>

// The two ways the program tells the user something. The application talks
// to the user only through this, so a test can read what the user would.
class TMessageBoxes
{
public:
    virtual ~TMessageBoxes() = default;
    // Modal, centred on the screen, no icon, one "&Ok" button that Enter and
    // Esc both press.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
    // Modal, stop icon, one OK button.
    virtual void ShowError(const QString& caption, const QString& text) = 0;
};

// Real Qt message boxes.
class TQtMessageBoxes : public TMessageBoxes
{
public:
    void ShowMessage(const QString& caption, const QString& text) override;
    void ShowError(const QString& caption, const QString& text) override;
};

// The application object: its title, its message boxes, the error box for
// failures that escape an event handler, and ending on request.
class TApplication
{
public:
    explicit TApplication(std::string title, std::unique_ptr<TMessageBoxes> boxes = std::make_unique<TQtMessageBoxes>());

    // The caption of every box the application shows.
    const std::string& Title() const { return title_; }

    // Texts are single-byte Windows-1252. The window's thread only.
    void ShowMessage(const std::string& text);
    void ShowException(const std::exception& error);

    // Runs an event handler; a failure that escapes it is shown in the error
    // box and the event loop goes on. Nothing crosses into Qt.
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
