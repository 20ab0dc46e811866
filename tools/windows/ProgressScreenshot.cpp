// Shows the Windows window with its progress dialog over it, as a press shows
// them, for the picture docs/windows-progress.png (tools/windows/screenshots
// takes it). No database: these machines have no Windows Firebird client, so
// the dialog gets sample lines a press would show. Ends when the window is
// closed.
//
//   ProgressScreenshot.exe

#include "Application.h"
#include "ApplicationTexts.h"
#include "Forms.h"
#include "Unit1.h"
#include "UserTexts.h"

int main(int argc, char* argv[])
{
    TFrameworkSession framework(argc, argv, TSessionKind::Window);
    // The real program's title, whatever this file is called.
    TApplication application(ApplicationTitleFromFileName("AtualizaBarras.exe"));
    TForm1 form(application);
    form.Show();
    TProgressDialog progress(form, TProgressDialogTexts{ProgressDialogCaption(), CancelButtonText()}, [] {});
    progress.Update(WrittenOfTotalText(4217, 10000) + "\n" + TimeLeftText(12), 42);
    progress.Popup();
    return framework.Run();
}
