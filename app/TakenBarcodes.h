#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
// A barcode is held as the database's equality finds it, which pads the
// shorter text with blanks: a row holding "7000000003004 " holds
// "7000000003004" for every lookup at the checkout.
//
// Read in the transaction given (the committed rows and what that
// transaction wrote), in ranges of the barcodes a pass can generate: the
// first question reads from its barcode up to the generated barcode of the
// largest code, and a later question about a smaller barcode reads the rows
// below what was read. A walk in code order therefore reads one range, and
// a later pass that meets a few new products with high codes reads none of
// the barcodes earlier passes gave; a walk in another order (a key that does
// not start with CODIGO, or no key) still finds every holder. An index on
// CODIGOBARRA makes each read a range scan. Rows that hold their own
// generated barcode are left out as they are read, so what is kept is only
// the barcodes held by other products, usually none.
class TTakenBarcodes
{
public:
    // The barcode the pass gives a product with a non-negative code.
    using TBarcodeRule = std::function<std::string(std::int32_t code)>;

    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor);

    // True when a row holds this generated barcode without it being the one
    // generated for the row's own CODIGO.
    bool HeldByAnotherProduct(const std::string& barcode);

    // Reads the rows from this generated barcode up to those already read
    // (or to the largest generated barcode), when not read yet.
    void Read(const std::string& lowest);
    // The rows read whose barcode lies in the ranges read.
    std::uint64_t RowsInRange() const { return rowsInRange_; }

private:
    void ReadRange(const std::string& lowest, const std::string& highest);

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TBarcodeRule barcodeFor_;
    std::optional<std::string> lowestRead_;
    std::uint64_t rowsInRange_ = 0;
    std::vector<std::string> held_; // sorted, without trailing blanks
};
