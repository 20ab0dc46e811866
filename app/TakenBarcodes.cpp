/*
 * Finds out whether a generated barcode is taken in one of two ways, chosen at construction: the
 * table's write guard checks as rows are written, or one query's codes are kept and searched.
 */
#include "TakenBarcodes.h"

#include "components/IBField.h"
#include "components/IBTable.h"

#include <algorithm>

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TIBTable& table,
                               const TStringField& barcode, const TIntegerField& codigo,
                               const TGeneratedBarcodeShape& shape, const std::string& placeholder, bool writes)
    : database_(database), transaction_(transaction),
      columns_{table.TableName(), codigo.FieldName(), barcode.FieldName()}, shape_(shape), placeholder_(placeholder),
      barcodeIndexed_(table.FilterIndexed())
{
    if (barcodeIndexed_ && writes) {
        guarded_ = true;
        table.SetWriteGuard(barcode, codigo);
        return;
    }
    // The table outlives this object, so a guard set for an earlier press could still be on it.
    table.ClearWriteGuard();
}

bool TTakenBarcodes::HeldByAnotherProduct(std::int32_t codigo)
{
    if (guarded_)
        return false;
    // An empty list still counts as asked, so finding no taken codes does not repeat the query for
    // each row.
    if (!takenCodes_) {
        takenCodes_ = ReadTakenBarcodeCodes(database_, transaction_, columns_, shape_, placeholder_, barcodeIndexed_);
        std::sort(takenCodes_->begin(), takenCodes_->end());
    }
    return std::binary_search(takenCodes_->begin(), takenCodes_->end(), codigo);
}
