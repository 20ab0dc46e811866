// The progress dialog over the window at a third, two thirds and the end of
// a long press played from readings (ProgressTimeline.h), drawn off screen
// into OUTPUT-third.png, OUTPUT-two-thirds.png and OUTPUT-end.png.
//
//   progress_phases OUTPUT

#include "Application.h"
#include "Cp1252.h"
#include "ProgressTimeline.h"
#include "Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <cstdio>

namespace
{
// The offscreen platform has no window manager: a window's caption is
// drawn by Qt's own title bar, above the window's real contents.
QPixmap Framed(QWidget& window)
{
    const QPixmap contents = window.grab();
    QStyleOptionTitleBar title;
    title.initFrom(&window);
    title.text = window.windowTitle();
    title.titleBarState = Qt::WindowActive;
    title.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    title.state |= QStyle::State_Active;
    const int height = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, &window);
    title.rect = QRect(0, 0, contents.width() / contents.devicePixelRatio(), height);

    QPixmap framed(QSize(title.rect.width() + 2, height + contents.height() / contents.devicePixelRatio() + 2));
    framed.fill(Qt::darkGray);
    QPainter painter(&framed);
    painter.translate(1, 1);
    window.style()->drawComplexControl(QStyle::CC_TitleBar, &title, &painter, &window);
    painter.drawPixmap(0, height, contents);
    return framed;
}

class TQuietBoxes : public TMessageBoxes
{
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowError(const std::string&, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(FromCp1252(text)));
    }
};
}

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: progress_phases OUTPUT\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    TApplication application("AtualizaBarras", std::make_unique<TQuietBoxes>());
    TForm1 form(application);
    form.show();

    int saved = 0;
    RunTimelinePress(form, *form.Button1, [&](const char* phase) {
        auto* dialog = form.findChild<QDialog*>("progressDialog");
        if (!dialog || !dialog->isVisible()) {
            std::fprintf(stderr, "no progress dialog at %s\n", phase);
            return;
        }
        QPixmap picture = Framed(form);
        const QPixmap over = Framed(*dialog);
        QPainter painter(&picture);
        // Centred over the window, as the dialog opens.
        painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
        painter.end();
        const QString file = output + "-" + phase + ".png";
        if (picture.save(file)) {
            std::printf("%s\n", qPrintable(file));
            ++saved;
        }
    });
    return saved == 3 ? 0 : 1;
}
