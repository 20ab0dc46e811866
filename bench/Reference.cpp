/*
 * Gives the benchmark a yardstick: a pass over PRODUTO done wholly inside the engine, and a digest
 * for comparing the tables that passes leave behind. RunReferencePass joins one of two SELECTs
 * into a fixed PSQL block, so the rows read differ but the update does not. DigestProducts walks
 * the table from the client instead and hashes it row by row. Each function opens its own
 * connection and transaction, so the calls share nothing but the database itself.
 */
#include "Reference.h"

#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"
#include "client/SqlIdentifier.h"

namespace
{
// The check digit by integer arithmetic over the code's eleven digits, the
// cheapest form PSQL offers: the stem is 7 (weight 1) then the digits, whose
// weights alternate 3, 1, ... from the most significant one. The walk's
// SELECT goes between the two halves; the kept rows' walk still tests each
// row, as the whole table's does, so the two differ only in what they read.
constexpr const char* ReferenceBlockHead = R"(
EXECUTE BLOCK AS
  DECLARE c INTEGER;
  DECLARE b VARCHAR(13);
  DECLARE r INTEGER;
  DECLARE s INTEGER;
  DECLARE i INTEGER;
BEGIN
  FOR )";
constexpr const char* WholeTableSelect = "SELECT CODIGO, CODIGOBARRA FROM PRODUTO ORDER BY CODIGO, FILIAL";
constexpr const char* KeptRowsSelect =
    "SELECT CODIGO, CODIGOBARRA FROM PRODUTO WHERE CODIGOBARRA = '0000000000000' ORDER BY CODIGO, FILIAL";
// Code 25 traced: the last digit 5 has weight 3 and the 2 before it weight 1, so s = 7 + 15 + 2 =
// 24, the check digit is 10 - 4 = 6 and the barcode 7000000000256. The outer MOD turns 10 into 0
// when s ends in 0, as for code 1, and so keeps the barcode at 13 characters.
constexpr const char* ReferenceBlockTail = R"( INTO :c, :b AS CURSOR cur DO
  BEGIN
    IF (b = '0000000000000' AND CHAR_LENGTH(b) = 13 AND c >= 0) THEN
    BEGIN
      s = 7; r = c; i = 11;
      WHILE (i > 0) DO
      BEGIN
        s = s + MOD(r, 10) * IIF(MOD(i, 2) = 1, 3, 1);
        r = r / 10;
        i = i - 1;
      END
      UPDATE PRODUTO SET CODIGOBARRA = '7' || LPAD(:c, 11, '0') || MOD(10 - MOD(:s, 10), 10) WHERE CURRENT OF cur;
    END
  END
END
)";
}

std::chrono::steady_clock::duration RunReferencePass(const std::string& connectionName, TReferenceWalk walk)
{
    const std::string block = std::string(ReferenceBlockHead) +
                              (walk == TReferenceWalk::KeptRows ? KeptRowsSelect : WholeTableSelect) +
                              ReferenceBlockTail;
    TIBDatabase database(connectionName, LoginParamsFromEnvironment());
    TIBTransaction transaction(database);
    // The clock covers the attach alone; a caller that wants the whole pass has to time this call
    // from outside.
    const auto start = std::chrono::steady_clock::now();
    database.Open();
    const auto attach = std::chrono::steady_clock::now() - start;
    transaction.StartTransaction();
    FbStatus status;
    // Length 0 means the text ends at its null byte; the four null pointers stand for no
    // parameters and no result row.
    database.Handle()->execute(&status, transaction.Handle(), 0, block.c_str(), database.SQLDialect(), nullptr,
                               nullptr, nullptr, nullptr);
    transaction.Commit();
    database.Close();
    return attach;
}

TTableDigest DigestProducts(const std::string& connectionName)
{
    TIBDatabase database(connectionName, LoginParamsFromEnvironment());
    TIBTransaction transaction(database);
    TIBTable table(database, transaction, "PRODUTO");
    TIntegerField codigo(table, "CODIGO");
    TIntegerField filial(table, "FILIAL");
    TStringField barcode(table, "CODIGOBARRA", 13);

    TTableDigest digest;
    digest.hash = 1469598103934665603ull;
    // Each byte is mixed into the state left by the one before, so row order counts as well as
    // content. The unsigned product wraps at 64 bits.
    auto mix = [&digest](std::string_view bytes) {
        for (unsigned char c : bytes)
            digest.hash = (digest.hash ^ c) * 1099511628211ull;
    };
    table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
        // Without the separators, CODIGO 1 with FILIAL 12 and CODIGO 11 with FILIAL 2 would both
        // begin with 112.
        const std::string row = std::to_string(codigo.AsInteger()) + "|" + std::to_string(filial.AsInteger()) + "|" +
                                (barcode.IsNull() ? "<null>" : barcode.AsString()) + "\n";
        mix(row);
        ++digest.rows;
        digest.placeholders += barcode.AsString() == "0000000000000";
    }
    table.Close();
    transaction.Commit();
    return digest;
}

void DeactivateIndex(const std::string& connectionName, const std::string& indexName)
{
    TIBDatabase database(connectionName, LoginParamsFromEnvironment());
    TIBTransaction transaction(database);
    database.Open();
    transaction.StartTransaction();
    const std::string sql = "ALTER INDEX " + QuoteIdentifier(indexName) + " INACTIVE";
    FbStatus status;
    database.Handle()->execute(&status, transaction.Handle(), 0, sql.c_str(), database.SQLDialect(), nullptr,
                               nullptr, nullptr, nullptr);
    // Firebird carries out the index change at commit, not when the statement is executed.
    transaction.Commit();
    database.Close();
}
