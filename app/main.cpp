#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "EndRequests.h"
#include "Forms.h"
#include "ProcessExit.h"
#include "Unit1.h"
#include "WithoutWindow.h"

int main(int argc, char* argv[])
{
    if (const TCommandLine commandLine = ReadCommandLine(argc, argv); commandLine.mode != TRunMode::Window)
        return LeaveProcess(RunWithArguments(commandLine, argc, argv));

    // Before the framework, which starts threads of its own.
    TEndRequests::BlockInEveryThread();
    int status = 0;
    {
        TFrameworkSession framework(argc, argv, TSessionKind::Window);
        TApplication application(ApplicationTitleFromFileName(TFrameworkSession::ExecutablePath()));
        TForm1 Form1(application);
        // An end request from outside (logout, shutdown, Ctrl+C, a closed
        // console) ends the program as closing the window does: a running
        // press is cancelled and what it wrote committed, a message box that
        // is up goes, the event loop ends, and the window's components are
        // destroyed (the transaction committed) before this block ends.
        TEndRequests endRequests([&](int /*signal*/) {
            Form1.Close();
            application.Terminate();
        });
        Form1.Show();
        status = framework.Run();
    }
    return LeaveProcess(status);
}
