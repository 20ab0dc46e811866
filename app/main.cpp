#include "Application.h"
#include "ApplicationTexts.h"
#include "CommandLine.h"
#include "Cp1252.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (const TRunMode mode = RunModeFromArguments(argc, argv); mode != TRunMode::Window)
        return RunWithArguments(mode, argc, argv);

    QApplication qtApplication(argc, argv);
    TApplication application(
        ApplicationTitleFromFileName(ToCp1252(QCoreApplication::applicationFilePath())));
    TForm1 Form1(application);
    Form1.show();
    return qtApplication.exec();
}
