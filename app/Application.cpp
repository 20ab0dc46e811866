/*
 * Shows messages and errors under one title through the owned message boxes; the two noexcept
 * members form a chain, each catching what its own box throws, so a failing error box does not end
 * the program.
 */
#include "Application.h"

#include "ApplicationTexts.h"
#include "UserTexts.h"

TApplication::TApplication(std::string title, std::unique_ptr<TMessageBoxes> boxes)
    : title_(std::move(title)), boxes_(std::move(boxes))
{
}

void TApplication::ShowMessage(const std::string& text)
{
    boxes_->ShowMessage(title_, text);
}

void TApplication::ShowException(const std::exception& error)
{
    boxes_->ShowError(title_, ErrorBoxText(error.what()));
}

void TApplication::ShowEscapedException(const std::exception& error) noexcept
{
    try {
        ShowException(error);
    } catch (...) {
        ShowUnknownException();
    }
}

void TApplication::ShowUnknownException() noexcept
{
    try {
        boxes_->ShowError(title_, UnknownErrorText());
    } catch (...) {
        // Nothing sensible is left to do; the loop goes on.
    }
}

void TApplication::Terminate()
{
    // Set first, so whatever runs once the loop is asked to quit already sees it.
    terminated_ = true;
    QuitEventLoop();
}
