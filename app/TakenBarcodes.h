#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// The barcodes of PRODUTO that a generated barcode must not repeat: those
// rows hold that are not the barcode generated for their own CODIGO. A
// placeholder row whose generated barcode is among them would answer the
// scanner with another product, so it keeps its placeholder.
//
// Read once, when first asked, in the transaction given: the committed rows
// and what that transaction wrote. Only the rows whose barcode lies between
// the barcode first asked about and the generated barcode of the largest
// code are read: the walk asks in key order, so every later question is
// about a larger code, whose generated barcode sorts after (the fixed-width
// code follows the same first digit). A later pass that meets a few new
// products therefore reads none of the barcodes earlier passes gave. An
// index on CODIGOBARRA makes that a range scan. Rows that already hold their own generated barcode are left
// out as they are read, so what is kept is only the barcodes held by other
// products, usually none.
class TTakenBarcodes
{
public:
    // The barcode the pass gives a product with a non-negative code.
    using TBarcodeRule = std::function<std::string(std::int32_t code)>;

    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor);

    // True when a row holds this barcode without it being the one generated
    // for the row's own CODIGO. Asked about generated barcodes in ascending
    // order.
    bool HeldByAnotherProduct(std::string_view barcode);

    // Reads the rows from this generated barcode on, when not read yet.
    void Read(std::string_view lowest);
    // The rows read whose barcode lies in the range of generated ones.
    std::uint64_t RowsInRange() const { return rowsInRange_; }

private:
    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TBarcodeRule barcodeFor_;
    bool read_ = false;
    std::uint64_t rowsInRange_ = 0;
    std::vector<std::string> held_; // sorted
};
