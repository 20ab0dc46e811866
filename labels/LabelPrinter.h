#pragma once

#include "LabelSheet.h"
#include "PdfWriter.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What one label shows.
struct TLabel
{
    std::string name;    // Windows-1252, cut to the label's width when longer
    std::string barcode; // thirteen digits, the last their EAN-13 check digit
    std::optional<std::string> price; // as the database gives it in text; none: no price line
};

// Lays labels out on sheets, in the order added, and writes them as a PDF
// through `write` a page at a time: a page is written once it is full, so
// memory holds one page whatever the number of labels. Each label: the
// name on top, centred, cut with an ellipsis to fit; the EAN-13 symbol with
// its quiet zones and its digits under it; the price, in bold, at the
// bottom. The bars are filled rectangles, sharp at any resolution.
class TLabelPrinter
{
public:
    // firstLabel: where the first sheet starts, from 1 (its earlier labels
    // were used already); the sheets after it start at their first.
    // Raises std::out_of_range when the sheet has no such label.
    TLabelPrinter(const TLabelSheet& sheet, unsigned firstLabel, std::function<void(std::string_view)> write);

    // Raises EEan13Digits for a barcode that is not an EAN-13.
    void Add(const TLabel& label);
    // The last page and the file's end; once, after at least one label.
    void Finish();

    std::uint64_t Labels() const { return labels_; }

private:
    void FlushPage();

    TLabelSheet sheet_;
    unsigned slot_; // on the current page, from 0
    std::string page_;
    std::uint64_t labels_ = 0;
    TPdfWriter pdf_;
};

// The name as it fits a line `width` points wide in Helvetica at fontSize:
// bytes the font's encoding lacks become "?", blanks at the ends go, and a
// name too long is cut and ends in an ellipsis.
std::string FittedName(std::string_view name, double width, double fontSize);
