#pragma once

#include "GivenBarcode.h"
#include "components/ProductQuery.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// The products of the rows labels are printed for, read a chunk of rows at
// a time with one statement over the chunk's span of codes and barcodes
// (see TProductQuery), and matched to the rows here: a far link costs a
// round trip a chunk, and memory holds one chunk's products, whatever the
// number of labels.
class TLabelProducts
{
public:
    // Rows a chunk holds: a statement's answer stays small, and 30,000
    // labels are 30 statements.
    static constexpr std::size_t ChunkRows = 1000;

    TLabelProducts(TIBDatabase& database, TIBTransaction& transaction);

    // For each of `rows`, in their order, the product the table holds with
    // that key (CODIGO and FILIAL, a NULL FILIAL matching a NULL) and that
    // barcode (a CHAR column's padding left out); none when it holds no such
    // row. One statement, none for no rows.
    std::vector<std::optional<TProductFacts>> Read(std::span<const TGivenBarcode> rows);

private:
    TProductQuery query_;
};
