// Pictures of the program's real windows for the documentation, drawn by Qt
// without any display: barras_screenshot VIEW FILE.png
#include "Application.h"
#include "Unit1.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace
{
// The picture of one view: the real widget, shown off screen, then grabbed.
using TView = std::function<QPixmap(TApplication&)>;

const std::map<std::string, TView>& Views()
{
    static const std::map<std::string, TView> views = {
        {"janela",
         [](TApplication& application) {
             TForm1 form(application);
             form.show();
             QApplication::processEvents();
             return form.grab();
         }},
    };
    return views;
}

int Usage()
{
    std::fputs("usage: barras_screenshot VIEW FILE.png\nviews:", stderr);
    for (const auto& [name, view] : Views())
        std::fprintf(stderr, " %s", name.c_str());
    std::fputs("\n", stderr);
    return 64;
}
}

int main(int argc, char* argv[])
{
    // The same picture on every machine, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApplication(argc, argv);
    if (argc != 3)
        return Usage();
    const auto view = Views().find(argv[1]);
    if (view == Views().end())
        return Usage();
    TApplication application("Atualizabarras");
    const QPixmap picture = view->second(application);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "barras_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
