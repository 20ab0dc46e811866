#pragma once

#include "components/IBQuery.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TIBDatabase;
class TIBTransaction;

// What a product row holds for a person reading it: its name, its sale
// price and its barcode, as the table holds them now.
struct TProductFacts
{
    std::string nome;                      // single-byte, as stored; empty for NULL
    std::optional<std::string> precoVenda; // in text, three decimals ("12.340"); none for NULL
    std::optional<std::string> codigoBarra; // none for NULL
};

// A product row as the span's statement reads it: its key in text, as the
// engine writes the column's integer (whatever its width), and its facts.
struct TProductRow
{
    std::string codigo;
    std::optional<std::string> filial; // none for NULL
    TProductFacts facts;
};

// The bounds of a span of PRODUTO: CODIGO and CODIGOBARRA both within their
// bounds, ends included.
struct TProductSpan
{
    std::int32_t firstCodigo = 0;
    std::int32_t lastCodigo = 0;
    std::string firstBarcode;
    std::string lastBarcode;
};

// Reads PRODUTO's rows in a span, in the caller's transaction, one statement
// a span (prepared once): many labels cost a round trip for each span, not
// one for each product. The key's index and the barcode's both serve it.
class TProductQuery
{
public:
    TProductQuery(TIBDatabase& database, TIBTransaction& transaction);

    // Hands each row of the span to `row`, in no particular order, as it is
    // read; a row's texts are valid during the call only.
    void ReadSpan(const TProductSpan& span, const std::function<void(const TProductRow&)>& row);

    // The statement's text.
    static std::string SpanSql();

private:
    TIBQuery span_;
};
