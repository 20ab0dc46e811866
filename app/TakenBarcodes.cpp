#include "TakenBarcodes.h"

#include "IBQuery.h"

#include <algorithm>
#include <limits>

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor)
    : database_(database), transaction_(transaction), barcodeFor_(std::move(barcodeFor))
{
}

bool TTakenBarcodes::HeldByAnotherProduct(std::string_view barcode)
{
    Read(barcode);
    return std::binary_search(held_.begin(), held_.end(), barcode);
}

void TTakenBarcodes::Read(std::string_view lowest)
{
    if (read_)
        return;
    const std::string highest = barcodeFor_(std::numeric_limits<std::int32_t>::max());
    TIBQuery inRange(database_, transaction_, "SELECT CODIGO, CODIGOBARRA FROM PRODUTO WHERE CODIGOBARRA BETWEEN ? AND ?",
                     {TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Text});
    inRange.Open({std::string(lowest), highest});
    while (inRange.Next()) {
        ++rowsInRange_;
        const std::string_view barcode = inRange.Text(1);
        const std::int32_t codigo = inRange.Integer(0);
        if (codigo < 0 || barcode != barcodeFor_(codigo))
            held_.emplace_back(barcode);
    }
    std::sort(held_.begin(), held_.end());
    held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
    held_.shrink_to_fit();
    read_ = true;
}
