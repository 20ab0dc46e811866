#include "LabelPrinter.h"

#include "Ean13Symbol.h"
#include "HelveticaMetrics.h"
#include "Price.h"
#include "UserTexts.h"

#include <stdexcept>

namespace
{
constexpr double PointsPerMillimetre = 72.0 / 25.4;
constexpr char Ellipsis = '\x85'; // WinAnsi

// The label's layout, in millimetres from its bottom left corner, and its
// fonts' heights as fractions of their size (Helvetica's cap height and
// descender).
constexpr double TextInset = 1.2;        // the name's and price's room from the sides
constexpr double TopInset = 1.0;         // above the name's capitals
constexpr double BottomInset = 1.0;      // below the price's baseline
constexpr double CapHeight = 0.718;
constexpr double Descender = 0.207;
constexpr double GapBelowName = 0.4;
constexpr double GapAbovePrice = 0.6;
// The digits' size and how far the guard bars reach below the others, in
// modules, as GS1 draws them.
constexpr double DigitSizeModules = 8.0;
constexpr double GuardExtensionModules = 5.0;
constexpr double DigitHeight = 0.703;    // Helvetica's figure height
constexpr double DigitWidth = 0.556;     // every Helvetica figure's advance
// From the bars' foot down to the digits' baseline: their height and a module.
constexpr double DigitsDropModules = DigitHeight * DigitSizeModules + 1.0;

double Points(double millimetres)
{
    return millimetres * PointsPerMillimetre;
}

std::string Number(double value)
{
    return PdfNumber(value);
}

// A line of text centred on `centre` (points), its baseline at `baseline`.
std::string CentredText(const char* font, double size, THelvetica metrics, const std::string& text, double centre,
                        double baseline)
{
    const double left = centre - HelveticaTextWidth(metrics, text, size) / 2;
    return "BT /" + std::string(font) + " " + Number(size) + " Tf " + Number(left) + " " + Number(baseline) + " Td " +
           PdfString(text) + " Tj ET\n";
}

// The symbol drawn in modules: the bars from y = 0 up to barHeight, the
// guards from below, the digits under the bars. The caller has scaled and
// moved the coordinates to the symbol's left edge, at the bars' foot.
std::string Symbol(const TEan13Symbol& symbol, double barHeight)
{
    std::string drawing;
    for (const TEan13Symbol::TBar& bar : symbol.BarList()) {
        const double bottom = bar.guard ? -GuardExtensionModules : 0.0;
        drawing += std::to_string(bar.start) + " " + Number(bottom) + " " + std::to_string(bar.width) + " " +
                   Number(barHeight - bottom) + " re\n";
    }
    drawing += "f\n";
    // Each digit centred on its place, the figures' tops a module below the
    // bars: figures are all one width, so a spacing makes a run of them step
    // seven modules, and each half is one run.
    const double advance = DigitWidth * DigitSizeModules;
    const std::string& digits = symbol.Digits();
    const auto left = [&](unsigned digit) { return TEan13Symbol::DigitCentre(digit) - advance / 2; };
    drawing += "BT /F1 " + Number(DigitSizeModules) + " Tf " + Number(7.0 - advance) + " Tc " + Number(left(0)) + " " +
               Number(-DigitsDropModules) + " Td " + PdfString(digits.substr(0, 1)) + " Tj " +
               Number(left(1) - left(0)) + " 0 Td " + PdfString(digits.substr(1, 6)) + " Tj " +
               Number(left(7) - left(1)) + " 0 Td " + PdfString(digits.substr(7, 6)) + " Tj ET\n";
    return drawing;
}
}

std::string FittedName(std::string_view name, double width, double fontSize)
{
    std::string fitted;
    for (char c : name)
        fitted += WinAnsiHasCharacter(static_cast<unsigned char>(c)) ? c : '?';
    const auto trimmed = [](std::string& text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        while (!text.empty() && text.front() == ' ')
            text.erase(text.begin());
    };
    trimmed(fitted);
    if (HelveticaTextWidth(THelvetica::Regular, fitted, fontSize) <= width)
        return fitted;
    const double room = width - HelveticaTextWidth(THelvetica::Regular, std::string(1, Ellipsis), fontSize);
    while (!fitted.empty() && HelveticaTextWidth(THelvetica::Regular, fitted, fontSize) > room)
        fitted.pop_back();
    trimmed(fitted);
    return fitted + Ellipsis;
}

TLabelPrinter::TLabelPrinter(const TLabelSheet& sheet, unsigned firstLabel, std::function<void(std::string_view)> write)
    : sheet_(sheet), slot_(firstLabel - 1), pdf_(std::move(write))
{
    if (firstLabel < 1 || firstLabel > sheet.LabelsPerSheet())
        throw std::out_of_range("TLabelPrinter: the sheet has no label " + std::to_string(firstLabel));
}

void TLabelPrinter::Add(const TLabel& label)
{
    const TEan13Symbol symbol(label.barcode);
    const unsigned column = slot_ % sheet_.columns;
    const unsigned row = slot_ / sheet_.columns;
    // The label's corners, in millimetres from the page's bottom left.
    const double left = sheet_.leftMargin + column * sheet_.columnPitch;
    const double bottom = sheet_.pageHeight - sheet_.topMargin - row * sheet_.rowPitch - sheet_.labelHeight;
    const double centre = left + sheet_.labelWidth / 2;
    const double top = bottom + sheet_.labelHeight;

    const double nameSize = sheet_.nameFontSize / PointsPerMillimetre; // in millimetres
    const double priceSize = sheet_.priceFontSize / PointsPerMillimetre;
    const double nameBaseline = top - TopInset - CapHeight * nameSize;
    const double priceBaseline = bottom + BottomInset;

    const std::string name = FittedName(label.name, Points(sheet_.labelWidth - 2 * TextInset), sheet_.nameFontSize);
    if (!name.empty())
        page_ += CentredText("F1", sheet_.nameFontSize, THelvetica::Regular, name, Points(centre), Points(nameBaseline));

    // The symbol: the bars from just under the name down to the digits,
    // which sit above the price.
    const double module = sheet_.moduleWidth;
    const double digitsBottom = priceBaseline + CapHeight * priceSize + GapAbovePrice;
    const double barsFoot = digitsBottom + DigitsDropModules * module;
    const double barsTop = nameBaseline - Descender * nameSize - GapBelowName;
    const double symbolLeft = centre - (TEan13Symbol::Modules / 2.0) * module
                              + (TEan13Symbol::LeftQuietZone - TEan13Symbol::RightQuietZone) / 2.0 * module;
    page_ += "q " + Number(Points(module)) + " 0 0 " + Number(Points(module)) + " " + Number(Points(symbolLeft)) + " " +
             Number(Points(barsFoot)) + " cm\n" + Symbol(symbol, (barsTop - barsFoot) / module) + "Q\n";

    if (label.price) {
        if (const auto amount = BrazilianAmount(*label.price))
            page_ += CentredText("F2", sheet_.priceFontSize, THelvetica::Bold, PriceLabelText(*amount), Points(centre),
                                 Points(priceBaseline));
    }

    ++labels_;
    if (++slot_ == sheet_.LabelsPerSheet())
        FlushPage();
}

void TLabelPrinter::FlushPage()
{
    pdf_.AddPage(Points(sheet_.pageWidth), Points(sheet_.pageHeight), page_);
    page_.clear();
    slot_ = 0;
}

void TLabelPrinter::Finish()
{
    if (labels_ == 0)
        throw std::logic_error("TLabelPrinter::Finish: no label added");
    if (!page_.empty())
        FlushPage();
    pdf_.Finish();
}
