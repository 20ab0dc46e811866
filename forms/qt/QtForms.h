#pragma once

// The framework on Qt (see Forms.h for what each name gives).

#include "FormDesign.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;

class TButton : public QPushButton
{
public:
    TButton(QWidget& form, const TButtonDesign& design, std::function<void()> onClick);

    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Enabled() const { return isEnabled(); }
    void Click() { click(); }
};

class TForm : public QWidget
{
public:
    explicit TForm(const TFormDesign& design);

    // Owned by the form.
    TButton* AddButton(const TButtonDesign& design, std::function<void()> onClick);
    void Show() { show(); }
    void Close() { close(); }
    void SetBusy(bool busy);

    std::function<bool()> OnCloseQuery;
    std::function<bool()> OnEscape;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize outerSize_;
    bool placed_ = false;
};

class TTimer
{
public:
    explicit TTimer(std::function<void()> onTimer);

    void Start(std::chrono::milliseconds interval);
    void StartOnce(std::chrono::milliseconds delay);
    void Stop() { timer_.stop(); }

private:
    QTimer timer_;
};

// Found by a test as the form's child QDialog "progressDialog", with the
// children "progressText", "progressBar" and "cancelButton".
class TProgressDialog : public QDialog
{
public:
    TProgressDialog(TForm& form, const TProgressDialogTexts& texts, std::function<void()> cancel);

    void Update(const std::string& lines, std::optional<int> percent);
    void Popup() { show(); }
    void Dismiss() { hide(); }
    void Restart();
    void reject() override;

private:
    std::function<void()> cancel_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};

class TFrameworkSession
{
public:
    TFrameworkSession(int& argc, char** argv, TSessionKind kind);

    int Run();
    static std::string ExecutablePath();

private:
    // Set up before the QApplication exists: the platform plugin and the
    // message handler of a run without a window.
    struct TBeforeQt
    {
        explicit TBeforeQt(TSessionKind kind);
    };
    TBeforeQt beforeQt_;
    QApplication application_;
};
