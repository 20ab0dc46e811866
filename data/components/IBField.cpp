/*
 * Reads and writes one column of a table's current row. A field keeps no value: each call asks the
 * table for the row's bytes and for the field's position in the table's list, and the table's
 * layout finds the value there. Reads see the edit copy while the table is in edit mode; writes go
 * to that copy alone and reach the server when the table sends it.
 */
#include "components/IBField.h"

#include "client/IBError.h"
#include "components/IBTable.h"
#include "rows/TextCut.h"

#include <stdexcept>

TField::TField(TIBTable& table, std::string fieldName, Kind kind, unsigned size)
    : table_(&table), fieldName_(std::move(fieldName)), kind_(kind), size_(size)
{
    table_->AddField(*this);
}

TField::~TField()
{
    // This closes the table if it is open, as its rows are laid out by the list the field is
    // leaving.
    if (table_)
        table_->RemoveField(*this);
}

TIBTable& TField::Table() const
{
    if (!table_)
        throw EComponentMisuse("TField", "the field " + fieldName_ + " has no table any more");
    return *table_;
}

bool TField::IsNull() const
{
    const TIBTable& table = Table();
    const std::byte* row = table.CurrentRow();
    // An open table without rows reads as NULL; a closed one raises.
    return !row || table.layout_.IsNull(row, table.IndexOf(*this));
}

TIntegerField::TIntegerField(TIBTable& table, std::string fieldName)
    : TField(table, std::move(fieldName), Kind::Integer, 0)
{
}

std::int32_t TIntegerField::AsInteger() const
{
    const TIBTable& table = Table();
    const std::byte* row = table.CurrentRow();
    return row ? table.layout_.Integer(row, table.IndexOf(*this)) : 0;
}

void TIntegerField::SetAsInteger(std::int32_t value)
{
    TIBTable& table = Table();
    const unsigned index = table.IndexOf(*this);
    // EditRow goes first: it raises outside edit mode, before any byte changes, and marks the
    // column as changed.
    std::byte* row = table.EditRow(*this, index);
    table.layout_.SetNull(row, index, false);
    table.layout_.SetInteger(row, index, value);
}

TStringField::TStringField(TIBTable& table, std::string fieldName, unsigned size)
    : TField(table, std::move(fieldName), Kind::String, size)
{
}

std::string TStringField::AsString() const
{
    const TIBTable& table = Table();
    const std::byte* row = table.CurrentRow();
    return row ? std::string(table.layout_.Text(row, table.IndexOf(*this))) : std::string();
}

void TStringField::SetAsString(const std::string& value)
{
    TIBTable& table = Table();
    const unsigned index = table.IndexOf(*this);
    std::byte* row = table.EditRow(*this, index);
    // Cut to what the field holds, by characters where the column's text is UTF-8.
    const std::string_view cut =
        FirstCharacters(value, Size(), table.layout_.SlotAt(index).capacity, table.Utf8Text(index));
    table.layout_.SetNull(row, index, false);
    table.layout_.SetText(row, index, cut);
}
