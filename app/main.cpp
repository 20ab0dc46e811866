#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "EndRequests.h"
#include "ProcessExit.h"
#include "Unit1.h"
#include "WithoutWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const TCommandLine commandLine = ReadCommandLine(argc, argv); commandLine.mode != TRunMode::Window)
        return LeaveProcess(RunWithArguments(commandLine, argc, argv));

    // Before QApplication, which starts threads of its own.
    TEndRequests::BlockInEveryThread();
    int status = 0;
    {
        QApplication qtApplication(argc, argv);
        TApplication application(
            ApplicationTitleFromFileName(ToCp1252(QCoreApplication::applicationFilePath())));
        TForm1 Form1(application);
        // SIGTERM or SIGINT (logout, shutdown, Ctrl+C) end the program as
        // closing the window does: a running press is cancelled and what it
        // wrote committed, a message box that is up goes, the event loop
        // ends, and the window's components are destroyed (the transaction
        // committed) before this block ends.
        TEndRequests endRequests([&](int /*signal*/) {
            Form1.close();
            application.Terminate();
        });
        Form1.show();
        status = qtApplication.exec();
    }
    return LeaveProcess(status);
}
