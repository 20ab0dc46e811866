// The progress dialog over the window at a third, two thirds and the end of
// a long press played from readings (ProgressTimeline.h), drawn off screen
// into OUTPUT-third.png, OUTPUT-two-thirds.png and OUTPUT-end.png.
//
//   progress_phases OUTPUT

#include "Application.h"
#include "Cp1252.h"
#include "FramedWindow.h"
#include "ProgressTimeline.h"
#include "Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>

#include <cstdio>

namespace
{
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
