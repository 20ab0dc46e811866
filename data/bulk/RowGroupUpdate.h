#pragma once

#include "client/FbHandle.h"
#include "client/FbMessage.h"
#include "client/IBError.h"
#include "bulk/DigitRange.h"
#include "bulk/PackedRows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Writes a group of changed rows of one table in one round trip: a prepared
// EXECUTE BLOCK that updates the rows one after the other, in the order they
// were added, each found by its database key and given the same set of
// columns. The rows travel packed (see PackedRows.h), each told by how it
// differs from the one before, in two parameters, so the statement text
// never depends on the data, and a group holds as many rows as their bytes
// let fit in one message on every server from 2.5 on (docs/performance.md
// gives how many barcodes that is).
// (Firebird 4's IBatch does the same natively; this works on 2.5 and 3.0.)
//
// What the database sees is what one UPDATE per row gives: each row's update
// fires the triggers once, in order; when a row is refused, the rows before
// it stay written, it and the rows after it are not, and the error is the
// refused row's own.
//
// With a guard, a row whose new value of the guarded column another row
// holds (the database's equality, with a different value in the owner
// column) is not written either: the group stops before it as before a
// refused row, without an error. The rows looked at are those committed
// when the group is sent, by any transaction: the group looks in an
// autonomous transaction of its own, so a holder another user committed
// after this transaction began is seen. What this transaction itself wrote
// is not looked at. Each row is one index lookup when an index leads with
// the guarded column, a scan of the table otherwise; where the new values
// are digits of one length, one probe of their range goes first and the
// lookups are made only when some row lies in it.
//
// The statement is prepared on the attachment given, and the group must be
// destroyed before that attachment is detached.
class TRowGroupUpdate
{
public:
    using TColumn = PackedRows::TColumn;

    // The column, among those written, whose new value no row of another
    // owner may hold, and the owner column, read from each row as
    // committed where a holder is looked for.
    struct TGuard
    {
        unsigned column;
        TColumn owner;
        // Whether the range of the new values is probed before each row is
        // looked up (false: the plainest form, for measuring what it buys).
        bool rangeProbe = true;
    };

    // Why a group's write stopped before its end: the database refused the
    // row, or the guard found its value held. One or the other: the writing
    // walk never passes a held row, so a row refused before it is what
    // stops the group.
    struct THeld
    {
    };
    using TStop = std::variant<EIBError, THeld>;

    // How a group's write ended: how many rows, from the first, were
    // written, and, when not all, why the row after them was not.
    struct TOutcome
    {
        std::size_t written = 0;
        std::optional<TStop> stop{};
    };

    // The block that writes a group; docs/sql holds it for PRODUTO.
    static std::string BlockSql(const std::string& tableName, const std::vector<TColumn>& columns, unsigned keyLength,
                                const std::optional<TGuard>& guard);

    TRowGroupUpdate(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction, unsigned short dialect,
                    const std::string& tableName, std::vector<TColumn> columns, unsigned keyLength, unsigned maxRows,
                    std::optional<TGuard> guard = std::nullopt, bool deltaRows = true);

    // Whether one more row fits, whatever its values: fewer than maxRows
    // rows, and room for the longest row the columns allow.
    bool HasRoomForRow() const;

    void Clear();
    // The bytes the group's rows take on their way to the server.
    std::size_t Bytes() const;
    // Starts the next row of the group; its values follow, one per column, in
    // column order. REQUIRES: HasRoomForRow().
    void AddRow(std::string_view key);
    void AddNull();
    void AddInteger(std::int32_t value);
    void AddText(std::string_view value);

    // Writes the group and empties it. The rows after one refused or held
    // are not tried. A failure before any row is tried (a lost connection,
    // say) is the first row's refusal: nothing of the group was written.
    TOutcome Execute(Firebird::ITransaction& transaction);

private:
    void AddValue(std::optional<std::string_view> value);

    std::vector<TColumn> columns_; // those written
    std::optional<unsigned> guardedColumn_;
    bool rangeProbe_;
    TDigitRange guardedRange_; // of the group's new guarded values, with the probe
    unsigned keyLength_;
    unsigned maxRows_;
    PackedRows::TDeltaWriter delta_;
    bool deltaRows_; // false: every row told whole, as a group's first is
    unsigned maxRowBytes_;
    FbRef<Firebird::IStatement> statement_;
    std::unique_ptr<TFbMessage> input_;
    std::unique_ptr<TFbMessage> output_;

    std::size_t count_ = 0;
    unsigned nextColumn_ = 0;
    std::vector<std::string> parts_; // the packed rows, filled one after the other
    std::size_t part_ = 0;
};
