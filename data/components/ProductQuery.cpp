#include "components/ProductQuery.h"

#include <string_view>

namespace
{
// The price as a decimal text whatever the column's numeric type: three
// decimals hold a NUMERIC(18,3) whole, and a floating-point column is
// rounded to them.
constexpr std::string_view Columns =
    "SELECT NOME, CAST(CAST(PRECOVENDA AS NUMERIC(18,3)) AS VARCHAR(24)), CODIGOBARRA FROM PRODUTO ";

std::vector<TIBQuery::TColumnKind> TextColumns()
{
    using Kind = TIBQuery::TColumnKind;
    return {Kind::Text, Kind::Text, Kind::Text};
}
}

TProductQuery::TProductQuery(TIBDatabase& database, TIBTransaction& transaction)
    : withFilial_(database, transaction, std::string(Columns) + "WHERE CODIGO = ? AND FILIAL = ?", TextColumns()),
      withoutFilial_(database, transaction, std::string(Columns) + "WHERE CODIGO = ? AND FILIAL IS NULL", TextColumns())
{
}

std::optional<TProductFacts> TProductQuery::Read(std::int32_t codigo, std::optional<std::int32_t> filial)
{
    TIBQuery& query = filial ? withFilial_ : withoutFilial_;
    std::vector<std::string> parameters{std::to_string(codigo)};
    if (filial)
        parameters.push_back(std::to_string(*filial));
    query.Open(parameters);
    if (!query.Next())
        return std::nullopt;
    TProductFacts facts;
    if (!query.IsNull(0))
        facts.nome = query.Text(0);
    if (!query.IsNull(1))
        facts.precoVenda = std::string(query.Text(1));
    if (!query.IsNull(2))
        facts.codigoBarra = std::string(query.Text(2));
    query.Close();
    return facts;
}
