/*
 * Runs one SQL statement in the caller's transaction and hands its rows out one at a time. The
 * first Open prepares the statement and lays out a row buffer of the kinds asked for; later ones
 * reuse both and open a new cursor. Next overwrites that buffer with each row, and the column
 * readers look straight into it, so they need an Open before them.
 */
#include "components/IBQuery.h"

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "components/IBDatabase.h"
#include "components/IBTransaction.h"

TIBQuery::TIBQuery(TIBDatabase& database, TIBTransaction& transaction, std::string sql, std::vector<TColumnKind> columns)
    : TTransactionCursor(transaction), sql_(std::move(sql)), columns_(std::move(columns))
{
    if (&transaction.DefaultDatabase() != &database)
        throw EComponentMisuse("TIBQuery", "a query's transaction must work on the query's database");
}

TIBQuery::~TIBQuery()
{
    Close();
}

void TIBQuery::Open(const std::vector<std::string>& parameters)
{
    // A second Open drops the rows left of the first; the statement stays prepared.
    Close();
    TIBTransaction& transaction = Transaction("TIBQuery::Open");
    TIBDatabase& database = transaction.DefaultDatabase();
    FbStatus status;
    if (!statement_) {
        statement_.Reset(database.Handle()->prepare(&status, transaction.Handle(), 0, sql_.c_str(),
                                                     database.SQLDialect(),
                                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        FbRef<Firebird::IMessageMetadata> declared(statement_->getOutputMetadata(&status));
        std::vector<TValueKind> kinds;
        for (TColumnKind column : columns_)
            kinds.push_back(column == TColumnKind::Integer ? TValueKind::Integer : TValueKind::Text);
        row_ = std::make_unique<TFbMessage>(CoerceMetadata(*declared, kinds, std::vector<unsigned>(kinds.size(), 0)));
    }
    FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
    std::vector<unsigned> lengths;
    // The length asked for each parameter is its text's size in bytes: 4 for "loja".
    for (const auto& parameter : parameters)
        lengths.push_back(static_cast<unsigned>(parameter.size()));
    TFbMessage input(
        CoerceMetadata(*declaredIn, std::vector<TValueKind>(parameters.size(), TValueKind::Text), lengths));
    for (unsigned i = 0; i < parameters.size(); ++i)
        input.SetText(i, parameters[i]);
    cursor_.Reset(statement_->openCursor(&status, transaction.Handle(), input.Metadata(), input.Buffer(),
                                         row_->Metadata(), 0));
}

bool TIBQuery::Next()
{
    if (!cursor_)
        throw EComponentMisuse("TIBQuery::Next", "the query is not open");
    FbStatus status;
    if (cursor_->fetchNext(&status, row_->Buffer()) == Firebird::IStatus::RESULT_OK)
        return true;
    // Closing at the end stops the query from holding its transaction; a further Next raises until
    // Open is called again.
    Close();
    return false;
}

void TIBQuery::Close()
{
    CloseQuietly(cursor_);
}

void TIBQuery::Release() noexcept
{
    // The cursor goes before the statement it was opened from. With the statement gone too, the
    // next Open prepares it afresh.
    CloseQuietly(cursor_);
    statement_.Reset();
    row_.reset();
}

bool TIBQuery::IsNull(unsigned column) const
{
    return row_->IsNull(column);
}

std::int32_t TIBQuery::Integer(unsigned column) const
{
    return row_->Integer(column);
}

std::string_view TIBQuery::Text(unsigned column) const
{
    return row_->Text(column);
}
