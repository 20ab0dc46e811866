#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// The barcodes a pass generates: the prefix, the code's decimal digits
// zero-padded to codeDigits, then the EAN-13 check digit of those twelve.
struct TGeneratedBarcodeShape
{
    std::string prefix;
    unsigned codeDigits;
};

// The columns the question is asked of: a table, its code column (any
// integer type) and its barcode column (any text type and collation).
struct TBarcodeColumns
{
    std::string table;
    std::string code;
    std::string barcode;
};

// A generated barcode is taken when a row with another code (a NULL one
// included) holds it, as the database's equality finds it in the barcode
// column's collation: trailing blanks, letters a collation folds and
// numbers a collation compares by value decide as they do at the checkout.
// The write guard asks it of each row as it is written (see
// TRowGroupUpdate); this asks it of every row to walk at once, in one
// statement, where nothing guards the writes (no index leads with the
// barcode column, or a preview that writes nothing). Both forms are SQL and
// leave the equality to the database, so they decide alike.
//
// The statement: the codes, from 0 to the largest a 32-bit code may be, of
// the rows whose barcode column equals the placeholder and whose generated
// barcode is taken, each once, in no order. With an index leading with the
// barcode column, one lookup per placeholder row; without one, the
// database joins the table to itself by hashing (or sorting) the
// placeholder rows' generated barcodes, two scans of the table.
std::string TakenBarcodeCodesSql(const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape);

// Without such an index, a cheaper question first, one scan that stops at
// the first answer: whether any row may hold another code's generated
// barcode at all. It leaves out the rows whose barcode begins with their
// own code's stem (after a pass, nearly every row), which can hold no
// other code's barcode in any collation: their first twelve characters
// already equal a stem that names one code. Where it finds none, as on
// most catalogues, nothing is taken and the join is not run.
std::string AnyOtherCodesBarcodeSql(const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape);

// Asks in the transaction given, as of its snapshot; barcodeIndexed: an
// active index leads with the barcode column.
std::vector<std::int32_t> ReadTakenBarcodeCodes(TIBDatabase& database, TIBTransaction& transaction,
                                                const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape,
                                                const std::string& placeholder, bool barcodeIndexed);
