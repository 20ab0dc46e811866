#pragma once

#include <cstdint>
#include <string>

class TIBTable;

// A column of a table bound to the program. Fields belong to their table
// from construction on, in the order they are constructed. A field may
// outlive its table: it is then safe to destroy, but not to use.
class TField
{
public:
    enum class Kind { Integer, String };

    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    virtual ~TField();

    const std::string& FieldName() const { return fieldName_; }
    Kind DataKind() const { return kind_; }
    // Text fields: most characters a value keeps; 0 for integers.
    unsigned Size() const { return size_; }
    bool IsNull() const;

protected:
    TField(TIBTable& table, std::string fieldName, Kind kind, unsigned size);
    // The table; raises EComponentMisuse once it is gone.
    TIBTable& Table() const;

private:
    friend class TIBTable;
    // From the table being destroyed before the field.
    void TableGone() { table_ = nullptr; }

    TIBTable* table_;
    std::string fieldName_;
    Kind kind_;
    unsigned size_;
};

class TIntegerField : public TField
{
public:
    TIntegerField(TIBTable& table, std::string fieldName);
    // NULL reads as 0.
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t value);
};

class TStringField : public TField
{
public:
    TStringField(TIBTable& table, std::string fieldName, unsigned size);
    // NULL reads as the empty text.
    std::string AsString() const;
    // Keeps the first Size() characters of a longer text, counted in the
    // column's character set (UTF-8 ones by character, others by byte), and
    // never cuts a character.
    void SetAsString(const std::string& value);
};
