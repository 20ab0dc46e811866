#include "components/ProductQuery.h"

#include <vector>

namespace
{
// The key in text, so that a wider FILIAL than the program's (a BIGINT
// holding a number no 32-bit integer does) is read as any other; the price
// as a decimal text whatever the column's numeric type: three decimals hold
// a NUMERIC(18,3) whole, and a floating-point column is rounded to them.
// The barcode bounds are cast so that a column narrower than a barcode is
// compared rather than refused on the way in.
constexpr std::string_view SpanStatement =
    "SELECT CAST(CODIGO AS VARCHAR(24)), CAST(FILIAL AS VARCHAR(24)), NOME,"
    " CAST(CAST(PRECOVENDA AS NUMERIC(18,3)) AS VARCHAR(24)), CODIGOBARRA FROM PRODUTO"
    " WHERE CODIGO BETWEEN ? AND ?"
    " AND CODIGOBARRA BETWEEN CAST(? AS VARCHAR(13)) AND CAST(? AS VARCHAR(13))";

std::vector<TIBQuery::TColumnKind> TextColumns()
{
    using Kind = TIBQuery::TColumnKind;
    return {Kind::Text, Kind::Text, Kind::Text, Kind::Text, Kind::Text};
}

std::optional<std::string> TextOrNull(const TIBQuery& query, unsigned column)
{
    if (query.IsNull(column))
        return std::nullopt;
    return std::string(query.Text(column));
}
}

std::string TProductQuery::SpanSql()
{
    return std::string(SpanStatement);
}

TProductQuery::TProductQuery(TIBDatabase& database, TIBTransaction& transaction)
    : span_(database, transaction, SpanSql(), TextColumns())
{
}

void TProductQuery::ReadSpan(const TProductSpan& span, const std::function<void(const TProductRow&)>& row)
{
    span_.Open({std::to_string(span.firstCodigo), std::to_string(span.lastCodigo), span.firstBarcode,
                span.lastBarcode});
    while (span_.Next()) {
        TProductRow read;
        read.codigo = span_.IsNull(0) ? std::string() : std::string(span_.Text(0));
        read.filial = TextOrNull(span_, 1);
        read.facts.nome = span_.IsNull(2) ? std::string() : std::string(span_.Text(2));
        read.facts.precoVenda = TextOrNull(span_, 3);
        read.facts.codigoBarra = TextOrNull(span_, 4);
        row(read);
    }
}
