/*
 * Fields are typed handles without a value of their own: each registers with its table when
 * constructed, and reads and writes go through the table to its current row.
 */
#include "IBField.h"

#include "IBTable.h"

TField::TField(TIBTable& table, std::string fieldName, Kind kind, unsigned size)
    : table_(table), fieldName_(std::move(fieldName)), kind_(kind), size_(size)
{
    table_.AddField(*this);
}

TField::~TField()
{
    // The table must outlive its fields, since this calls into it; the removal also closes the
    // table.
    table_.RemoveField(*this);
}

bool TField::IsNull() const
{
    return table_.FieldIsNull(*this);
}

TIntegerField::TIntegerField(TIBTable& table, std::string fieldName)
    : TField(table, std::move(fieldName), Kind::Integer, 0)
{
}

std::int32_t TIntegerField::AsInteger() const
{
    return table_.FieldInteger(*this);
}

void TIntegerField::SetAsInteger(std::int32_t value)
{
    table_.SetFieldInteger(*this, value);
}

TStringField::TStringField(TIBTable& table, std::string fieldName, unsigned size)
    : TField(table, std::move(fieldName), Kind::String, size)
{
}

std::string TStringField::AsString() const
{
    return std::string(table_.FieldText(*this));
}

void TStringField::SetAsString(const std::string& value)
{
    // The limit counts bytes: with a size of 5, "Hamburg" goes on as "Hambu". The table then cuts
    // to its slot's capacity as well.
    table_.SetFieldText(*this, std::string_view(value).substr(0, Size()));
}
