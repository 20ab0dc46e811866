/*
 * Reads a table through one forward cursor into a row cache and writes changed rows back by
 * database key. Open() builds the query from the bound fields, derives the message and row layout
 * from it, and fetches the first row; Next() walks the cached rows and fetches one more when they
 * run out. Edit() copies the current row into a buffer that setters change, and Post() sends the
 * marked columns to the server before copying the buffer back into the cache. The position of a
 * field in fields_ ties it together: it is the column, slot and bit number alike.
 */
#include "IBTable.h"

#include "IBDatabase.h"
#include "IBField.h"
#include "IBTransaction.h"

#include <algorithm>
#include <stdexcept>

namespace
{
// Doubles a quote inside the name, so a"b becomes "a""b". Quoted names keep their case, so they
// must be spelled as the database stores them.
std::string Quote(std::string_view identifier)
{
    std::string quoted = "\"";
    for (char c : identifier) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::string QuotedList(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ", ") + Quote(name);
    return list;
}

// System tables hold names padded with blanks; left in place, the padding would become part of the
// quoted identifier.
std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

TValueKind ValueKindOf(const TField& field)
{
    return field.DataKind() == TField::Kind::Integer ? TValueKind::Integer : TValueKind::Text;
}
}

TIBTable::TIBTable(TIBDatabase& database, TIBTransaction& transaction, std::string tableName, unsigned bufferChunks)
    : database_(database), transaction_(transaction), tableName_(std::move(tableName)), bufferChunks_(bufferChunks)
{
    transaction_.AddTable(*this);
}

// The transaction must still exist here, because the table takes itself off its list. An edit that
// was not posted is lost.
TIBTable::~TIBTable()
{
    Close();
    transaction_.RemoveTable(*this);
}

void TIBTable::AddField(TField& field)
{
    if (Active())
        throw std::logic_error("fields cannot be added to an open table");
    fields_.push_back(&field);
}

// Closing comes first because the layout, the cached rows and the change masks all count fields by
// position, and erasing one shifts those behind it.
void TIBTable::RemoveField(TField& field)
{
    Close();
    std::erase(fields_, &field);
}

// A field that is not bound gives fields_.size(), which is no valid slot, so callers pass bound
// fields only.
unsigned TIBTable::IndexOf(const TField& field) const
{
    const auto at = std::find(fields_.begin(), fields_.end(), &field);
    return static_cast<unsigned>(at - fields_.begin());
}

void TIBTable::Open()
{
    if (Active())
        return;
    // The upper limit comes from changedFields_, which has one bit for each field in 64 bits.
    if (fields_.empty() || fields_.size() > 64)
        throw std::logic_error("a table needs between 1 and 64 bound fields");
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
        // The database key is selected after the bound fields, so with three fields at items 0 to
        // 2 it is item 3. It needs no TField and is kept as raw bytes.
        kinds.push_back(TValueKind::Raw);
        textLengths.push_back(0);

        // Without a primary key the list is empty and the query has no ORDER BY, so the rows come
        // in whatever order the server reads them.
        const auto order = PrimaryKeyColumns();
        const std::string sql = "SELECT " + QuotedList(columns) + ", RDB$DB_KEY FROM " + Quote(tableName_) +
                                (order.empty() ? "" : " ORDER BY " + QuotedList(order));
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
            // Text slots take their capacity from the message the rows are fetched into, so the
            // layout can be built only after the metadata has been coerced.
            capacities.push_back(isInteger ? 0 : fetched_->Length(i));
        }
        layout_ = TRowLayout(fetched_->Length(keyItem), slotKinds, capacities);
        cache_.emplace(layout_.RowSize(), bufferChunks_);

        cursor_.Reset(select_->openCursor(&status, transaction_.Handle(), nullptr, nullptr, fetched_->Metadata(), 0));
        state_ = TState::Browse;
        current_ = 0;
        // The first row is fetched at once, so current_ = 0 names a real row unless the table is
        // empty.
        eof_ = !FetchRow();
    } catch (...) {
        // Clears whatever was built before the failure, so a later Open() starts afresh. The
        // connection and the transaction stay as they are.
        Close();
        throw;
    }
}

void TIBTable::Close()
{
    // The cursor goes before the statement it was opened from. This also runs on a table that is
    // half open or already closed, so each step must accept empty members.
    CloseCursor();
    readFailure_ = nullptr;
    updates_.clear();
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
    if (!cursor_)
        return;
    try {
        FbStatus status;
        cursor_->close(&status);
        cursor_.Forget();
    } catch (const EIBError&) {
        // A failed close has not released the reference, so it is released here; after a
        // successful one, releasing again would be once too often.
        cursor_.Reset();
    }
}

// Goes back to the first cached row without running the query again, so changes made by others
// since the fetch do not show.
void TIBTable::First()
{
    if (!Active())
        throw std::logic_error("table is not open");
    Post();
    current_ = 0;
    eof_ = cache_->Count() == 0 && !FetchRow();
}

void TIBTable::Next()
{
    if (!Active())
        throw std::logic_error("table is not open");
    Post();
    // With three rows cached and current_ at 2, the cache has no next row, so a fetch must append
    // the fourth before current_ becomes 3. At the end current_ stays on the last row, whose
    // fields can still be read; if the fetch throws, neither current_ nor eof_ changes.
    if (current_ + 1 < cache_->Count() || FetchRow()) {
        ++current_;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void TIBTable::Edit()
{
    if (state_ == TState::Edit)
        return;
    if (!Active() || cache_->Count() == 0)
        throw std::logic_error("there is no row to edit");
    // Setters work on this copy, so the cached row keeps its old values until the server has
    // accepted the update.
    const std::byte* row = cache_->Row(current_);
    editRow_.assign(row, row + layout_.RowSize());
    changedFields_ = 0;
    state_ = TState::Edit;
}

void TIBTable::Post()
{
    if (state_ != TState::Edit)
        return;
    if (changedFields_ != 0) {
        // The write must come before the copy and the state change: if it throws, the cache is
        // untouched, and the edit buffer and its marks remain for another Post().
        Write();
        std::copy(editRow_.begin(), editRow_.end(), cache_->Row(current_));
    }
    changedFields_ = 0;
    state_ = TState::Browse;
}

bool TIBTable::FetchRow()
{
    // Checked before the cursor, because the failure also closed it: a missing cursor alone would
    // look like a normal end of the rows.
    if (readFailure_)
        std::rethrow_exception(readFailure_);
    if (!cursor_)
        return false;
    int fetched;
    try {
        FbStatus status;
        fetched = cursor_->fetchNext(&status, fetched_->Buffer());
    } catch (...) {
        // The cursor is not asked again: the engine would go on past the row
        // that failed, and a server reports the end of the rows instead.
        readFailure_ = std::current_exception();
        CloseCursor();
        throw;
    }
    if (fetched != Firebird::IStatus::RESULT_OK) {
        // Closed as soon as the rows run out; later calls then return false above without asking
        // the server.
        CloseCursor();
        return false;
    }
    std::byte* row = cache_->Append();
    const auto keyItem = static_cast<unsigned>(fields_.size());
    layout_.SetKey(row, fetched_->Bytes(keyItem));
    for (unsigned i = 0; i < keyItem; ++i) {
        const bool isNull = fetched_->IsNull(i);
        // A null is stored as a flag plus 0 or empty text, so readers that skip the null check get
        // a defined value.
        layout_.SetNull(row, i, isNull);
        if (layout_.SlotAt(i).kind == TRowLayout::Kind::Integer)
            layout_.SetInteger(row, i, isNull ? 0 : fetched_->Integer(i));
        else
            layout_.SetText(row, i, isNull ? std::string_view() : fetched_->Text(i));
    }
    return true;
}

// Parameters are numbered by their place in update.fields, not by field index: if fields 0 and 2
// changed, items 0 and 1 carry them and item 2 carries the key. The key comes from the edit
// buffer, which was copied whole from the cached row.
void TIBTable::Write()
{
    TUpdate& update = UpdateFor(changedFields_);
    const std::byte* row = editRow_.data();
    for (unsigned item = 0; item < update.fields.size(); ++item) {
        const unsigned field = update.fields[item];
        if (layout_.IsNull(row, field))
            update.input->SetNull(item, true);
        else if (layout_.SlotAt(field).kind == TRowLayout::Kind::Integer)
            update.input->SetInteger(item, layout_.Integer(row, field));
        else
            update.input->SetText(item, layout_.Text(row, field));
    }
    update.input->SetBytes(static_cast<unsigned>(update.fields.size()), layout_.Key(row));

    FbStatus status;
    update.statement->execute(&status, transaction_.Handle(), update.input->Metadata(), update.input->Buffer(),
                              nullptr, nullptr);
}

// One prepared update per set of changed columns, kept until the table
// closes: a pass that changes the same column on every row prepares once.
TIBTable::TUpdate& TIBTable::UpdateFor(std::uint64_t changedFields)
{
    // The mask is the lookup key: changes to fields 0 and 2 give binary 101, or 5, and share one
    // statement whatever order they were set in.
    if (auto found = updates_.find(changedFields); found != updates_.end())
        return found->second;

    TUpdate update;
    std::vector<TValueKind> kinds;
    std::vector<unsigned> textLengths;
    std::string assignments;
    for (unsigned i = 0; i < fields_.size(); ++i) {
        if (!(changedFields & (std::uint64_t(1) << i)))
            continue;
        update.fields.push_back(i);
        kinds.push_back(ValueKindOf(*fields_[i]));
        textLengths.push_back(fields_[i]->Size());
        assignments += (assignments.empty() ? "" : ", ") + Quote(fields_[i]->FieldName()) + " = ?";
    }
    kinds.push_back(TValueKind::Raw);
    textLengths.push_back(0);

    const std::string sql = "UPDATE " + Quote(tableName_) + " SET " + assignments + " WHERE RDB$DB_KEY = ?";
    FbStatus status;
    update.statement.Reset(database_.Handle()->prepare(&status, transaction_.Handle(), 0, sql.c_str(),
                                                       database_.SQLDialect(),
                                                       Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declared(update.statement->getInputMetadata(&status));
    update.input = std::make_unique<TFbMessage>(CoerceMetadata(*declared, kinds, textLengths));
    // Stored only once fully prepared, so a failure above leaves no half-built entry. The map
    // keeps its elements in place, so the returned reference holds until updates_ is cleared.
    return updates_.emplace(changedFields, std::move(update)).first->second;
}

// Asks the system tables for the key columns in key order, inside the table's own transaction,
// which must already be active. The name is compared exactly, case included.
std::vector<std::string> TIBTable::PrimaryKeyColumns()
{
    static constexpr const char* sql =
        "SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c"
        " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
        " WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?"
        " ORDER BY s.RDB$FIELD_POSITION";
    FbStatus status;
    FbRef<Firebird::IStatement> statement(database_.Handle()->prepare(
        &status, transaction_.Handle(), 0, sql, database_.SQLDialect(), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declaredIn(statement->getInputMetadata(&status));
    FbRef<Firebird::IMessageMetadata> declaredOut(statement->getOutputMetadata(&status));
    TFbMessage input(CoerceMetadata(*declaredIn, {TValueKind::Text}, {static_cast<unsigned>(tableName_.size())}));
    TFbMessage output(CoerceMetadata(*declaredOut, {TValueKind::Text}, {0}));
    input.SetText(0, tableName_);

    FbRef<Firebird::IResultSet> rows(statement->openCursor(&status, transaction_.Handle(), input.Metadata(),
                                                           input.Buffer(), output.Metadata(), 0));
    std::vector<std::string> columns;
    while (rows->fetchNext(&status, output.Buffer()) == Firebird::IStatus::RESULT_OK)
        columns.emplace_back(TrimRight(output.Text(0)));
    // A successful close releases the cursor itself, hence Forget(); if an earlier call throws,
    // the FbRef releases it instead.
    rows->close(&status);
    rows.Forget();
    return columns;
}

std::size_t TIBTable::CachedRowCount() const
{
    return cache_ ? cache_->Count() : 0;
}

std::size_t TIBTable::CachedBytes() const
{
    return cache_ ? cache_->BytesReserved() : 0;
}

// In edit state this is the buffer, so getters see values set but not yet posted. An open table
// without rows gives null, which the getters turn into null, 0 or empty text.
const std::byte* TIBTable::CurrentRow() const
{
    if (!Active())
        throw std::logic_error("table is not open");
    if (state_ == TState::Edit)
        return editRow_.data();
    return cache_->Count() == 0 ? nullptr : cache_->Row(current_);
}

std::byte* TIBTable::EditRow(const TField& field, unsigned index)
{
    if (state_ != TState::Edit)
        throw std::logic_error("table not in edit mode: cannot change " + field.FieldName());
    // Setting a field marks it changed even when the value is the same, so it will be part of the
    // update.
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
    // Cut to the slot's capacity in bytes, so that the text fits the space the row reserves for
    // it.
    value = value.substr(0, layout_.SlotAt(index).capacity);
    layout_.SetNull(row, index, false);
    layout_.SetText(row, index, value);
}
