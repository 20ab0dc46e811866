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
//       Show(), Close()          Close() asks: OnCloseQuery may refuse;
//                                accepted, the form goes, and the event
//                                loop ends if the form had been shown.
//                                Show() does nothing in a session without a
//                                window (a script run).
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
//                                at its next round of events, in the order
//                                posted. Never throws (a worker thread calls
//                                it outside any handler): a wake the system
//                                refused is made up for at the next post or
//                                round of events; once the session is over,
//                                the work is dropped.
//   HandleEventsOnce()           the window's thread: waits for events and
//                                handles those that came. A loop of its own,
//                                so a nested wait keeps going after
//                                QuitEventLoop(). A posted work item or timer
//                                that throws raises here; what was posted
//                                after it still runs at the next round.
//   QuitEventLoop()              the running Run() returns once the handler
//                                that called this has returned.

//
// The names below without backend state are declared here once; the classes
// come from the backend's header and are checked against the contract.

#if defined(_WIN32)
#include "win32/Win32Forms.h"
#else
#include "qt/QtForms.h"
#endif

#include <chrono>
#include <concepts>
#include <functional>
#include <optional>
#include <string>

// The system's boxes: the backend's MessageBoxes file implements them.
class TSystemMessageBoxes : public TMessageBoxes
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override;
    void ShowError(const std::string& caption, const std::string& text) override;
};

void PostToWindowThread(std::function<void()> work) noexcept;
void HandleEventsOnce();
void QuitEventLoop();

template <class F>
concept FormContract = requires(F& form, const TFormDesign& design, const TButtonDesign& button,
                                std::function<void()> onClick) {
    requires std::constructible_from<F, const TFormDesign&>;
    { form.AddButton(button, onClick) } -> std::same_as<TButton*>;
    form.Show();
    form.Close();
    form.SetBusy(true);
    form.OnCloseQuery = std::function<bool()>{};
    form.OnEscape = std::function<bool()>{};
};

template <class B>
concept ButtonContract = requires(B& button, const B& shown) {
    button.SetEnabled(true);
    { shown.Enabled() } -> std::same_as<bool>;
    button.Click();
};

template <class T>
concept TimerContract = requires(T& timer, std::chrono::milliseconds interval) {
    requires std::constructible_from<T, std::function<void()>>;
    timer.Start(interval);
    timer.StartOnce(interval);
    timer.Stop();
};

template <class D>
concept ProgressDialogContract = requires(D& dialog, const std::string& lines, std::optional<int> percent) {
    requires std::constructible_from<D, TForm&, const TProgressDialogTexts&, std::function<void()>>;
    dialog.Update(lines, percent);
    dialog.Popup();
    dialog.Dismiss();
    dialog.Restart();
};

template <class S>
concept SessionContract = requires(S& session, int& argc, char** argv) {
    requires std::constructible_from<S, int&, char**, TSessionKind>;
    { session.Run() } -> std::same_as<int>;
    { S::ExecutablePath() } -> std::same_as<std::string>;
};

static_assert(FormContract<TForm>);
static_assert(ButtonContract<TButton>);
static_assert(TimerContract<TTimer>);
static_assert(ProgressDialogContract<TProgressDialog>);
static_assert(SessionContract<TFrameworkSession>);
static_assert(noexcept(PostToWindowThread({})));
