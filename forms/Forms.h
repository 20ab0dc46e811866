#pragma once

// The window framework the program is built on: the application's event
// loop, a form with push buttons, the message boxes, a progress dialog, a
// timer, and handing work to the window's thread. Everything above this
// folder (the press, its thread, its texts and outcomes) is one code for
// every platform; below it, Qt implements the framework on Linux and the
// Windows API on Windows, each in a folder of its own.
//
// What every implementation gives, under the same names:
//
//   TFormDesign, TButtonDesign   a form's and a button's designed look: texts
//                                in Windows-1252, sizes in pixels at 96 pixels
//                                per inch (scaled on a denser screen).
//   TForm                        a top-level window of its designed outer size,
//                                centred on the screen when first shown.
//       AddButton(design, onClick)   a push button in client coordinates, owned
//                                    by the form; onClick runs on a click.
//       Show(), Close()          Close() asks: OnCloseQuery may refuse.
//       SetBusy(bool)            the wait cursor over the form.
//       OnCloseQuery             false keeps the form open (a close button,
//                                Alt+F4, a close from outside, the session
//                                ending).
//       OnEscape                 Esc pressed in the form; true when taken.
//   TButton                      SetEnabled(), Enabled(), Click().
//   TTimer(onTimer)              Start(interval), StartOnce(delay), Stop(); runs
//                                on the window's thread while events are handled.
//   TProgressDialog(form, texts, cancel)
//       Update(lines, percent)   its text (one to three lines) and its bar: a
//                                percent, or busy when there is none.
//       Popup(), Dismiss()       shown over the form without blocking it; hidden.
//       Restart()                Cancelar can be pressed again.
//       Cancelar, Esc and closing the dialog call `cancel` once and disable
//       Cancelar; the dialog stays until dismissed.
//   TSystemMessageBoxes          the system's boxes (see MessageBoxes.h).
//   TFrameworkSession(argc, argv, kind)   the framework's lifetime in main;
//       Run() runs the event loop until QuitEventLoop(); ExecutablePath() is
//       the program's file in Windows-1252.
//   PostToWindowThread(work)     any thread: runs work on the window's thread
//                                at its next round of events.
//   HandleEventsOnce()           the window's thread: waits for events and
//                                handles those that came. A loop of its own,
//                                so a nested wait keeps going after
//                                QuitEventLoop().
//   QuitEventLoop()              the running Run() returns once the handler
//                                that called this has returned.

#if defined(_WIN32)
#include "win32/Win32Forms.h"
#else
#include "qt/QtForms.h"
#endif
