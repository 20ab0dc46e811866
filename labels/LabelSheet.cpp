#include "LabelSheet.h"

#include <array>

namespace
{
// The nominal EAN-13 module is 0.33 mm; a symbol may be printed from 80% of
// that up. On the 38.1 mm label the symbol with its quiet zones (113
// modules) takes 33.9 mm at 0.30 mm (91%), leaving 2.1 mm either side for
// the printer's drift; the wider labels take the nominal size.
constexpr std::array Sheets = {
    TLabelSheet{.name = "a4-65",
                .pageWidth = 210.0, .pageHeight = 297.0, .columns = 5, .rows = 13,
                .labelWidth = 38.1, .labelHeight = 21.2, .leftMargin = 4.75, .topMargin = 10.7,
                .columnPitch = 40.6, .rowPitch = 21.2, .moduleWidth = 0.30,
                .nameFontSize = 6.5, .priceFontSize = 8.0},
    TLabelSheet{.name = "carta-30",
                .pageWidth = 215.9, .pageHeight = 279.4, .columns = 3, .rows = 10,
                .labelWidth = 66.675, .labelHeight = 25.4, .leftMargin = 4.7625, .topMargin = 12.7,
                .columnPitch = 69.85, .rowPitch = 25.4, .moduleWidth = 0.33,
                .nameFontSize = 8.0, .priceFontSize = 10.0},
};
}

std::span<const TLabelSheet> LabelSheets()
{
    return Sheets;
}

const TLabelSheet& DefaultLabelSheet()
{
    return Sheets[0];
}

std::optional<TLabelSheet> LabelSheetNamed(std::string_view name)
{
    for (const TLabelSheet& sheet : Sheets) {
        if (sheet.name == name)
            return sheet;
    }
    return std::nullopt;
}
