#pragma once

#include "TestDatabase.h"

#include <optional>
#include <string>
#include <vector>

// The barcode a product waits with until the pass gives it a real one.
inline const std::string Placeholder = "0000000000000";
// The text of the exception produto_write_guard.sql raises when it refuses a write.
inline const std::string RefusalText = "Gravacao de PRODUTO recusada pelo teste";

// The smallest PRODUTO table the window's pass works on.
inline const char* const MinimalProdutoTable =
    "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL, FILIAL INTEGER NOT NULL, CODIGOBARRA VARCHAR(13), "
    "PRIMARY KEY (CODIGO, FILIAL));\n"
    "COMMIT;\n";

// A text as an SQL literal, quotes doubled; no value gives NULL.
inline std::string SqlText(const std::optional<std::string>& value)
{
    if (!value)
        return "NULL";
    std::string quoted = "'";
    for (char c : *value)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// A product row with only its key and barcode; every other column NULL.
inline std::string InsertProduto(int codigo, int filial, const std::optional<std::string>& barcode)
{
    return "INSERT INTO PRODUTO (CODIGO, FILIAL, CODIGOBARRA) VALUES (" + std::to_string(codigo) + ", " +
           std::to_string(filial) + ", " + SqlText(barcode) + ");\n";
}

// The smallest PRODUTO table with one product, in branch 1, carrying the placeholder.
inline std::string MinimalProdutoWithOneProduct(int codigo)
{
    return MinimalProdutoTable + InsertProduto(codigo, 1, Placeholder);
}

// Every product's key and barcode as committed, in key order.
inline std::vector<TRow> CommittedBarcodes(const TTestDatabase& db)
{
    return db.Query("SELECT CODIGO, FILIAL, CODIGOBARRA FROM PRODUTO ORDER BY CODIGO, FILIAL");
}

// How many updates of PRODUTO were tried, with the write guard fixture loaded.
inline long UpdatesTried(const TTestDatabase& db)
{
    return std::stol(*db.Scalar("SELECT GEN_ID(G_UPDATES, 0) FROM RDB$DATABASE"));
}

// Changes a sequence from the test's own attachment; a running transaction
// of the program sees the new value at once, as sequences ignore transactions.
inline void SetSequence(const TTestDatabase& db, const std::string& name, long value)
{
    db.ExecuteScript("ALTER SEQUENCE " + name + " RESTART WITH " + std::to_string(value) + ";");
}

// Products 1 to 3 with the placeholder in a PRODUTO whose FILIAL is worked
// out as each row is read, with work of its own to do for product 2 while
// the sequence G_SLOW_READ is 1: a read that waits as long as a test needs.
inline std::string SlowReadCatalogue()
{
    return "CREATE SEQUENCE G_SLOW_READ;\n"
           "SET TERM ^;\n"
           "CREATE PROCEDURE BRANCH_OF (CODIGO INTEGER) RETURNS (FILIAL INTEGER) AS\n"
           "  DECLARE n INTEGER = 0;\n"
           "BEGIN\n"
           "  WHILE (CODIGO = 2 AND GEN_ID(G_SLOW_READ, 0) = 1) DO n = n + 1;\n"
           "  FILIAL = 1;\n"
           "  SUSPEND;\n"
           "END^\n"
           "SET TERM ;^\n"
           "CREATE TABLE PRODUTO (CODIGO INTEGER NOT NULL PRIMARY KEY, CODIGOBARRA VARCHAR(13),\n"
           "  FILIAL COMPUTED BY ((SELECT FILIAL FROM BRANCH_OF(CODIGO))));\n"
           "COMMIT;\n"
           "INSERT INTO PRODUTO (CODIGO, CODIGOBARRA) VALUES (1, '" + Placeholder + "');\n"
           "INSERT INTO PRODUTO (CODIGO, CODIGOBARRA) VALUES (2, '" + Placeholder + "');\n"
           "INSERT INTO PRODUTO (CODIGO, CODIGOBARRA) VALUES (3, '" + Placeholder + "');\n";
}
