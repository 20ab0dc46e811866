// The program's window with its own plain message box over it, as a press
// that ends shows them: the Windows tests read the box (tests/windows/box-test),
// with no database to press. The caption is the title the program takes
// from its file's name: copied as AtualizaBarras.exe, "Atualizabarras".
// Ends when the box is answered.
//
//   MessageBoxShow.exe [TEXT]      TEXT in Windows-1252; "Acabou" without one

#include "Application.h"
#include "ApplicationTexts.h"
#include "Forms.h"
#include "Unit1.h"
#include "UserTexts.h"

int main(int argc, char* argv[])
{
    TFrameworkSession framework(argc, argv, TSessionKind::Window);
    TApplication application(ApplicationTitleFromFileName(TFrameworkSession::ExecutablePath()));
    TForm1 form(application);
    form.Show();
    application.ShowMessage(argc > 1 ? argv[1] : DoneText());
    return 0;
}
