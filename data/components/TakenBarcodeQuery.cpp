#include "components/TakenBarcodeQuery.h"

#include "client/IBError.h"
#include "client/SqlIdentifier.h"
#include "client/SqlTemplate.h"
#include "components/IBQuery.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr unsigned StemLength = 12; // an EAN-13 without its check digit

// The placeholder rows' codes with their stem, the prefix (the first
// parameter) and the code zero-padded; then the rows holding each one's
// generated barcode, compared as the barcode column's own type so that
// its collation decides.
constexpr std::string_view TakenCodesTemplate = R"(SELECT DISTINCT P_.CODE_
FROM (SELECT {CODE} AS CODE_,
             CAST(? AS VARCHAR({PREFIX_LENGTH})) || LPAD(CAST({CODE} AS VARCHAR({CODE_DIGITS})), {CODE_DIGITS}, '0') AS STEM_
      FROM {TABLE}
      WHERE {BARCODE} = ? AND {CODE} BETWEEN 0 AND {LARGEST_CODE}) P_
JOIN {TABLE} H_
  ON H_.{BARCODE} = CAST(P_.STEM_ || MOD(10 - MOD(
       {STEM_DIGIT_SUM},
       10), 10) AS TYPE OF COLUMN {TABLE}.{BARCODE})
WHERE H_.{CODE} IS DISTINCT FROM P_.CODE_)";

// The EAN-13 weighted sum of the stem's digits: 1 for odd places, 3 for even ones.
std::string StemDigitSumSql()
{
    std::vector<std::string> terms;
    for (unsigned place = 1; place <= StemLength; ++place)
        terms.push_back(std::string(place % 2 ? "" : "3 * ") + "CAST(SUBSTRING(P_.STEM_ FROM " + std::to_string(place) +
                        " FOR 1) AS INTEGER)");
    return Joined(terms, "\n+ ");
}
}

std::string TakenBarcodeCodesSql(const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape)
{
    if (shape.prefix.size() + shape.codeDigits != StemLength)
        throw EComponentMisuse("TakenBarcodeCodesSql", "a generated barcode's stem is twelve digits");
    // The largest code whose digits fit, within 32 bits.
    std::int64_t largest = 1;
    for (unsigned d = 0; d < shape.codeDigits && largest <= std::numeric_limits<std::int32_t>::max(); ++d)
        largest *= 10;
    largest = std::min<std::int64_t>(largest - 1, std::numeric_limits<std::int32_t>::max());
    return FillSqlTemplate(TakenCodesTemplate, {{"TABLE", QuoteIdentifier(columns.table)},
                                                {"CODE", QuoteIdentifier(columns.code)},
                                                {"BARCODE", QuoteIdentifier(columns.barcode)},
                                                {"PREFIX_LENGTH", std::to_string(shape.prefix.size())},
                                                {"CODE_DIGITS", std::to_string(shape.codeDigits)},
                                                {"LARGEST_CODE", std::to_string(largest)},
                                                {"STEM_DIGIT_SUM", StemDigitSumSql()}});
}

std::vector<std::int32_t> ReadTakenBarcodeCodes(TIBDatabase& database, TIBTransaction& transaction,
                                                const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape,
                                                const std::string& placeholder)
{
    TIBQuery query(database, transaction, TakenBarcodeCodesSql(columns, shape), {TIBQuery::TColumnKind::Integer});
    query.Open({shape.prefix, placeholder});
    std::vector<std::int32_t> codes;
    while (query.Next())
        codes.push_back(query.Integer(0));
    return codes;
}
