#include "TakenBarcodes.h"

#include "IBRangeQuery.h"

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
    // A later pass may find hundreds of thousands of rows in range: they come
    // packed, thousands a request over a network.
    TIBRangeQuery inRange(database_, transaction_, "PRODUTO", "CODIGO", "CODIGOBARRA");
    inRange.Open(std::string(lowest), highest);
    while (inRange.Next()) {
        ++rowsInRange_;
        const std::string_view barcode = inRange.Text();
        const std::int32_t codigo = inRange.Integer();
        if (codigo < 0 || barcode != barcodeFor_(codigo))
            held_.emplace_back(barcode);
    }
    std::sort(held_.begin(), held_.end());
    held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
    held_.shrink_to_fit();
    read_ = true;
}
