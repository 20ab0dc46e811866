#pragma once

#include "Application.h"

#include <QString>

#include <functional>
#include <vector>

// Message boxes that record what the user would have read instead of
// showing it, so a test can run a whole press of Ok without a person.
class TRecordingMessageBoxes : public TMessageBoxes
{
public:
    struct Shown
    {
        enum Kind { Message, Error } kind;
        QString caption;
        QString text;
    };

    void ShowMessage(const QString& caption, const QString& text) override { shown.push_back({Shown::Message, caption, text}); }
    void ShowError(const QString& caption, const QString& text) override { shown.push_back({Shown::Error, caption, text}); }

    std::vector<Shown> shown;
};
