#include "LabelProducts.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
// The barcode as the table holds it, blanks a CHAR column pads with left out.
std::string_view Trimmed(std::string_view barcode)
{
    while (!barcode.empty() && barcode.back() == ' ')
        barcode.remove_suffix(1);
    return barcode;
}

// A row's key and barcode as one text; the FILIAL's NULL marked apart from
// every number.
std::string MatchKey(std::string_view codigo, const std::optional<std::string>& filial, std::string_view barcode)
{
    std::string key(codigo);
    key += filial ? '|' + *filial : std::string("|-");
    key += '|';
    key += barcode;
    return key;
}

std::string MatchKey(const TGivenBarcode& row)
{
    return MatchKey(std::to_string(row.codigo), row.filial ? std::optional(std::to_string(*row.filial)) : std::nullopt,
                    row.barcode);
}

// The smallest span holding every row: generated barcodes order as their
// codes do, so a chunk in key order spans about as many products as it holds.
TProductSpan SpanOf(std::span<const TGivenBarcode> rows)
{
    const auto [firstCodigo, lastCodigo] = std::minmax_element(
        rows.begin(), rows.end(), [](const TGivenBarcode& a, const TGivenBarcode& b) { return a.codigo < b.codigo; });
    const auto [firstBarcode, lastBarcode] = std::minmax_element(
        rows.begin(), rows.end(), [](const TGivenBarcode& a, const TGivenBarcode& b) { return a.barcode < b.barcode; });
    return {firstCodigo->codigo, lastCodigo->codigo, firstBarcode->barcode, lastBarcode->barcode};
}
}

TLabelProducts::TLabelProducts(TIBDatabase& database, TIBTransaction& transaction) : query_(database, transaction)
{
}

std::vector<std::optional<TProductFacts>> TLabelProducts::Read(std::span<const TGivenBarcode> rows)
{
    if (rows.empty())
        return {};
    // The rows asked for, each key once; the span's other rows are passed by
    // as they come, so memory holds no more than the chunk's products.
    std::unordered_map<std::string, std::optional<TProductFacts>> wanted;
    for (const TGivenBarcode& row : rows)
        wanted.try_emplace(MatchKey(row));
    query_.ReadSpan(SpanOf(rows), [&](const TProductRow& product) {
        if (!product.facts.codigoBarra)
            return;
        const auto match = wanted.find(MatchKey(product.codigo, product.filial, Trimmed(*product.facts.codigoBarra)));
        // Several rows with the key and the barcode: the first read prints.
        if (match != wanted.end() && !match->second)
            match->second = product.facts;
    });
    std::vector<std::optional<TProductFacts>> products;
    products.reserve(rows.size());
    for (const TGivenBarcode& row : rows)
        products.push_back(wanted.at(MatchKey(row)));
    return products;
}
