#include "TakenBarcodes.h"

#include "client/SqlIdentifier.h"
#include "components/IBField.h"
#include "components/IBRangeQuery.h"
#include "components/IBTable.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr std::int32_t LargestCode = std::numeric_limits<std::int32_t>::max();

// The database compares texts padded with blanks to the same length, so
// trailing blanks never tell two barcodes apart.
std::string_view WithoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
}

void TTakenBarcodes::AskTableForHolders(TIBTable& table, const TStringField& barcode, const TIntegerField& codigo,
                                        const TBarcodeRule& barcodeFor, const TBarcodeShape& shape)
{
    // Generated barcodes are digits of one length: the smallest code's
    // sorts first in every collation, the largest code's last. A row whose
    // barcode begins with its own code's stem, worked out as the rule does
    // for codes from 0 up, holds no other code's barcode; for other codes
    // (negative, past the largest, NULL) what is worked out is no generated
    // barcode's stem, so leaving such rows out loses no holder either. The
    // rows that come are a superset, each tested again as the pass leaves
    // it (Note).
    const std::string column = QuoteIdentifier(barcode.FieldName());
    const std::string stemLength = std::to_string(shape.prefix.size() + shape.codeDigits);
    table.SetFilterAlsoWhenScanned(
        column + " BETWEEN ? AND ? AND SUBSTRING(" + column + " FROM 1 FOR " + stemLength +
            ") IS DISTINCT FROM CAST(? AS VARCHAR(" + std::to_string(shape.prefix.size()) + ")) || LPAD(CAST(" +
            QuoteIdentifier(codigo.FieldName()) + " AS VARCHAR(20)), " + std::to_string(shape.codeDigits) + ", '0')",
        {barcodeFor(0), barcodeFor(LargestCode), shape.prefix});
}

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor,
                               TIBTable& table, const TStringField& barcode, const TIntegerField& codigo, bool writes)
    : database_(database), transaction_(transaction), barcodeFor_(std::move(barcodeFor)),
      lowestGenerated_(barcodeFor_(0)), highestGenerated_(barcodeFor_(LargestCode))
{
    if (table.FilterIndexed() && writes) {
        source_ = TSource::WriteGuard;
        table.SetWriteGuard(barcode, codigo);
        return;
    }
    table.ClearWriteGuard();
    if (table.FilterAlsoRead())
        source_ = TSource::TableWalk;
}

void TTakenBarcodes::RowLeft(std::int32_t codigo, std::string_view barcode)
{
    if (source_ == TSource::TableWalk)
        Note(codigo, barcode);
}

bool TTakenBarcodes::HeldByAnotherProduct(const std::string& barcode)
{
    if (source_ == TSource::WriteGuard)
        return false;
    if (source_ == TSource::RangeRead)
        Read(barcode);
    if (!heldSorted_)
        SortHeld();
    return std::binary_search(held_.begin(), held_.end(), barcode);
}

void TTakenBarcodes::Note(std::int32_t codigo, std::string_view barcode)
{
    barcode = WithoutTrailingBlanks(barcode);
    // Only a barcode equal to a generated one byte for byte (trailing
    // blanks aside) can be asked about; the placeholders the table reads
    // with the holders are no barcode a pass gives.
    if (barcode < lowestGenerated_ || barcode > highestGenerated_)
        return;
    if (codigo < 0 || barcode != barcodeFor_(codigo)) {
        held_.emplace_back(barcode);
        heldSorted_ = false;
    }
}

void TTakenBarcodes::SortHeld()
{
    std::sort(held_.begin(), held_.end());
    held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
    held_.shrink_to_fit();
    heldSorted_ = true;
}

void TTakenBarcodes::Read(const std::string& lowest)
{
    if (!lowestRead_)
        ReadRange(lowest, highestGenerated_);
    else if (lowest < *lowestRead_)
        // Up to the rows already read, both ends included: a row read twice
        // is kept once.
        ReadRange(lowest, *lowestRead_);
}

void TTakenBarcodes::ReadRange(const std::string& lowest, const std::string& highest)
{
    // A later pass may find hundreds of thousands of rows in range: they come
    // packed, thousands a request over a network.
    TIBRangeQuery inRange(database_, transaction_, "PRODUTO", "CODIGO", "CODIGOBARRA");
    inRange.Open(lowest, highest);
    while (inRange.Next())
        Note(inRange.Integer(), inRange.Text());
    SortHeld();
    lowestRead_ = lowest;
}
