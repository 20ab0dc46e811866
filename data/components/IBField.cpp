#include "components/IBField.h"

#include "client/IBError.h"
#include "components/IBTable.h"

#include <stdexcept>

TField::TField(TIBTable& table, std::string fieldName, Kind kind, unsigned size)
    : table_(&table), fieldName_(std::move(fieldName)), kind_(kind), size_(size)
{
    table_->AddField(*this);
}

TField::~TField()
{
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
    return Table().FieldIsNull(*this);
}

TIntegerField::TIntegerField(TIBTable& table, std::string fieldName)
    : TField(table, std::move(fieldName), Kind::Integer, 0)
{
}

std::int32_t TIntegerField::AsInteger() const
{
    return Table().FieldInteger(*this);
}

void TIntegerField::SetAsInteger(std::int32_t value)
{
    Table().SetFieldInteger(*this, value);
}

TStringField::TStringField(TIBTable& table, std::string fieldName, unsigned size)
    : TField(table, std::move(fieldName), Kind::String, size)
{
}

std::string TStringField::AsString() const
{
    return std::string(Table().FieldText(*this));
}

void TStringField::SetAsString(const std::string& value)
{
    Table().SetFieldText(*this, value);
}
