#pragma once

#include "components/IBQuery.h"

#include <cstdint>
#include <optional>
#include <string>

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

// Reads PRODUTO's NOME, PRECOVENDA and CODIGOBARRA of one row by its key
// (CODIGO and FILIAL), in the caller's transaction, one statement prepared
// once for a branch and once for a NULL one.
class TProductQuery
{
public:
    TProductQuery(TIBDatabase& database, TIBTransaction& transaction);

    // Nothing when no row has that key; the first row when several do.
    std::optional<TProductFacts> Read(std::int32_t codigo, std::optional<std::int32_t> filial);

private:
    TIBQuery withFilial_;
    TIBQuery withoutFilial_;
};
