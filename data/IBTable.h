#pragma once

#include "FbHandle.h"
#include "FbMessage.h"
#include "RowCache.h"
#include "RowLayout.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TField;
class TIBDatabase;
class TIBTransaction;

// A whole table read through one cursor in primary-key order, with the
// bound fields only. Rows are fetched as the cursor needs them and kept in a
// compact cache that grows BufferChunks rows at a time. A changed row is
// written when the cursor leaves it: one update of the changed columns,
// found by the row's database key, which stays valid for as long as the
// transaction that read it (commit-retaining included).
class TIBTable
{
public:
    enum class TState { Inactive, Browse, Edit };

    TIBTable(TIBDatabase& database, TIBTransaction& transaction, std::string tableName,
             unsigned bufferChunks = 1000);
    ~TIBTable();
    TIBTable(const TIBTable&) = delete;
    TIBTable& operator=(const TIBTable&) = delete;

    const std::string& TableName() const { return tableName_; }
    unsigned BufferChunks() const { return bufferChunks_; }
    TState State() const { return state_; }
    bool Active() const { return state_ != TState::Inactive; }

    // Connects and starts the transaction when needed, then runs the query.
    // Opening an open table does nothing.
    void Open();
    // Drops an edit not yet written, and every cached row.
    void Close();

    // Moving off a row in edit state writes it first when it was changed;
    // a failed write leaves the cursor where it is, still in edit state.
    void First();
    void Next();
    // True once a move past the last row was tried, or when there are no rows.
    // A row that failed to be read is not the end: until the table is closed,
    // every move past the rows read raises that failure again.
    bool Eof() const { return eof_; }

    // Puts the current row into edit state; nothing happens when it is.
    void Edit();
    // Writes the row in edit state if it was changed; then back to browse.
    void Post();

    std::size_t CachedRowCount() const;
    std::size_t CachedBytes() const;

private:
    friend class TField;
    friend class TIntegerField;
    friend class TStringField;

    struct TUpdate
    {
        FbRef<Firebird::IStatement> statement;
        std::unique_ptr<TFbMessage> input;
        std::vector<unsigned> fields; // field index of each parameter but the last, the key
    };

    void AddField(TField& field);
    void RemoveField(TField& field);
    unsigned IndexOf(const TField& field) const;

    bool FieldIsNull(const TField& field) const;
    std::int32_t FieldInteger(const TField& field) const;
    std::string_view FieldText(const TField& field) const;
    void SetFieldInteger(const TField& field, std::int32_t value);
    void SetFieldText(const TField& field, std::string_view value);

    const std::byte* CurrentRow() const;
    // The edit buffer, with the field at index marked changed.
    std::byte* EditRow(const TField& field, unsigned index);
    bool FetchRow();
    void CloseCursor();
    void Write();
    TUpdate& UpdateFor(std::uint64_t changedFields);
    std::vector<std::string> PrimaryKeyColumns();

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    std::string tableName_;
    unsigned bufferChunks_;
    std::vector<TField*> fields_;

    TState state_ = TState::Inactive;
    TRowLayout layout_;
    std::optional<TRowCache> cache_;
    FbRef<Firebird::IStatement> select_;
    FbRef<Firebird::IResultSet> cursor_;
    std::exception_ptr readFailure_;
    std::unique_ptr<TFbMessage> fetched_;
    std::map<std::uint64_t, TUpdate> updates_;

    std::size_t current_ = 0;
    bool eof_ = true;
    std::vector<std::byte> editRow_;
    std::uint64_t changedFields_ = 0;
};
