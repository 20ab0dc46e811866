#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIBDatabase;
class TIBTable;
class TIBTransaction;
class TIntegerField;
class TStringField;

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
// Without such an index a lookup would scan the table, and so does the
// table's own read of the placeholders: it brings along the rows holding a
// barcode of the generated range (see AskTableForHolders), and gives them
// before the placeholders. The pass tells of each row it leaves
// (RowLeft), so the holders among them are known before it asks about any
// barcode. A table without a primary key cannot do so (its rows come in
// the order stored): the holders are then read apart, as a preview does
// below. Either way what is read is what was committed when the press
// began (its transaction).
//
// A preview writes nothing, so no write guard would ever look a holder up:
// where the table did not bring them, it reads the holders instead, in
// ranges of the barcodes a pass can generate: the first question reads
// from its barcode up to the generated barcode of the largest code, and a
// later question about a smaller barcode reads the rows below what was
// read.
//
// Rows that hold their own generated barcode are left out as they are read,
// so what is kept is only the barcodes held by other products, usually none.
class TTakenBarcodes
{
public:
    // The barcode the pass gives a product with a non-negative code.
    using TBarcodeRule = std::function<std::string(std::int32_t code)>;

    // What the rule gives a non-negative code: the prefix, the code's
    // decimal digits zero-padded to codeDigits, then one check digit.
    struct TBarcodeShape
    {
        std::string prefix;
        unsigned codeDigits;
    };

    // Before the table opens: where it will scan for its filter's rows, it
    // reads along the rows holding a barcode the rule can give, but for
    // those whose barcode begins with their own code's stem (no holder: the
    // stem names one code), which after a pass are most of them.
    static void AskTableForHolders(TIBTable& table, const TStringField& barcode, const TIntegerField& codigo,
                                   const TBarcodeRule& barcodeFor, const TBarcodeShape& shape);

    // For a press on the open table, before its walk: sets its write guard
    // where an active index leads with the barcode column and the press
    // writes, and clears it otherwise. No row may be waiting to be written.
    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TBarcodeRule barcodeFor, TIBTable& table,
                   const TStringField& barcode, const TIntegerField& codigo, bool writes);

    // The pass leaves this row as it is; it may hold a barcode.
    void RowLeft(std::int32_t codigo, std::string_view barcode);

    // True when this generated barcode is known to be taken before it is
    // written; always false when the writes look the holders up.
    bool HeldByAnotherProduct(const std::string& barcode);

private:
    enum class TSource { WriteGuard, TableWalk, RangeRead };

    // Keeps the barcode when it is one a pass can generate and not this
    // product's own; the held barcodes are sorted again when next asked.
    void Note(std::int32_t codigo, std::string_view barcode);
    void SortHeld();
    // Reads the rows from this generated barcode up to those already read
    // (or to the largest generated barcode), when not read yet.
    void Read(const std::string& lowest);
    void ReadRange(const std::string& lowest, const std::string& highest);

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TBarcodeRule barcodeFor_;
    std::string lowestGenerated_;
    std::string highestGenerated_;
    TSource source_ = TSource::RangeRead;
    std::optional<std::string> lowestRead_;
    std::vector<std::string> held_; // without trailing blanks
    bool heldSorted_ = true;
};
