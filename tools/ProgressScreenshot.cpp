// Takes the picture of the progress dialog the README shows: the real window
// presses Ok on a real catalogue, and once the dialog has counted some rows
// the window and the dialog over it are drawn into a PNG file.
//
//   progress_screenshot DATABASE OUTPUT.png

#include "Application.h"
#include "Cp1252.h"
#include "FramedWindow.h"
#include "Unit1.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
// The press's closing message is not part of the picture.
class TQuietBoxes : public TMessageBoxes
{
public:
    void ShowMessage(const std::string&, const std::string& text) override
    {
        std::printf("%s\n", qPrintable(FromCp1252(text)));
    }
    void ShowError(const std::string&, const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(FromCp1252(text)));
    }
};
}

int main(int argc, char* argv[])
{
    QApplication qtApplication(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: progress_screenshot DATABASE OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const auto folder = std::filesystem::temp_directory_path() / "atualizabarras-screenshot";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tovarind.txt") << argv[1] << "\n";
    std::filesystem::current_path(folder);

    TApplication application("AtualizaBarras", std::make_unique<TQuietBoxes>());
    TForm1 form(application);
    form.show();

    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = form.findChild<QDialog*>("progressDialog");
        if (!dialog || !dialog->isVisible())
            return;
        const QString text = dialog->findChild<QLabel*>("progressText")->text();
        // Some barcodes written, so the picture shows the counts moving, and
        // where the products were counted, the time left too.
        const QString written = text.section('\n', 0, 0);
        if (!written.contains("gravados: ") || written.endsWith("gravados: 0") || written.contains("gravados: 0 de"))
            return;
        if (written.contains(" de ") && !text.contains("Tempo restante"))
            return;
        watch.stop();
        QPixmap picture = Framed(form);
        const QPixmap over = Framed(*dialog);
        QPainter painter(&picture);
        // Centred over the window, as the dialog opens.
        painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2, over);
        painter.end();
        saved = picture.save(output);
        dialog->findChild<QPushButton*>("cancelButton")->click();
    });
    watch.start(200);
    QTimer::singleShot(0, &form, [&] {
        form.Button1->click();
        QCoreApplication::quit();
    });
    qtApplication.exec();
    if (!saved) {
        std::fprintf(stderr, "the progress dialog was not seen with rows written; a larger catalogue is needed\n");
        return 1;
    }
    std::printf("saved %s\n", qPrintable(output));
    return 0;
}
