#include "bulk/RowGroupUpdate.h"

#include "client/BlockError.h"
#include "client/IBError.h"
#include "bulk/PackedRows.h"
#include "client/SqlIdentifier.h"
#include "client/SqlTemplate.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace
{
// The packed rows travel in two parameters: each a VARCHAR of at most 32 KB
// on 2.5, and both together under the 64 KB a message may hold.
constexpr unsigned Parts = 2;
constexpr unsigned PartBytes = 30000;

std::vector<unsigned> MaxValueBytesOfEach(const std::vector<TRowGroupUpdate::TColumn>& columns)
{
    std::vector<unsigned> bytes;
    for (const auto& column : columns)
        bytes.push_back(PackedRows::MaxValueBytes(column));
    return bytes;
}

// The walk over a group's packed rows, with {BODY} run for each row once its
// key (KEY_) and values (VALUEn_) are unpacked and before ROW_ counts it.
constexpr std::string_view EachRowTemplate = R"(WHILE (PART_ < {PARTS}) DO
BEGIN
  ROWS_ = CASE PART_ {PART_CASES} END;
  AT_ = 1;
  WHILE (AT_ <= OCTET_LENGTH(ROWS_)) DO
  BEGIN
    {UNPACK_ROW}
    {BODY}
    ROW_ = ROW_ + 1;
  END
  PART_ = PART_ + 1;
END)";

// The block behind a group: it walks the packed rows and updates them one by
// one. Each update sits in a block of its own whose handler hands the
// refused row's number back (SUSPEND) and then raises its error again: the
// fetch that delivers the number keeps the rows before it, and the next
// fetch carries the row's own error. The refused update's own work (its
// record, index entries, what its triggers wrote) is undone by its block
// before the handler runs.
constexpr std::string_view GroupBlockTemplate = R"(EXECUTE BLOCK ({PARAMETERS})
RETURNS (REFUSED_ROW_ INTEGER, HELD_ROW_ INTEGER)
AS
  DECLARE ROWS_ VARCHAR({PART_BYTES}) CHARACTER SET NONE;
  DECLARE PART_ INTEGER = 0;
  DECLARE AT_ INTEGER;
  DECLARE MARKER_ INTEGER;
  DECLARE SHARED_ INTEGER;
  DECLARE ROW_ INTEGER = 0;
  DECLARE LEADING_ INTEGER;
  DECLARE TRAILING_ INTEGER;
  DECLARE KEY_ CHAR({KEY_BYTES}) CHARACTER SET OCTETS = '';
  {DECLARE_VALUES}
BEGIN
  REFUSED_ROW_ = -1;
  HELD_ROW_ = -1;
  {FIND_HELD_ROW}
  {WRITE_ROWS}
  SUSPEND;
END)";

// With a guard, a first walk in an autonomous transaction finds the first
// row whose new value another owner's row holds as committed now; the walk
// that writes stops there and hands its number back as held. When the client
// sends the lowest and highest new value (see DigitRange.h), one probe of
// that range goes first, and the walk runs only if some row lies in it: on a
// first press the new values lie apart from every barcode the catalogue
// holds, and the probe spares a second decoding and a lookup per row.
constexpr std::string_view FindHeldRowTemplate = R"(LOWEST_ = GUARD_LOWEST_;
HIGHEST_ = GUARD_HIGHEST_;
IN AUTONOMOUS TRANSACTION DO
BEGIN
  IF (LOWEST_ IS NULL OR EXISTS (SELECT 1 FROM {TABLE} WHERE {GUARDED} BETWEEN :LOWEST_ AND :HIGHEST_)) THEN
  BEGIN
    {EACH_ROW}
  END
END
PART_ = 0;
ROW_ = 0;
KEY_ = '';
{RESET_PREVIOUS})";

// The row's owner is read by its key, as committed (the rows do not carry
// it: a few bytes a row, which cost a first press more groups (see
// docs/performance.md), while the walk that needs it runs only where the
// probe finds a holder may be). A row gone since it was read has no owner: every row
// holding its value then holds it.
constexpr std::string_view HeldTestTemplate =
    R"(IF (HELD_ROW_ < 0) THEN
BEGIN
  OWNER_ = NULL;
  SELECT {OWNER} FROM {TABLE} WHERE RDB$DB_KEY = :KEY_ INTO :OWNER_;
  IF (EXISTS (SELECT 1 FROM {TABLE} WHERE {GUARDED} = :{VALUE} AND {OWNER} IS DISTINCT FROM :OWNER_)) THEN
    HELD_ROW_ = ROW_;
END)";

constexpr std::string_view UpdateRowTemplate = R"({STOP_AT_HELD_ROW}BEGIN
  UPDATE {TABLE} SET {ASSIGNMENTS} WHERE RDB$DB_KEY = :KEY_;
  WHEN ANY DO
  BEGIN
    REFUSED_ROW_ = ROW_;
    SUSPEND;
    EXCEPTION;
  END
END)";

constexpr std::string_view StopAtHeldRow = R"(IF (ROW_ = HELD_ROW_) THEN
BEGIN
  SUSPEND;
  EXIT;
END
)";

std::string EachRowSql(const std::vector<TRowGroupUpdate::TColumn>& columns, unsigned keyLength,
                       const std::string& body)
{
    std::string partCases;
    for (unsigned p = 0; p < Parts; ++p)
        partCases += (p ? " " : "") + std::string("WHEN ") + std::to_string(p) + " THEN PART" + std::to_string(p) + "_";
    std::string unpack = PackedRows::UnpackDeltaKeySql("ROWS_", "AT_", "KEY_", "LEADING_", "TRAILING_", keyLength, "");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string n = std::to_string(c);
        unpack += PackedRows::UnpackDeltaValueSql("ROWS_", "AT_", "MARKER_", "SHARED_", "PREVIOUS" + n + "_", "VALUE" + n + "_",
                                                  PackedRows::MaxValueBytes(columns[c]), "");
    }
    unpack.pop_back(); // the slot's line ends it
    return FillSqlTemplate(EachRowTemplate, {{"PARTS", std::to_string(Parts)},
                                             {"PART_CASES", partCases},
                                             {"UNPACK_ROW", unpack},
                                             {"BODY", body}});
}
}

std::string TRowGroupUpdate::BlockSql(const std::string& tableName, const std::vector<TColumn>& columns,
                                      unsigned keyLength, const std::optional<TGuard>& guard)
{
    const std::string table = QuoteIdentifier(tableName);
    std::vector<std::string> parameters, declareValues, resetPrevious, assignments;
    for (unsigned p = 0; p < Parts; ++p)
        parameters.push_back("PART" + std::to_string(p) + "_ VARCHAR(" + std::to_string(PartBytes) +
                             ") CHARACTER SET NONE = ?");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string n = std::to_string(c);
        declareValues.push_back("DECLARE VALUE" + n + "_ TYPE OF COLUMN " + table + "." +
                                QuoteIdentifier(columns[c].name) + ";");
        declareValues.push_back("DECLARE PREVIOUS" + n + "_ VARCHAR(" +
                                std::to_string(PackedRows::MaxValueBytes(columns[c])) + ") CHARACTER SET NONE = '';");
        resetPrevious.push_back("PREVIOUS" + n + "_ = '';");
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        assignments.push_back(QuoteIdentifier(columns[c].name) + " = :VALUE" + std::to_string(c) + "_");

    std::string findHeldRow;
    if (guard) {
        const std::string guarded = QuoteIdentifier(columns[guard->column].name);
        const std::string rangeBytes = std::to_string(PackedRows::MaxValueBytes(columns[guard->column]));
        for (const char* bound : {"LOWEST_", "HIGHEST_"}) {
            parameters.push_back(std::string("GUARD_") + bound + " VARCHAR(" + rangeBytes + ") CHARACTER SET NONE = ?");
            declareValues.push_back(std::string("DECLARE ") + bound + " TYPE OF COLUMN " + table + "." + guarded + ";");
        }
        declareValues.push_back("DECLARE OWNER_ TYPE OF COLUMN " + table + "." + QuoteIdentifier(guard->owner.name) +
                                ";");
        const std::string heldTest =
            FillSqlTemplate(HeldTestTemplate, {{"TABLE", table},
                                               {"GUARDED", guarded},
                                               {"VALUE", "VALUE" + std::to_string(guard->column) + "_"},
                                               {"OWNER", QuoteIdentifier(guard->owner.name)}});
        findHeldRow = FillSqlTemplate(FindHeldRowTemplate, {{"TABLE", table},
                                                            {"GUARDED", guarded},
                                                            {"EACH_ROW", EachRowSql(columns, keyLength, heldTest)},
                                                            {"RESET_PREVIOUS", Joined(resetPrevious, "\n")}});
    }
    const std::string updateRow =
        FillSqlTemplate(UpdateRowTemplate, {{"STOP_AT_HELD_ROW", guard ? std::string(StopAtHeldRow) : ""},
                                            {"TABLE", table},
                                            {"ASSIGNMENTS", Joined(assignments, ", ")}});
    return FillSqlTemplate(GroupBlockTemplate, {{"PARAMETERS", Joined(parameters, ", ")},
                                                {"PART_BYTES", std::to_string(PartBytes)},
                                                {"KEY_BYTES", std::to_string(keyLength)},
                                                {"DECLARE_VALUES", Joined(declareValues, "\n")},
                                                {"FIND_HELD_ROW", findHeldRow},
                                                {"WRITE_ROWS", EachRowSql(columns, keyLength, updateRow)}});
}

TRowGroupUpdate::TRowGroupUpdate(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                 unsigned short dialect, const std::string& tableName, std::vector<TColumn> columns,
                                 unsigned keyLength, unsigned maxRows, std::optional<TGuard> guard, bool deltaRows)
    : columns_(std::move(columns)),
      guardedColumn_(guard ? std::optional<unsigned>(guard->column) : std::nullopt),
      rangeProbe_(guard && guard->rangeProbe), keyLength_(keyLength),
      maxRows_(std::max(maxRows, 1u)),
      delta_(keyLength, MaxValueBytesOfEach(columns_)), deltaRows_(deltaRows), maxRowBytes_(delta_.MaxRowBytes()), parts_(Parts)
{
    if (maxRowBytes_ > PartBytes)
        throw EComponentMisuse("TRowGroupUpdate", "a row's columns are too long to be written in a group");
    if (guard && guard->column >= columns_.size())
        throw EComponentMisuse("TRowGroupUpdate", "a guard names a column the group writes");

    const std::string sql = BlockSql(tableName, columns_, keyLength_, guard);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
    FbRef<Firebird::IMessageMetadata> declaredOut(statement_->getOutputMetadata(&status));
    std::vector<unsigned> inputBytes(Parts, PartBytes);
    if (guard)
        inputBytes.insert(inputBytes.end(), 2, PackedRows::MaxValueBytes(columns_[guard->column]));
    input_ = std::make_unique<TFbMessage>(
        CoerceMetadata(*declaredIn, std::vector<TValueKind>(inputBytes.size(), TValueKind::Text), inputBytes));
    output_ = std::make_unique<TFbMessage>(
        CoerceMetadata(*declaredOut, {TValueKind::Integer, TValueKind::Integer}, {0, 0}));
}

bool TRowGroupUpdate::HasRoomForRow() const
{
    return count_ < maxRows_ && (part_ + 1 < Parts || parts_[part_].size() + maxRowBytes_ <= PartBytes);
}

void TRowGroupUpdate::Clear()
{
    count_ = 0;
    nextColumn_ = 0;
    part_ = 0;
    delta_.Restart();
    for (auto& part : parts_)
        part.clear();
    guardedRange_.Clear();
}

void TRowGroupUpdate::AddRow(std::string_view key)
{
    if (!HasRoomForRow() || nextColumn_ != 0 || key.size() != keyLength_)
        throw EComponentMisuse("TRowGroupUpdate::AddRow", "a row does not fit");
    if (parts_[part_].size() + maxRowBytes_ > PartBytes)
        ++part_;
    if (!deltaRows_)
        delta_.Restart();
    delta_.AppendKey(parts_[part_], key);
    ++count_;
    nextColumn_ = static_cast<unsigned>(columns_.size());
}

void TRowGroupUpdate::AddValue(std::optional<std::string_view> value)
{
    if (nextColumn_ == 0)
        throw EComponentMisuse("TRowGroupUpdate", "more values than columns");
    const auto column = static_cast<unsigned>(columns_.size() - nextColumn_--);
    delta_.AppendValue(parts_[part_], column, value);
    if (rangeProbe_ && column == guardedColumn_)
        guardedRange_.Add(value);
}

void TRowGroupUpdate::AddNull()
{
    AddValue(std::nullopt);
}

void TRowGroupUpdate::AddInteger(std::int32_t value)
{
    char digits[PackedRows::IntegerTextBytes + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    AddValue(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TRowGroupUpdate::AddText(std::string_view value)
{
    if (nextColumn_ != 0 && value.size() > columns_[columns_.size() - nextColumn_].maxBytes)
        throw EComponentMisuse("TRowGroupUpdate::AddText", "a text longer than its column");
    AddValue(value);
}

std::size_t TRowGroupUpdate::Bytes() const
{
    std::size_t bytes = 0;
    for (const std::string& part : parts_)
        bytes += part.size();
    return bytes;
}

TRowGroupUpdate::TOutcome TRowGroupUpdate::Execute(Firebird::ITransaction& transaction)
{
    if (nextColumn_ != 0)
        throw EComponentMisuse("TRowGroupUpdate::Execute", "a row lacks values");
    const std::size_t rows = count_;
    for (unsigned p = 0; p < Parts; ++p)
        input_->SetText(p, parts_[p]);
    if (guardedColumn_) {
        // Without the probe the range stays empty: no bounds, every row looked up.
        const std::string* bounds[] = {guardedRange_.Lowest(), guardedRange_.Highest()};
        for (unsigned b = 0; b < 2; ++b) {
            if (bounds[b])
                input_->SetText(Parts + b, *bounds[b]);
            else
                input_->SetNull(Parts + b, true);
        }
    }
    Clear();
    if (rows == 0)
        return {};

    FbRef<Firebird::IResultSet> cursor;
    TOutcome outcome;
    try {
        FbStatus status;
        cursor.Reset(statement_->openCursor(&status, &transaction, input_->Metadata(), input_->Buffer(),
                                            output_->Metadata(), 0));
        if (cursor->fetchNext(&status, output_->Buffer()) != Firebird::IStatus::RESULT_OK)
            throw EIBError("row group: the update block gave no answer", 0);
        const std::int32_t refusedRow = output_->Integer(0);
        const std::int32_t heldRow = output_->Integer(1);
        // The block may answer with both numbers: the first walk found a
        // held row, and the writing walk was refused before reaching it. The
        // refusal then stops the group, and the held row was never reached.
        if (refusedRow < 0) {
            CloseQuietly(cursor);
            if (heldRow < 0)
                return {.written = rows};
            return {.written = static_cast<std::size_t>(heldRow), .stop = THeld{}};
        }
        outcome.written = static_cast<std::size_t>(refusedRow);
        // The refused row's own error comes with the next fetch.
        cursor->fetchNext(&status, output_->Buffer());
        outcome.stop = EIBError("row group: a refused row raised no error", 0);
    } catch (const EIBError& error) {
        // Before a row number came back, the whole group is undone: nothing
        // of it was written.
        outcome.stop = WithoutBlockFrames(error);
    }
    return outcome;
}
