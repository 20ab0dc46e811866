#pragma once

// What a person sees of a label file, through the reference readers: qpdf
// checks the file, pdfinfo gives the pages' sizes, pdftotext the text,
// pdftoppm renders the pages and zbarimg scans each label's symbol.

#include "LabelSheet.h"
#include "ScriptRun.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

inline TScriptRunResult RunReader(const std::string& tool, const std::filesystem::path& folder, const QStringList& arguments)
{
    return RunProgram(tool, folder, arguments, {});
}

inline QString Arg(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The pages' sizes in millimetres, as pdfinfo reads them.
inline std::vector<std::pair<double, double>> PageSizes(const std::filesystem::path& pdf)
{
    const auto info = RunReader("pdfinfo", pdf.parent_path(), {"-f", "1", "-l", "100000", Arg(pdf)});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    std::vector<std::pair<double, double>> sizes;
    const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (auto at = std::sregex_iterator(info.out.begin(), info.out.end(), size); at != std::sregex_iterator(); ++at)
        sizes.emplace_back(std::stod((*at)[1]) * 25.4 / 72, std::stod((*at)[2]) * 25.4 / 72);
    return sizes;
}

// The file's text as pdftotext reads it, in UTF-8.
inline std::string PdfText(const std::filesystem::path& pdf)
{
    const auto text = RunReader("pdftotext", pdf.parent_path(), {"-enc", "UTF-8", Arg(pdf), "-"});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    return text.out;
}

// One page rendered at `dpi`, whole or the part given in pixels.
inline QImage RenderedPage(const std::filesystem::path& pdf, int page, int dpi, QStringList crop = {})
{
    const std::filesystem::path stem = pdf.parent_path() / ("render-" + std::to_string(page) + "-" + std::to_string(dpi));
    QStringList arguments{"-r", QString::number(dpi), "-png", "-f", QString::number(page), "-l", QString::number(page), "-singlefile"};
    arguments += crop;
    arguments += {Arg(pdf), Arg(stem)};
    const auto render = RunReader("pdftoppm", pdf.parent_path(), arguments);
    EXPECT_EQ(render.exitStatus, 0) << render.err;
    QImage image(Arg(stem.string() + ".png"));
    EXPECT_FALSE(image.isNull()) << "pdftoppm rendered nothing";
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// What zbarimg reads in an image file: "EAN-13:..." a line per symbol.
inline std::string ScannedSymbols(const std::filesystem::path& image)
{
    const auto scan = RunReader("zbarimg", image.parent_path(), {"-q", Arg(image)});
    return scan.out;
}

// Each label's symbol as zbarimg reads it, in the order of the labels:
// every page rendered at `dpi`, every label cut out of it and scanned alone
// (a page's symbols scanned at once come in no set order). A label where
// zbarimg finds nothing, or more than one symbol, gives what it found.
inline std::vector<std::string> ScannedLabels(const std::filesystem::path& pdf, const TLabelSheet& sheet,
                                              unsigned firstLabel, std::size_t labels, int dpi = 200)
{
    std::vector<std::string> scanned;
    const double pixelsPerMm = dpi / 25.4;
    unsigned slot = firstLabel - 1;
    int page = 1;
    QImage image = RenderedPage(pdf, page, dpi);
    for (std::size_t label = 0; label < labels; ++label) {
        if (slot == sheet.LabelsPerSheet()) {
            slot = 0;
            image = RenderedPage(pdf, ++page, dpi);
        }
        const double left = sheet.leftMargin + (slot % sheet.columns) * sheet.columnPitch;
        const double top = sheet.topMargin + (slot / sheet.columns) * sheet.rowPitch;
        const QRect area(static_cast<int>(std::floor(left * pixelsPerMm)), static_cast<int>(std::floor(top * pixelsPerMm)),
                         static_cast<int>(std::ceil(sheet.labelWidth * pixelsPerMm)),
                         static_cast<int>(std::ceil(sheet.labelHeight * pixelsPerMm)));
        const std::filesystem::path cut = pdf.parent_path() / ("label-" + std::to_string(label) + ".png");
        EXPECT_TRUE(image.copy(area).save(Arg(cut)));
        std::string symbol = ScannedSymbols(cut);
        if (!symbol.empty() && symbol.back() == '\n')
            symbol.pop_back();
        scanned.push_back(symbol);
        std::filesystem::remove(cut);
        ++slot;
    }
    return scanned;
}
