#include "Application.h"
#include "ApplicationTexts.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    TApplication application(
        ApplicationTitleFromFileName(QCoreApplication::applicationFilePath().toLocal8Bit().toStdString()));
    TForm1 Form1(application);
    Form1.show();
    return qtApplication.exec();
}
