#pragma once

// The framework on the Windows API (see Forms.h for what each name gives).
// <windows.h> stays out of this header: the application includes it.
//
// What a test driver finds, with FindWindowW, GetDlgItem or EnumChildWindows:
//   the form              window class FormWindowClass, its caption the
//                         designed one; the n-th AddButton() is the child
//                         with control id FormFirstButtonId + n - 1, class
//                         "Button". A BM_CLICK presses it.
//   the progress dialog   a dialog (class "#32770") owned by the form, caption
//                         texts.caption; children ProgressTextId (Static),
//                         ProgressBarId (msctls_progress32), ProgressPercentId
//                         (Static, "37%" or empty while busy), and
//                         ProgressCancelId (Button, IDCANCEL).
//   ShowMessage's box     a dialog (class "#32770") owned by the window that was
//                         active; children MessageTextId (Static) and
//                         MessageOkId (Button, IDOK, "&Ok").
//   ShowError's box       the system's MessageBoxW.

#include "FormDesign.h"
#include "MessageBoxes.h"
#include "Win32Handles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr wchar_t FormWindowClass[] = L"TForm";
inline constexpr int FormFirstButtonId = 100;
inline constexpr int ProgressTextId = 200;
inline constexpr int ProgressBarId = 201;
inline constexpr int ProgressPercentId = 202;
inline constexpr int ProgressCancelId = 2; // IDCANCEL: Esc and the close box press it
inline constexpr int MessageTextId = 300;
inline constexpr int MessageOkId = 1; // IDOK: Enter presses it, Esc too

class TForm;
class TEventLoop;

class TButton
{
public:
    // Created on the form; AddButton() makes one the form owns.
    TButton(TForm& form, const TButtonDesign& design, std::function<void()> onClick);
    ~TButton();
    TButton(const TButton&) = delete;
    TButton& operator=(const TButton&) = delete;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    // As a click would: nothing when disabled. Works on a form never shown.
    void Click();

    HWND__* Handle() const { return window_.get(); }

private:
    friend class TForm;
    struct TProcedure;

    TForm& form_;
    TButtonDesign design_;
    std::function<void()> onClick_;
    bool enabled_ = true;
    TWindowOwner window_;
};

class TForm
{
public:
    explicit TForm(const TFormDesign& design);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Owned by the form.
    TButton* AddButton(const TButtonDesign& design, std::function<void()> onClick);
    // Nothing in a session without a window.
    void Show();
    // Asks OnCloseQuery; accepted, the window goes (and the event loop ends
    // if it had been shown).
    void Close();
    void SetBusy(bool busy);

    std::function<bool()> OnCloseQuery;
    std::function<bool()> OnEscape;

    // Null once the window is gone.
    HWND__* Handle() const { return window_.get(); }
    HFONT__* Font() const { return font_.get(); }
    const TFontDesign& FontDesign() const { return design_.font; }
    // The font's character height (tmHeight), which the layout scales by.
    int TextHeight() const { return textHeight_; }
    // A size designed for a text height of 13, on this form's screen.
    int Scaled(int designed) const;
    // Esc in the form or one of its children, seen by the event loop before
    // it is dispatched; true when taken.
    bool TakeEscape(HWND__* target);

private:
    friend class TButton;
    struct TProcedure;

    void UseDpi(unsigned dpi);
    void PlaceButton(TButton& button) const;
    void QueryClose();
    void EndSession();
    void Activated(bool active);
    HWND__* FirstFocusable() const;

    TEventLoop& loop_;
    TFormDesign design_;
    TFontOwner font_;
    int textHeight_ = 13;
    int nextButtonId_ = FormFirstButtonId;
    std::vector<TButton*> controls_;                // every button on the form
    std::vector<std::unique_ptr<TButton>> buttons_; // those AddButton() made
    bool busy_ = false;
    bool placed_ = false;
    bool shown_ = false;
    HWND__* focus_ = nullptr; // the child that had focus when the form was left
    TWindowOwner window_;     // last: destroyed first
};

class TTimer
{
public:
    explicit TTimer(std::function<void()> onTimer);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void Start(std::chrono::milliseconds interval);
    void StartOnce(std::chrono::milliseconds delay);
    void Stop();

private:
    friend class TEventLoop;
    void Fire();
    void Arm(std::chrono::milliseconds interval, bool once);

    TEventLoop& loop_;
    std::function<void()> onTimer_;
    std::uintptr_t id_;
    bool once_ = false;
    bool running_ = false;
};

class TProgressDialog
{
public:
    TProgressDialog(TForm& form, const TProgressDialogTexts& texts, std::function<void()> cancel);
    ~TProgressDialog();
    TProgressDialog(const TProgressDialog&) = delete;
    TProgressDialog& operator=(const TProgressDialog&) = delete;

    void Update(const std::string& lines, std::optional<int> percent);
    void Popup();
    void Dismiss();
    void Restart();

    HWND__* Handle() const { return window_.get(); }

private:
    struct TProcedure;

    void Create();
    void Layout();
    void Cancel();
    HWND__* Item(int id) const;

    TEventLoop& loop_;
    TForm& form_;
    TProgressDialogTexts texts_;
    std::function<void()> cancel_;
    std::string lines_;
    bool busyBar_ = false;
    int percent_ = -1;
    TWindowOwner window_; // last: destroyed first
};

class TFrameworkSession
{
public:
    TFrameworkSession(int& argc, char** argv, TSessionKind kind);
    ~TFrameworkSession();
    TFrameworkSession(const TFrameworkSession&) = delete;
    TFrameworkSession& operator=(const TFrameworkSession&) = delete;

    int Run();
    static std::string ExecutablePath();

private:
    std::unique_ptr<TEventLoop> loop_;
};
