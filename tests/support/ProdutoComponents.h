/*
 * Ties a connection, its transaction, the PRODUTO table and three fields together for tests.
 */
#pragma once

#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBTable.h"
#include "components/IBTransaction.h"

#include <string>

// The components the window uses for the product table, built the same way.
struct TProdutoComponents
{
    explicit TProdutoComponents(const std::string& databaseName, unsigned bufferChunks = 1000,
                                unsigned writeGroupRows = 1)
        : database(databaseName, LoginParamsFromEnvironment(), CurrentSqlDialect),
          table(database, transaction, "PRODUTO", bufferChunks, writeGroupRows)
    {
    }

    // Members are built in this order, and each takes a reference to one above it, so database
    // must stay before transaction and table, and table before the fields.
    TIBDatabase database;
    TIBTransaction transaction{database};
    TIBTable table;
    TIntegerField codigo{table, "CODIGO"};
    TIntegerField filial{table, "FILIAL"};
    TStringField codigoBarra{table, "CODIGOBARRA", 13};
};
