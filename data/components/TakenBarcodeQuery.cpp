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

// The rows whose barcode equals the placeholder (the last parameter), each
// joined to the rows holding its generated barcode: the prefix (the first
// parameter), the code zero-padded, and the check digit, whose weighted
// sum starts from the prefix's (the second parameter) and adds the code's
// digits, worked out as numbers (a text's SUBSTRINGs cost the engine twice
// as much). Codes no barcode stands for (negative, NULL, too wide) give
// NULL, which nothing equals. The barcode worked out is compared as the
// column's own type, so that its collation decides.
constexpr std::string_view TakenCodesTemplate = R"(SELECT DISTINCT P_.{CODE}
FROM {TABLE} P_
JOIN {TABLE} H_
  ON H_.{BARCODE} = CAST(IIF(P_.{CODE} BETWEEN 0 AND {LARGEST_CODE},
       CAST(? AS VARCHAR({PREFIX_LENGTH})) || LPAD(CAST(P_.{CODE} AS VARCHAR({CODE_DIGITS})), {CODE_DIGITS}, '0')
       || MOD(10 - MOD(CAST(? AS INTEGER)
                       + 3 * ({DIGITS_WEIGHING_3})
                       + {DIGITS_WEIGHING_1}, 10), 10),
       NULL) AS TYPE OF COLUMN {TABLE}.{BARCODE})
WHERE P_.{BARCODE} = ? AND H_.{CODE} IS DISTINCT FROM P_.{CODE})";

// Whether any row holds a barcode in the range of the generated ones (read
// wide: any check digit) that does not begin with its own code's stem. The
// stem is worked out for any code (a negative or a wide one gives no
// generated stem, a NULL one none at all), so no such row is left out.
constexpr std::string_view AnyOtherCodesBarcodeTemplate = R"(SELECT 1 FROM RDB$DATABASE
WHERE EXISTS (SELECT 1 FROM {TABLE}
              WHERE {BARCODE} BETWEEN ? AND ?
                AND SUBSTRING({BARCODE} FROM 1 FOR {STEM_LENGTH}) IS DISTINCT FROM
                    CAST(? AS VARCHAR({PREFIX_LENGTH})) || LPAD(CAST({CODE} AS VARCHAR(20)), {CODE_DIGITS}, '0')))";

// The code's decimal digits whose place in the stem weighs 3 (even places
// from the left, which are the units, hundreds... from the right) or 1.
std::string CodeDigitsSql(const std::string& code, unsigned codeDigits, bool weighingThree)
{
    std::vector<std::string> digits;
    std::uint64_t power = 1;
    for (unsigned k = 0; k < codeDigits; ++k, power *= 10) {
        if ((k % 2 == 0) == weighingThree)
            digits.push_back("MOD(" + code + (k == 0 ? "" : " / " + std::to_string(power)) + ", 10)");
    }
    return Joined(digits, " + ");
}

// The EAN-13 weighted sum of the prefix's digits: 1 for odd places, 3 for even ones.
std::string PrefixDigitSum(const std::string& prefix)
{
    int sum = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (prefix[i] < '0' || prefix[i] > '9')
            throw EComponentMisuse("TakenBarcodeCodesSql", "a generated barcode's prefix is digits");
        sum += (prefix[i] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return std::to_string(sum);
}

// The largest code a generated barcode stands for: its digits fit, within 32 bits.
std::int64_t LargestCode(const TGeneratedBarcodeShape& shape)
{
    if (shape.prefix.size() + shape.codeDigits != StemLength)
        throw EComponentMisuse("TakenBarcodeQuery", "a generated barcode's stem is twelve digits");
    std::int64_t largest = 1;
    for (unsigned d = 0; d < shape.codeDigits && largest <= std::numeric_limits<std::int32_t>::max(); ++d)
        largest *= 10;
    return std::min<std::int64_t>(largest - 1, std::numeric_limits<std::int32_t>::max());
}
}

std::string AnyOtherCodesBarcodeSql(const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape)
{
    LargestCode(shape);
    return FillSqlTemplate(AnyOtherCodesBarcodeTemplate, {{"TABLE", QuoteIdentifier(columns.table)},
                                                          {"CODE", QuoteIdentifier(columns.code)},
                                                          {"BARCODE", QuoteIdentifier(columns.barcode)},
                                                          {"STEM_LENGTH", std::to_string(StemLength)},
                                                          {"PREFIX_LENGTH", std::to_string(shape.prefix.size())},
                                                          {"CODE_DIGITS", std::to_string(shape.codeDigits)}});
}

std::string TakenBarcodeCodesSql(const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape)
{
    const std::int64_t largest = LargestCode(shape);
    const std::string code = "P_." + QuoteIdentifier(columns.code);
    return FillSqlTemplate(TakenCodesTemplate, {{"TABLE", QuoteIdentifier(columns.table)},
                                                {"CODE", QuoteIdentifier(columns.code)},
                                                {"BARCODE", QuoteIdentifier(columns.barcode)},
                                                {"PREFIX_LENGTH", std::to_string(shape.prefix.size())},
                                                {"CODE_DIGITS", std::to_string(shape.codeDigits)},
                                                {"LARGEST_CODE", std::to_string(largest)},
                                                {"DIGITS_WEIGHING_3", CodeDigitsSql(code, shape.codeDigits, true)},
                                                {"DIGITS_WEIGHING_1", CodeDigitsSql(code, shape.codeDigits, false)}});
}

std::vector<std::int32_t> ReadTakenBarcodeCodes(TIBDatabase& database, TIBTransaction& transaction,
                                                const TBarcodeColumns& columns, const TGeneratedBarcodeShape& shape,
                                                const std::string& placeholder, bool barcodeIndexed)
{
    if (!barcodeIndexed) {
        // The range of the generated barcodes whatever their check digit:
        // the smallest code's stem and a 0, the largest's and a 9.
        const std::string largest = std::to_string(LargestCode(shape));
        const std::string lowest = shape.prefix + std::string(shape.codeDigits, '0') + "0";
        const std::string highest =
            shape.prefix + std::string(shape.codeDigits - largest.size(), '0') + largest + "9";
        TIBQuery anyHolder(database, transaction, AnyOtherCodesBarcodeSql(columns, shape), {TIBQuery::TColumnKind::Integer});
        anyHolder.Open({lowest, highest, shape.prefix});
        if (!anyHolder.Next())
            return {};
        anyHolder.Close();
    }
    TIBQuery query(database, transaction, TakenBarcodeCodesSql(columns, shape), {TIBQuery::TColumnKind::Integer});
    query.Open({shape.prefix, PrefixDigitSum(shape.prefix), placeholder});
    std::vector<std::int32_t> codes;
    while (query.Next())
        codes.push_back(query.Integer(0));
    return codes;
}
