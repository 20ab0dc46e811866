/*
 * Reads the integer and text of a table's rows whose text lies in a range, in one of two ways.
 * Open prepares the plain SELECT to learn how the text column is declared, then starts either the
 * packed reader or an ordinary TIBQuery, so at most one of packed_ and plain_ is set at a time.
 * Next takes rows from whichever it is, skips those with a NULL and keeps the values for the
 * caller.
 */
#include "components/IBRangeQuery.h"

#include "client/FbHandle.h"
#include "components/IBDatabase.h"
#include "components/IBQuery.h"
#include "components/IBTransaction.h"
#include "bulk/PackedRowReader.h"
#include "bulk/PackedRows.h"
#include "client/SqlIdentifier.h"

#include <optional>

TIBRangeQuery::TIBRangeQuery(TIBDatabase& database, TIBTransaction& transaction, std::string tableName,
                             std::string integerColumn, std::string textColumn)
    : TTransactionCursor(transaction), tableName_(std::move(tableName)), integerColumn_(std::move(integerColumn)),
      textColumn_(std::move(textColumn))
{
    if (&transaction.DefaultDatabase() != &database)
        throw EComponentMisuse("TIBRangeQuery", "a query's transaction must work on the query's database");
}

TIBRangeQuery::~TIBRangeQuery()
{
    // The plain query needs no line here: its own destructor closes its cursor.
    packed_.reset();
}

// The plain query is a cursor of the transaction's own, so it is closed
// here, not destroyed: the transaction may be releasing each in turn.
void TIBRangeQuery::Release() noexcept
{
    packed_.reset();
    if (plain_)
        plain_->Close();
}

void TIBRangeQuery::Open(const std::string& lowest, const std::string& highest)
{
    // Whatever the last Open left is dropped first, since the choice is made anew and Next looks
    // at plain_ before packed_.
    packed_.reset();
    plain_.reset();
    TIBTransaction& transaction = Transaction("TIBRangeQuery::Open");
    TIBDatabase& database = transaction.DefaultDatabase();
    const std::string text = QuoteIdentifier(textColumn_);
    const std::string sql = "SELECT " + QuoteIdentifier(integerColumn_) + ", " + text + " FROM " +
                            QuoteIdentifier(tableName_) + " WHERE " + text + " BETWEEN ? AND ?";

    // The text column's declared type and length decide how it is read.
    FbStatus status;
    // This statement is never run: it is prepared for its output metadata, where 0 is the integer
    // column and 1 the text, the order of the SELECT.
    FbRef<Firebird::IStatement> statement(database.Handle()->prepare(&status, transaction.Handle(), 0, sql.c_str(),
                                                                     database.SQLDialect(),
                                                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declared(statement->getOutputMetadata(&status));
    const std::vector<TPackedRowReader::TColumn> columns{{integerColumn_, TValueKind::Integer, 0},
                                                         {textColumn_, TValueKind::Text, declared->getLength(&status, 1)}};
    // Both the declared type and the pair of columns must suit the packed form; if either does
    // not, the same condition runs as a plain SELECT.
    if (TPackedRowReader::CanReadColumn(*declared, 1, TValueKind::Text) && TPackedRowReader::CanRead(columns, 0)) {
        packed_ = std::make_unique<TPackedRowReader>(*database.Handle(), *transaction.Handle(), database.SQLDialect(),
                                                     tableName_, columns, std::vector<std::string>{}, 0,
                                                     TPackedRowReader::TCondition{text + " BETWEEN ? AND ?",
                                                                                  {lowest, highest}, {}});
        return;
    }
    plain_ = std::make_unique<TIBQuery>(database, transaction, sql,
                                        std::vector{TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Text});
    plain_->Open({lowest, highest});
}

bool TIBRangeQuery::Next()
{
    if (plain_) {
        while (plain_->Next()) {
            if (plain_->IsNull(0) || plain_->IsNull(1))
                continue;
            integer_ = plain_->Integer(0);
            // A view into plain_'s row buffer, which its next fetch overwrites.
            text_ = plain_->Text(1);
            return true;
        }
        return false;
    }
    while (packed_ && packed_->Next()) {
        const std::optional<std::string_view> integer = packed_->Value(0);
        const std::optional<std::string_view> text = packed_->Value(1);
        if (!integer || !text)
            continue;
        // The packed form carries integers as text, so the value is converted here; the plain
        // query has it as a number.
        integer_ = PackedRows::IntegerFromText(*integer);
        text_ = *text;
        return true;
    }
    // Read to its end: the cursor no longer holds the transaction.
    packed_.reset();
    return false;
}
