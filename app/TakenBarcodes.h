#pragma once

#include "components/TakenBarcodeQuery.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTable;
class TIBTransaction;
class TIntegerField;
class TStringField;

// Which products keep the placeholder because their generated barcode is
// taken: a row with another CODIGO holds it, as the database's equality
// finds it (see TakenBarcodeQuery.h, where the rule is written down with
// the two forms it takes). A placeholder row whose generated barcode is
// taken would answer the scanner with another product.
//
// Where an active index leads with CODIGOBARRA and the press writes, the
// table looks the holders up itself as it writes each group of rows (its
// write guard): among the rows committed by then by anyone, so a holder
// another user committed during the press is seen too. The pass learns of
// a held row from EValueHeld.
//
// Otherwise (no such index, or a preview, which writes nothing) the
// database is asked once, when the walk first needs to know, for the codes
// whose generated barcode is taken, in the press's transaction: what was
// committed when the press began. A press with no placeholder to give
// never asks: without the index, the question scans the table.
class TTakenBarcodes
{
public:
    // For a press on the open table, before its walk: sets its write guard
    // where an active index leads with the barcode column and the press
    // writes, and clears it otherwise. No row may be waiting to be written.
    TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TIBTable& table, const TStringField& barcode,
                   const TIntegerField& codigo, const TGeneratedBarcodeShape& shape, const std::string& placeholder,
                   bool writes);

    // True when the barcode generated for this code is known to be taken
    // before it is written; always false when the writes look the holders up.
    bool HeldByAnotherProduct(std::int32_t codigo);

private:
    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TBarcodeColumns columns_;
    TGeneratedBarcodeShape shape_;
    std::string placeholder_;
    bool barcodeIndexed_;
    bool guarded_ = false;
    std::optional<std::vector<std::int32_t>> takenCodes_; // sorted, once asked
};
