#include "components/IBTable.h"

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "components/IBDatabase.h"
#include "components/IBField.h"
#include "components/IBQuery.h"
#include "components/IBTransaction.h"
#include "bulk/PackedRowReader.h"
#include "bulk/PackedRows.h"
#include "bulk/WriteQueue.h"
#include "client/SqlIdentifier.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace
{
std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Character sets whose texts are UTF-8: UNICODE_FSS and UTF8.
bool IsUtf8CharacterSet(unsigned id)
{
    return id == 3 || id == 4;
}

// The longest start of text that holds at most characters characters and
// maxBytes bytes, cut between characters: a UTF-8 character is its lead
// byte and the continuation bytes (10xxxxxx) after it; any other character
// set is taken as one byte a character.
std::string_view FirstCharacters(std::string_view text, std::size_t characters, std::size_t maxBytes, bool utf8)
{
    if (!utf8)
        return text.substr(0, std::min(characters, maxBytes));
    const auto continues = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    std::size_t end = 0;
    for (std::size_t counted = 0; end < text.size() && counted < characters; ++counted) {
        ++end;
        while (continues(end))
            ++end;
    }
    if (end > maxBytes) {
        end = maxBytes;
        while (end > 0 && continues(end))
            --end;
    }
    return text.substr(0, end);
}

TValueKind ValueKindOf(const TField& field)
{
    return field.DataKind() == TField::Kind::Integer ? TValueKind::Integer : TValueKind::Text;
}
}

TIBTable::TIBTable(TIBDatabase& database, TIBTransaction& transaction, std::string tableName, unsigned bufferChunks,
                   unsigned writeGroupRows)
    : database_(database), transaction_(transaction), tableName_(std::move(tableName)), bufferChunks_(bufferChunks),
      writeGroupRows_(std::max(writeGroupRows, 1u)), groupSizer_(writeGroupRows_)
{
    // The transaction tells the table when the connection goes, so both
    // must be the same connection.
    if (&transaction_.DefaultDatabase() != &database_)
        throw EComponentMisuse("TIBTable", "a table's transaction must work on the table's database");
    transaction_.AddTable(*this);
}

TIBTable::~TIBTable()
{
    CloseQuietly();
    for (TField* field : std::exchange(fields_, {}))
        field->TableGone();
    if (!transactionGone_)
        transaction_.RemoveTable(*this);
}

void TIBTable::TransactionGone()
{
    CloseQuietly();
    transactionGone_ = true;
}

void TIBTable::DatabaseGone()
{
    CloseQuietly();
    databaseGone_ = true;
}

void TIBTable::AddField(TField& field)
{
    if (Active())
        throw EComponentMisuse("TIBTable::AddField", "fields cannot be added to an open table");
    fields_.push_back(&field);
}

void TIBTable::RemoveField(TField& field)
{
    CloseQuietly();
    std::erase(fields_, &field);
}

void TIBTable::CloseQuietly()
{
    // Rows already left with changes count as written: they are sent now,
    // so the transaction's commit at its end keeps them. A refused one has
    // nobody left to be told about it.
    try {
        WritePendingRows();
    } catch (...) {
    }
    Drop();
}

unsigned TIBTable::IndexOf(const TField& field) const
{
    const auto at = std::find(fields_.begin(), fields_.end(), &field);
    return static_cast<unsigned>(at - fields_.begin());
}

void TIBTable::SetFilter(const TField& field, std::string value)
{
    if (Active())
        throw EComponentMisuse("TIBTable::SetFilter", "the filter of an open table cannot change");
    if (IndexOf(field) == fields_.size())
        throw EComponentMisuse("TIBTable::SetFilter", "a filter names a field of its table");
    filter_ = TFilter{field.FieldName(), std::move(value)};
}

void TIBTable::RequireNoPendingRows(const char* origin) const
{
    if (PendingRowCount() > 0 || state_ == TState::Edit)
        throw EComponentMisuse(origin, "rows are waiting to be written");
}

void TIBTable::SetWriteGuard(const TField& guarded, const TField& owner)
{
    RequireNoPendingRows("TIBTable::SetWriteGuard");
    if (IndexOf(guarded) == fields_.size() || IndexOf(owner) == fields_.size() || &guarded == &owner)
        throw EComponentMisuse("TIBTable::SetWriteGuard", "a guard names two fields of its table");
    writeGuard_ = TWriteGuard{IndexOf(guarded), IndexOf(owner)};
    if (queue_)
        queue_->SetGuard(TWriteQueue::TGuard{writeGuard_->guarded, writeGuard_->owner});
}

void TIBTable::ClearWriteGuard()
{
    RequireNoPendingRows("TIBTable::ClearWriteGuard");
    writeGuard_.reset();
    if (queue_)
        queue_->SetGuard(std::nullopt);
}

void TIBTable::SetPackedReads(bool packed)
{
    if (Active())
        throw EComponentMisuse("TIBTable::SetPackedReads", "an open table's reads cannot change");
    packedReads_ = packed;
}

void TIBTable::SetDeltaRows(bool deltaRows)
{
    RequireNoPendingRows("TIBTable::SetDeltaRows");
    deltaRows_ = deltaRows;
    if (queue_)
        queue_->SetDeltaRows(deltaRows);
}

std::string TIBTable::FilterSql(const std::string& parameter) const
{
    return filter_ ? QuoteIdentifier(filter_->column) + " = " + parameter : std::string();
}

void TIBTable::Open()
{
    if (Active())
        return;
    if (fields_.empty() || fields_.size() > 64)
        throw EComponentMisuse("TIBTable::Open", "a table needs between 1 and 64 bound fields");
    if (transactionGone_ || databaseGone_)
        throw EComponentMisuse("TIBTable::Open", "the table's transaction or database is gone");
    database_.Open();
    transaction_.SetActive(true);
    try {
        std::vector<std::string> columns;
        std::vector<TValueKind> kinds;
        std::vector<unsigned> textLengths;
        for (const TField* field : fields_) {
            columns.push_back(field->FieldName());
            kinds.push_back(ValueKindOf(*field));
            textLengths.push_back(field->Size());
        }
        kinds.push_back(TValueKind::Raw);
        textLengths.push_back(0);

        const auto order = DescribeTable();
        const std::string sql = "SELECT " + QuotedIdentifierList(columns) + ", RDB$DB_KEY FROM " + QuoteIdentifier(tableName_) +
                                (filter_ ? " WHERE " + FilterSql("?") : "") +
                                (order.empty() ? "" : " ORDER BY " + QuotedIdentifierList(order));
        FbStatus status;
        select_.Reset(database_.Handle()->prepare(&status, transaction_.Handle(), 0, sql.c_str(),
                                                  database_.SQLDialect(),
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        FbRef<Firebird::IMessageMetadata> declared(select_->getOutputMetadata(&status));
        fetched_ = std::make_unique<TFbMessage>(CoerceMetadata(*declared, kinds, textLengths));

        const auto keyItem = static_cast<unsigned>(fields_.size());
        std::vector<TRowLayout::Kind> slotKinds;
        std::vector<unsigned> capacities;
        for (unsigned i = 0; i < keyItem; ++i) {
            const bool isInteger = fields_[i]->DataKind() == TField::Kind::Integer;
            slotKinds.push_back(isInteger ? TRowLayout::Kind::Integer : TRowLayout::Kind::Text);
            capacities.push_back(isInteger ? 0 : fetched_->Length(i));
        }
        layout_ = TRowLayout(fetched_->Length(keyItem), slotKinds, capacities);
        utf8Texts_.clear();
        for (unsigned i = 0; i < keyItem; ++i)
            utf8Texts_.push_back(IsUtf8CharacterSet(declared->getCharSet(&status, i)));
        cache_.emplace(layout_.RowSize(), bufferChunks_);

        std::vector<PackedRows::TColumn> packedColumns;
        bool packable = true;
        for (unsigned i = 0; i < keyItem; ++i) {
            packedColumns.push_back({columns[i], kinds[i], capacities[i]});
            packable = packable && TPackedRowReader::CanReadColumn(*declared, i, kinds[i]);
        }
        queue_ = std::make_unique<TWriteQueue>(*database_.Handle(), *transaction_.Handle(), database_.SQLDialect(),
                                               tableName_, layout_, *cache_, packedColumns, writeGroupRows_,
                                               groupSizer_);
        queue_->SetDeltaRows(deltaRows_);
        if (writeGuard_)
            queue_->SetGuard(TWriteQueue::TGuard{writeGuard_->guarded, writeGuard_->owner});
        if (packedReads_ && packable && layout_.KeyLength() > 0 && TPackedRowReader::CanRead(packedColumns, layout_.KeyLength())) {
            TPackedRowReader::TCondition where;
            if (filter_)
                where = {FilterSql(":P0_"), {filter_->value}};
            packedReader_ = std::make_unique<TPackedRowReader>(*database_.Handle(), *transaction_.Handle(),
                                                               database_.SQLDialect(), tableName_, packedColumns,
                                                               order, layout_.KeyLength(), where);
        } else {
            std::unique_ptr<TFbMessage> input;
            if (filter_) {
                FbRef<Firebird::IMessageMetadata> declaredIn(select_->getInputMetadata(&status));
                input = std::make_unique<TFbMessage>(CoerceMetadata(
                    *declaredIn, {TValueKind::Text}, {static_cast<unsigned>(std::max<std::size_t>(filter_->value.size(), 1))}));
                input->SetText(0, filter_->value);
            }
            cursor_.Reset(select_->openCursor(&status, transaction_.Handle(), input ? input->Metadata() : nullptr,
                                              input ? input->Buffer() : nullptr, fetched_->Metadata(), 0));
        }
        state_ = TState::Browse;
        current_ = 0;
        eof_ = !FetchRow();
    } catch (...) {
        Close();
        throw;
    }
}

void TIBTable::Close()
{
    WritePendingRows();
    Drop();
}

void TIBTable::Drop()
{
    CloseCursor();
    queue_.reset();
    readFailure_ = nullptr;
    filterCount_.reset();
    select_.Reset();
    fetched_.reset();
    cache_.reset();
    editRow_.clear();
    changedFields_ = 0;
    current_ = 0;
    eof_ = true;
    state_ = TState::Inactive;
}

void TIBTable::CloseCursor()
{
    ::CloseQuietly(cursor_);
    packedReader_.reset();
}

void TIBTable::First()
{
    if (!Active())
        throw EComponentMisuse("TIBTable::First", "table is not open");
    // The rows read again from here on must carry what was written.
    Post();
    current_ = 0;
    eof_ = cache_->Count() == 0 && !FetchRow();
}

void TIBTable::Next()
{
    if (!Active())
        throw EComponentMisuse("TIBTable::Next", "table is not open");
    QueueEdit();
    if (queue_->Full())
        WritePendingRows();
    if (current_ + 1 < cache_->Count() || FetchRow()) {
        ++current_;
        eof_ = false;
    } else {
        WritePendingRows();
        eof_ = true;
    }
}

void TIBTable::Edit()
{
    if (state_ == TState::Edit)
        return;
    if (!Active() || cache_->Count() == 0)
        throw EComponentMisuse("TIBTable::Edit", "there is no row to edit");
    const std::byte* row = cache_->Row(current_);
    editRow_.assign(row, row + layout_.RowSize());
    changedFields_ = 0;
    state_ = TState::Edit;
}

void TIBTable::Cancel()
{
    if (state_ != TState::Edit)
        return;
    editRow_.clear();
    changedFields_ = 0;
    state_ = TState::Browse;
}

std::size_t TIBTable::RecNo() const
{
    return Active() && cache_->Count() > 0 ? current_ + 1 : 0;
}

void TIBTable::Post()
{
    QueueEdit();
    WritePendingRows();
}

void TIBTable::QueueEdit()
{
    if (state_ != TState::Edit)
        return;
    if (changedFields_ != 0) {
        if (queue_->MustWriteBefore(changedFields_))
            WritePendingRows();
        queue_->Add(current_, editRow_, changedFields_);
    }
    changedFields_ = 0;
    state_ = TState::Browse;
}

void TIBTable::WritePendingRows()
{
    if (PendingRowCount() == 0)
        return;
    groupsWritten_.fetch_add(1, std::memory_order_relaxed);
    TWriteQueue::TWritten written = queue_->Write();
    rowsWritten_.fetch_add(written.rows, std::memory_order_relaxed);
    if (!written.stopped)
        return;
    TWriteQueue::TStop& stopped = *written.stopped;
    ReturnToRefusedRow(stopped.index, std::move(stopped.row), stopped.changedFields);
    if (stopped.refusal)
        throw *stopped.refusal;
    throw EValueHeld(fields_[writeGuard_->guarded]->FieldName());
}


void TIBTable::ReturnToRefusedRow(std::size_t index, std::vector<std::byte> row, std::uint64_t changedFields)
{
    current_ = index;
    editRow_ = std::move(row);
    changedFields_ = changedFields;
    state_ = TState::Edit;
    eof_ = false;
}

bool TIBTable::FetchRow()
{
    if (readFailure_)
        std::rethrow_exception(readFailure_);
    if (!cursor_ && !packedReader_)
        return false;
    bool fetched;
    try {
        if (packedReader_) {
            fetched = packedReader_->Next();
        } else {
            FbStatus status;
            fetched = cursor_->fetchNext(&status, fetched_->Buffer()) == Firebird::IStatus::RESULT_OK;
        }
    } catch (...) {
        // The cursor is not asked again: the engine would go on past the row
        // that failed, and a server reports the end of the rows instead.
        readFailure_ = std::current_exception();
        CloseCursor();
        // The rows left before this one are sent first, as they would have
        // been written already; a refused one is the earlier failure.
        WritePendingRows();
        throw;
    }
    if (!fetched) {
        CloseCursor();
        return false;
    }
    std::byte* row = cache_->Append();
    if (packedReader_)
        StorePackedRow(row);
    else
        StoreFetchedRow(row);
    rowsRead_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void TIBTable::StoreFetchedRow(std::byte* row) const
{
    const auto keyItem = static_cast<unsigned>(fields_.size());
    layout_.SetKey(row, fetched_->Bytes(keyItem));
    for (unsigned i = 0; i < keyItem; ++i) {
        const bool isNull = fetched_->IsNull(i);
        layout_.SetNull(row, i, isNull);
        if (layout_.SlotAt(i).kind == TRowLayout::Kind::Integer)
            layout_.SetInteger(row, i, isNull ? 0 : fetched_->Integer(i));
        else
            layout_.SetText(row, i, isNull ? std::string_view() : fetched_->Text(i));
    }
}

void TIBTable::StorePackedRow(std::byte* row) const
{
    layout_.SetKey(row, packedReader_->Key());
    for (unsigned i = 0; i < fields_.size(); ++i) {
        const std::optional<std::string_view> value = packedReader_->Value(i);
        layout_.SetNull(row, i, !value);
        if (layout_.SlotAt(i).kind == TRowLayout::Kind::Text) {
            layout_.SetText(row, i, value.value_or(std::string_view()));
            continue;
        }
        layout_.SetInteger(row, i, value ? PackedRows::IntegerFromText(*value) : 0);
    }
}

std::vector<std::string> TIBTable::DescribeTable()
{
    // One request: over a network each is a round trip, and a press on a
    // catalogue with little to do is mostly round trips. The count's
    // subquery runs only where the index makes it a walk of that index.
    std::string sql =
        "SELECT 0, s.RDB$FIELD_POSITION, s.RDB$FIELD_NAME, CAST(NULL AS INTEGER) FROM RDB$RELATION_CONSTRAINTS c"
        " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
        " WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?";
    std::vector<std::string> parameters{tableName_};
    if (filter_) {
        // An expression index has no segments; RDB$INDEX_INACTIVE is NULL or
        // 0 for an active one.
        sql += " UNION ALL SELECT 1, 0, NULL, CASE WHEN EXISTS (SELECT 1 FROM RDB$INDICES i"
               " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
               " WHERE i.RDB$RELATION_NAME = ? AND s.RDB$FIELD_NAME = ? AND s.RDB$FIELD_POSITION = 0"
               " AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0)"
               " THEN (SELECT COUNT(*) FROM " + QuoteIdentifier(tableName_) + " WHERE " + FilterSql("?") + ")"
               " END FROM RDB$DATABASE";
        parameters.insert(parameters.end(), {tableName_, filter_->column, filter_->value});
    }
    sql += " ORDER BY 1, 2";
    TIBQuery described(database_, transaction_, sql,
                       {TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Integer, TIBQuery::TColumnKind::Text,
                        TIBQuery::TColumnKind::Integer});
    described.Open(parameters);
    std::vector<std::string> columns;
    filterCount_.reset();
    while (described.Next()) {
        if (described.Integer(0) == 0)
            columns.emplace_back(TrimRight(described.Text(2)));
        else if (!described.IsNull(3))
            filterCount_ = static_cast<std::uint64_t>(described.Integer(3));
    }
    return columns;
}

std::size_t TIBTable::PendingRowCount() const
{
    return queue_ ? queue_->Count() : 0;
}

std::size_t TIBTable::CachedRowCount() const
{
    return cache_ ? cache_->Count() : 0;
}

std::size_t TIBTable::CachedBytes() const
{
    return cache_ ? cache_->BytesReserved() : 0;
}

const std::byte* TIBTable::CurrentRow() const
{
    if (!Active())
        throw EComponentMisuse("TIBTable", "table is not open");
    if (state_ == TState::Edit)
        return editRow_.data();
    return cache_->Count() == 0 ? nullptr : cache_->Row(current_);
}

std::byte* TIBTable::EditRow(const TField& field, unsigned index)
{
    if (state_ != TState::Edit)
        throw EComponentMisuse("TIBTable", "table not in edit mode: cannot change " + field.FieldName());
    changedFields_ |= std::uint64_t(1) << index;
    return editRow_.data();
}

bool TIBTable::FieldIsNull(const TField& field) const
{
    const std::byte* row = CurrentRow();
    return !row || layout_.IsNull(row, IndexOf(field));
}

std::int32_t TIBTable::FieldInteger(const TField& field) const
{
    const std::byte* row = CurrentRow();
    return row ? layout_.Integer(row, IndexOf(field)) : 0;
}

std::string_view TIBTable::FieldText(const TField& field) const
{
    const std::byte* row = CurrentRow();
    return row ? layout_.Text(row, IndexOf(field)) : std::string_view();
}

void TIBTable::SetFieldInteger(const TField& field, std::int32_t value)
{
    const unsigned index = IndexOf(field);
    std::byte* row = EditRow(field, index);
    layout_.SetNull(row, index, false);
    layout_.SetInteger(row, index, value);
}

void TIBTable::SetFieldText(const TField& field, std::string_view value)
{
    const unsigned index = IndexOf(field);
    std::byte* row = EditRow(field, index);
    value = FirstCharacters(value, field.Size(), layout_.SlotAt(index).capacity, utf8Texts_[index]);
    layout_.SetNull(row, index, false);
    layout_.SetText(row, index, value);
}
