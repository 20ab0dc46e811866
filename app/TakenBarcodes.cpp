#include "TakenBarcodes.h"

#include "components/IBRangeQuery.h"
#include "components/IBField.h"
#include "components/IBTable.h"

#include <algorithm>
#include <limits>

namespace
{
// The database compares texts padded with blanks to the same length, so
// trailing blanks never tell two barcodes apart.
std::string_view WithoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
}

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor)
    : database_(database), transaction_(transaction), barcodeFor_(std::move(barcodeFor))
{
}

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor,
                               TIBTable& table, const TField& barcode, const TField& codigo, bool barcodeIndexed)
    : TTakenBarcodes(database, transaction, std::move(barcodeFor))
{
    lookedUpAsWritten_ = barcodeIndexed;
    if (lookedUpAsWritten_)
        table.SetWriteGuard(barcode, codigo);
    else
        table.ClearWriteGuard();
}

bool TTakenBarcodes::HeldByAnotherProduct(const std::string& barcode)
{
    if (lookedUpAsWritten_)
        return false;
    Read(barcode);
    return std::binary_search(held_.begin(), held_.end(), barcode);
}

void TTakenBarcodes::Read(const std::string& lowest)
{
    if (!lowestRead_)
        ReadRange(lowest, barcodeFor_(std::numeric_limits<std::int32_t>::max()));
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
    while (inRange.Next()) {
        const std::string_view barcode = WithoutTrailingBlanks(inRange.Text());
        const std::int32_t codigo = inRange.Integer();
        if (codigo < 0 || barcode != barcodeFor_(codigo))
            held_.emplace_back(barcode);
    }
    std::sort(held_.begin(), held_.end());
    held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
    held_.shrink_to_fit();
    lowestRead_ = lowest;
}
