#pragma once

#include "BuildPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

// What a run of the built program from a script gave.
struct TScriptRunResult
{
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs a program in a folder, without the environment variables named, in
// the C.UTF-8 locale, and waits for it to end.
inline TScriptRunResult RunProgram(const std::string& program, const std::filesystem::path& folder,
                                   const QStringList& arguments, std::initializer_list<const char*> removed)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : removed)
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(QString::fromStdString(program), arguments);
    TScriptRunResult result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return result;
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the program crashed";
    result.exitStatus = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

// Starts the built program without a window in a folder, with no display
// in its environment and in the C.UTF-8 locale, for a test that signals it
// while it runs; true once it has started.
inline bool StartScript(QProcess& program, const std::filesystem::path& folder, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(folder.string()));
    program.start(QString::fromStdString(ProgramPath()), arguments);
    return program.waitForStarted();
}

// Runs the built program in a folder, with no display in its environment,
// as a script under cron does, and waits for it to end. The embedded engine
// needs no password.
inline TScriptRunResult RunScript(const std::filesystem::path& folder, const QStringList& arguments)
{
    return RunProgram(ProgramPath(), folder, arguments, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ISC_PASSWORD"});
}

// A file's bytes; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
