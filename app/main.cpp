#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "EndRequests.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const TRunMode mode = RunModeFromArguments(argc, argv); mode != TRunMode::Window)
        return RunWithArguments(mode, argc, argv);

    // Before QApplication, which starts threads of its own.
    TEndRequests::BlockInEveryThread();
    QApplication qtApplication(argc, argv);
    TApplication application(
        ApplicationTitleFromFileName(ToCp1252(QCoreApplication::applicationFilePath())));
    // SIGTERM or SIGINT ends the program as closing the window does: the
    // event loop ends, then the window and its components are destroyed
    // (the running transaction committed) before main returns.
    TEndRequests endRequests([&application] { application.Terminate(); });
    TForm1 Form1(application);
    Form1.show();
    return qtApplication.exec();
}
