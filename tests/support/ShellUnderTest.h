#pragma once

#include "Application.h"
#include "QStringPrinter.h"
#include "RecordingMessageBoxes.h"
#include "Unit1.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

// The main window with its application object, built the way the program
// builds them, except that the message boxes are recorded instead of shown.
// A test that needs boxes of its own (a recorder that also watches the
// window, or fails on purpose) hands them in and keeps a reference.
class TShellUnderTest
{
public:
    explicit TShellUnderTest(std::string title = "Atualizabarras",
                             std::unique_ptr<TRecordingMessageBoxes> boxes = std::make_unique<TRecordingMessageBoxes>())
        : boxes_(boxes.get()), application(std::move(title), std::move(boxes)),
          form(std::make_unique<TForm1>(application))
    {
    }

    // What the user would have read, in order.
    const std::vector<TRecordingMessageBoxes::Shown>& Shown() const { return boxes_->shown; }
    const TRecordingMessageBoxes& Boxes() const { return *boxes_; }
    void ForgetShown() { boxes_->shown.clear(); }

    // A click on Ok, exactly as the button delivers it.
    void PressOk() { form->Button1->click(); }

    // A fresh window on the same application, in place of the current one.
    void NewWindow() { form = std::make_unique<TForm1>(application); }
    // Destroys the window and its components, as closing the program does.
    void DestroyWindow() { form.reset(); }

private:
    TRecordingMessageBoxes* boxes_; // owned by the application

public:
    TApplication application;
    std::unique_ptr<TForm1> form;
};

// The database name the window's connection holds until a press reads the
// settings file.
inline const std::string StoredDatabaseName = "D:\\Projetos\\Brevant 3\\Tovarind.GDB";

// The text the window shows when the database on the settings file's first
// line cannot be opened. The name is taken byte for byte (ASCII or Latin-1).
inline QString InvalidFileMessage(const std::string& name)
{
    return QString::fromUtf8("O arquivo ") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
           QString::fromUtf8(" é inválido");
}
