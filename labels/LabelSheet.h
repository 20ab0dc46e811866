#pragma once

#include <optional>
#include <span>
#include <string_view>

// A sheet of self-adhesive labels: the page, and where its labels lie on it.
// Lengths in millimetres; labels are counted left to right, then top to
// bottom, from 1.
struct TLabelSheet
{
    std::string_view name; // as --folha takes it
    double pageWidth;
    double pageHeight;
    unsigned columns;
    unsigned rows;
    double labelWidth;
    double labelHeight;
    double leftMargin; // page edge to the first column's left edge
    double topMargin;  // page edge to the first row's top edge
    double columnPitch; // one label's left edge to the next one's
    double rowPitch;
    // The symbol's module width: what fits the label with its quiet zones.
    double moduleWidth;
    // The text sizes, in points: the product's name and its price.
    double nameFontSize;
    double priceFontSize;

    unsigned LabelsPerSheet() const { return columns * rows; }
};

// Every sheet the labels can be printed on; the first is the default.
std::span<const TLabelSheet> LabelSheets();
const TLabelSheet& DefaultLabelSheet();
std::optional<TLabelSheet> LabelSheetNamed(std::string_view name);
