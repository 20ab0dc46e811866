#pragma once

#include "Cp1252.h"
#include "RecordingMessageBoxes.h"
#include "ShellUnderTest.h"

#include <gtest/gtest.h>

#include <QString>

#include <source_location>
#include <string>

// What a press showed, checked the same way wherever a test needs it. A
// failure names the line of the test that asked.

using TBoxKind = TRecordingMessageBoxes::Shown::Kind;

// The progress dialog's line while the database keeps the press waiting.
inline const QString WaitingLine = QString::fromUtf8("Aguardando o banco de dados...");

// A cancelled press's message, as the box shows it.
inline QString CancelledText(long written)
{
    return QString::fromUtf8("Cancelado: %1 código(s) de barras gravado(s). Os demais produtos "
                             "continuam com o código 0000000000000.")
        .arg(written);
}

// A cancelled press's message as ShownTexts reads it.
inline std::string CancelledMessage(long written)
{
    return "message: " + CancelledText(written).toStdString();
}

// The one box the shell showed, of this kind and under the application's
// title; null, with a failure, when it showed none or several.
inline const TRecordingMessageBoxes::Shown* OnlyBox(const TShellUnderTest& shell, TBoxKind kind,
                                                    std::source_location where = std::source_location::current())
{
    testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the box shown");
    if (shell.Shown().size() != 1) {
        ADD_FAILURE() << "expected exactly one box, shown: " << testing::PrintToString(ShownTexts(shell.Boxes()));
        return nullptr;
    }
    const auto& box = shell.Shown().front();
    EXPECT_EQ(box.kind, kind) << box.text.toStdString();
    EXPECT_EQ(box.caption, FromCp1252(shell.application.Title()));
    return &box;
}

// Exactly one box, of this kind, with this text.
inline void ExpectOnlyBox(const TShellUnderTest& shell, TBoxKind kind, const QString& text,
                          std::source_location where = std::source_location::current())
{
    if (const auto* box = OnlyBox(shell, kind, where)) {
        testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the box shown");
        EXPECT_EQ(box->text, text);
    }
}

// Exactly one box, of this kind, whose text holds `part` (the database's
// own message around a text a fixture raises).
inline void ExpectOnlyBoxContaining(const TShellUnderTest& shell, TBoxKind kind, const std::string& part,
                                    std::source_location where = std::source_location::current())
{
    if (const auto* box = OnlyBox(shell, kind, where)) {
        testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the box shown");
        EXPECT_NE(box->text.toStdString().find(part), std::string::npos) << box->text.toStdString();
    }
}

// The window holds no connection, no transaction and no open table.
inline void ExpectNothingOpen(const TShellUnderTest& shell,
                              std::source_location where = std::source_location::current())
{
    testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "nothing open");
    EXPECT_FALSE(shell.form->IBDatabase1.Connected());
    EXPECT_FALSE(shell.form->IBTransaction1.InTransaction());
    EXPECT_FALSE(shell.form->Produto.Active());
}

// How a press ends when the database named cannot be opened: the one
// message "O arquivo ... é inválido", the program terminated, nothing open.
inline void ExpectEndedOnAnInvalidFile(const TShellUnderTest& shell, const std::string& name,
                                       std::source_location where = std::source_location::current())
{
    ExpectOnlyBox(shell, TBoxKind::Message, InvalidFileMessage(name), where);
    testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "the program's end");
    EXPECT_TRUE(shell.application.Terminated());
    ExpectNothingOpen(shell, where);
}
