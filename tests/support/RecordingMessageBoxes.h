#pragma once

#include "Application.h"
#include "Cp1252.h"

#include <QString>

#include <functional>
#include <string>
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

    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        shown.push_back({Shown::Message, FromCp1252(caption), FromCp1252(text)});
    }
    void ShowError(const std::string& caption, const std::string& text) override
    {
        shown.push_back({Shown::Error, FromCp1252(caption), FromCp1252(text)});
    }

    std::vector<Shown> shown;
};

// What the user read, in order: "message: ..." or "error: ...".
inline std::vector<std::string> ShownTexts(const TRecordingMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const auto& shown : boxes.shown)
        texts.push_back((shown.kind == TRecordingMessageBoxes::Shown::Message ? "message: " : "error: ") +
                        shown.text.toStdString());
    return texts;
}
