#include "Scenarios.h"

#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBQuery.h"
#include "components/IBTransaction.h"
#include "Reference.h"
#include "client/SqlIdentifier.h"

#include <spawn.h>
#include <sys/wait.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
// New products appended (two branches each), and existing rows reset to the
// placeholder, one in every so many branch-1 rows across the key range.
constexpr int NewProducts = 625;
constexpr int ResetRows = 1250;

fs::path Beside(const fs::path& base, const std::string& suffix)
{
    return base.parent_path() / (base.stem().string() + "-" + suffix + ".fdb");
}

// Garbage collection of every old record version, by Firebird's own tool,
// through the embedded engine: as an administrator's sweep leaves a database.
void Sweep(const fs::path& database)
{
    std::vector<std::string> arguments{"gfix", "-sweep", "-user", "SYSDBA", database.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "gfix", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run gfix (package firebird3.0-utils)");
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("gfix -sweep failed on " + database.string());
}

void Execute(TIBDatabase& database, TIBTransaction& transaction, const std::string& sql)
{
    FbStatus status;
    database.Handle()->execute(&status, transaction.Handle(), 0, sql.c_str(), database.SQLDialect(), nullptr,
                               nullptr, nullptr, nullptr);
}

// The table's stored columns, in their order: the new products' rows are
// copies of existing ones in every column but the key and the barcode.
std::vector<std::string> StoredColumns(TIBDatabase& database, TIBTransaction& transaction)
{
    TIBQuery query(database, transaction,
                   "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF"
                   " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
                   " WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NULL"
                   " ORDER BY RF.RDB$FIELD_POSITION",
                   {TIBQuery::TColumnKind::Text});
    std::vector<std::string> columns;
    query.Open({"PRODUTO"});
    while (query.Next())
        columns.emplace_back(query.Text(0));
    return columns;
}

// The resets come first, so the appended products are none of them; the
// appended ones copy the first products' rows, codes moved above the top.
std::string SteadyBlock(const std::vector<std::string>& columns)
{
    std::string values;
    for (const auto& column : columns) {
        const std::string name = QuoteIdentifier(column);
        values += values.empty() ? "" : ", ";
        values += column == "CODIGO" ? name + " + :top_code"
                  : column == "CODIGOBARRA" ? std::string("'0000000000000'")
                                            : name;
    }
    return "EXECUTE BLOCK AS\n"
           "  DECLARE top_code INTEGER;\n"
           "  DECLARE every_nth INTEGER;\n"
           "BEGIN\n"
           "  SELECT MAX(CODIGO) FROM PRODUTO INTO :top_code;\n"
           "  every_nth = MAXVALUE(1, top_code / " + std::to_string(ResetRows) + ");\n"
           "  UPDATE PRODUTO SET CODIGOBARRA = '0000000000000' WHERE FILIAL = 1 AND MOD(CODIGO, :every_nth) = 0;\n"
           "  INSERT INTO PRODUTO (" + QuotedIdentifierList(columns) + ")\n"
           "    SELECT " + values + " FROM PRODUTO WHERE CODIGO <= " + std::to_string(NewProducts) + ";\n"
           "END";
}

void AddPlaceholders(const fs::path& catalogue)
{
    TIBDatabase database(catalogue.string(), LoginParamsFromEnvironment());
    TIBTransaction transaction(database);
    database.Open();
    transaction.StartTransaction();
    Execute(database, transaction, SteadyBlock(StoredColumns(database, transaction)));
    transaction.Commit();
    database.Close();
}

// Made under a temporary name and renamed when whole, so an interrupted
// making is never taken for the catalogue.
template <typename Make>
fs::path MadeOnce(const fs::path& target, const char* what, Make make)
{
    if (fs::exists(target))
        return target;
    std::cerr << "Making the " << what << " catalogue " << target.string() << " (once)...\n";
    const fs::path partial = target.string() + ".partial";
    make(partial);
    Sweep(partial);
    fs::rename(partial, target);
    return target;
}
}

fs::path NothingToWriteCatalogue(const fs::path& base)
{
    return MadeOnce(Beside(base, "nothing"), "nothing-to-write", [&base](const fs::path& partial) {
        fs::copy_file(base, partial, fs::copy_options::overwrite_existing);
        RunReferencePass(partial.string(), TReferenceWalk::WholeTable);
        const TTableDigest digest = DigestProducts(partial.string());
        if (digest.placeholders != 0 || digest.rows == 0)
            throw std::runtime_error("the first pass left placeholders in " + partial.string());
    });
}

fs::path SteadyCatalogue(const fs::path& base)
{
    const fs::path nothing = NothingToWriteCatalogue(base);
    return MadeOnce(Beside(base, "steady"), "steady", [&nothing](const fs::path& partial) {
        fs::copy_file(nothing, partial, fs::copy_options::overwrite_existing);
        AddPlaceholders(partial);
        if (DigestProducts(partial.string()).placeholders == 0)
            throw std::runtime_error("no placeholder was added to " + partial.string());
    });
}
