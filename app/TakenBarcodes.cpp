#include "TakenBarcodes.h"

#include "components/IBField.h"
#include "components/IBTable.h"

#include <algorithm>

TTakenBarcodes::TTakenBarcodes(TIBDatabase& database, TIBTransaction& transaction, TIBTable& table,
                               const TStringField& barcode, const TIntegerField& codigo,
                               const TGeneratedBarcodeShape& shape, const std::string& placeholder, bool writes)
{
    if (table.FilterIndexed() && writes) {
        table.SetWriteGuard(barcode, codigo);
        return;
    }
    table.ClearWriteGuard();
    takenCodes_ = ReadTakenBarcodeCodes(database, transaction, {table.TableName(), codigo.FieldName(), barcode.FieldName()},
                                        shape, placeholder);
    std::sort(takenCodes_.begin(), takenCodes_.end());
}

bool TTakenBarcodes::HeldByAnotherProduct(std::int32_t codigo) const
{
    return std::binary_search(takenCodes_.begin(), takenCodes_.end(), codigo);
}
