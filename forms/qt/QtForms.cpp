#include "Forms.h"

#include "Cp1252.h"
#include "ScreenPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdlib>

namespace
{
// A font's height in points from its designed height in pixels at 96 pixels
// per inch; Qt scales points to the screen.
int PointsAt96(int pixelHeight)
{
    return std::abs(pixelHeight) * 72 / 96;
}

QtMessageHandler qtHandler = nullptr;

// Qt's own notes about the missing desktop session (no XDG_RUNTIME_DIR under
// cron, for one) would mix with the error text a script reads on standard
// error; only Qt's critical and fatal messages still go there.
void DropQtNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtHandler(type, context, message);
}
}

TButton::TButton(QWidget& form, const TButtonDesign& design, std::function<void()> onClick)
    : QPushButton(FromCp1252(design.caption), &form)
{
    setGeometry(design.left, design.top, design.width, design.height);
    connect(this, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
}

TForm::TForm(const TFormDesign& design) : outerSize_(design.outerWidth, design.outerHeight)
{
    setWindowTitle(FromCp1252(design.caption));
    QFont font(FromCp1252(design.font.name));
    font.setPointSize(PointsAt96(design.font.height));
    setFont(font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(outerSize_);
}

TButton* TForm::AddButton(const TButtonDesign& design, std::function<void()> onClick)
{
    return new TButton(*this, design, std::move(onClick)); // owned by the form
}

void TForm::SetBusy(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The designed size is the outer one, frame included; the window opens
    // centred on the screen rather than at its designed position.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    resize(outerSize_.shrunkBy(frame));
    CentreOnScreen(*this);
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (OnCloseQuery && !OnCloseQuery()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && OnEscape && OnEscape())
        return;
    QWidget::keyPressEvent(event);
}

TTimer::TTimer(std::function<void()> onTimer)
{
    QObject::connect(&timer_, &QTimer::timeout, [onTimer = std::move(onTimer)] { onTimer(); });
}

void TTimer::Start(std::chrono::milliseconds interval)
{
    timer_.setSingleShot(false);
    timer_.start(interval);
}

void TTimer::StartOnce(std::chrono::milliseconds delay)
{
    timer_.setSingleShot(true);
    timer_.start(delay);
}

TFrameworkSession::TBeforeQt::TBeforeQt(TSessionKind kind)
{
    if (kind != TSessionKind::WithoutWindow)
        return;
    // Chosen before the Qt application exists, and over whatever the
    // environment says: this run must start where no display server exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(DropQtNotes);
}

TFrameworkSession::TFrameworkSession(int& argc, char** argv, TSessionKind kind)
    : beforeQt_(kind), application_(argc, argv)
{
}

int TFrameworkSession::Run()
{
    return application_.exec();
}

std::string TFrameworkSession::ExecutablePath()
{
    return ToCp1252(QCoreApplication::applicationFilePath());
}

void PostToWindowThread(std::function<void()> work) noexcept
{
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void HandleEventsOnce()
{
    // Not a QEventLoop: once the application is told to end, nested event
    // loops return at once, and a wait for a press must not.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QuitEventLoop()
{
    QCoreApplication::exit(0);
}
