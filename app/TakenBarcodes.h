#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TField;
class TIBDatabase;
class TIBTable;
class TIBTransaction;

// The barcodes of PRODUTO that a generated barcode must not repeat: a
// barcode is taken when a row with another CODIGO holds it, as the
// database's equality finds it (which pads the shorter text with blanks: a
// row holding "7000000003004 " holds "7000000003004" for every lookup at the
// checkout). A placeholder row whose generated barcode is taken would answer
// the scanner with another product, so it keeps its placeholder.
//
// Where an active index leads with CODIGOBARRA, the table looks the holders
// up itself as it writes each group of rows (its write guard): one index
// lookup a row, in the request that writes them, among the rows committed
// by then by anyone, so a holder another user committed during the press
// is seen too. The pass learns of a held row from EValueHeld.
//
// Without such an index a lookup would scan the table, so the holders are
// read here instead, in the press's transaction (what was committed when it
// began), in ranges of the barcodes a pass can generate: the first question
// reads from its barcode up to the generated barcode of the largest code,
// and a later question about a smaller barcode reads the rows below what
// was read. Rows that hold their own generated barcode are left out as they
// are read, so what is kept is only the barcodes held by other products,
// usually none.
class TTakenBarcodes
{
public:
    // The barcode the pass gives a product with a non-negative code.
    using TBarcodeRule = std::function<std::string(std::int32_t code)>;

    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor);
    // For a press on the open table: sets its write guard where an active
    // index leads with the barcode column, and clears it otherwise. No row
    // of the table may be waiting to be written.
    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor, TIBTable& table,
                   const TField& barcode, const TField& codigo, bool barcodeIndexed);

    // True when this generated barcode is known to be taken before it is
    // written; always false when the writes look the holders up.
    bool HeldByAnotherProduct(const std::string& barcode);

private:
    // Reads the rows from this generated barcode up to those already read
    // (or to the largest generated barcode), when not read yet.
    void Read(const std::string& lowest);
    void ReadRange(const std::string& lowest, const std::string& highest);

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TBarcodeRule barcodeFor_;
    bool lookedUpAsWritten_ = false;
    std::optional<std::string> lowestRead_;
    std::vector<std::string> held_; // sorted, without trailing blanks
};
