#include "bulk/PackedRowReader.h"

#include "client/BlockError.h"
#include "client/SqlIdentifier.h"
#include "client/SqlTemplate.h"

#include <algorithm>
#include <sstream>

namespace
{
// A returned row holds two packed texts, the second filled once the first
// is full: the client library fetches large rows only a few to a request,
// so the wider the row the more products a request brings. Two texts of
// 32,000 bytes keep the row under the 64 KB a message may take on every
// server from 2.5 on (a single VARCHAR may not pass 32,765).
constexpr unsigned MaxPackedText = 32000;
constexpr unsigned PackedTexts = 2;
// Rows are packed into a short piece first and pieces into the returned
// text: appending copies the text appended to, so packing straight into
// the long text would copy it once a row.
constexpr unsigned PieceBytes = 1024;
// Rows longer than this are read by a plain SELECT.
constexpr unsigned MaxPackedRow = PieceBytes / 2;

unsigned MaxRowBytes(const std::vector<TPackedRowReader::TColumn>& columns, unsigned keyLength)
{
    unsigned bytes = keyLength;
    for (const auto& column : columns)
        bytes += PackedRows::MaxPackedBytes(PackedRows::MaxValueBytes(column));
    return bytes;
}

// The parameters are texts, declared as long as the longest value given.
unsigned ParameterBytes(const TPackedRowReader::TCondition& where)
{
    std::size_t bytes = 1;
    for (const auto& value : where.parameters)
        bytes = std::max(bytes, value.size());
    return static_cast<unsigned>(bytes);
}

// The condition's "?" marks, outside quoted texts and names, become the
// block's parameters :P0_, :P1_ and so on, in order.
std::string WithBlockParameters(std::string_view sql, unsigned& next)
{
    std::string named;
    char quote = 0;
    for (const char c : sql) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            named += ":P" + std::to_string(next++) + "_";
            continue;
        }
        named += c;
    }
    return named;
}

// The walk: each row read is added to PIECE_; a full piece goes to ROWS_,
// or to MORE_ once ROWS_ has no room for it, and both are returned
// (SUSPEND) when MORE_ has no room either. The first returned rows are
// short and each is twice the last, up to the longest (WANT_): the first
// rows reach the caller at once, as with a plain SELECT, even when the
// engine then takes long over the rows after them. When a row fails to be
// read, the rows before it are returned first and the failure raised again
// on the fetch after them.
//
// The engine interprets the block a node at a time, and the rows are many:
// the values are read straight into octet texts (the conversion is the
// fetch's own, no CAST each time they are used), and whether the piece
// must go is one comparison a row, against a limit (LIMIT_, the longest
// piece that neither lacks room for another row nor makes what would be
// returned reach WANT_) worked out again only when it goes.
constexpr std::string_view ReadBlockTemplate = R"(EXECUTE BLOCK {PARAMETERS}
RETURNS (ROWS_ VARCHAR({TEXT_BYTES}) CHARACTER SET OCTETS, MORE_ VARCHAR({TEXT_BYTES}) CHARACTER SET OCTETS)
AS
  {DECLARE_KEY}
  DECLARE PIECE_ VARCHAR({PIECE_BYTES}) CHARACTER SET OCTETS = '';
  DECLARE WANT_ INTEGER = 1;
  DECLARE LIMIT_ INTEGER = 0;
  {DECLARE_VALUES}
BEGIN
  ROWS_ = '';
  MORE_ = '';
  BEGIN
    FOR SELECT {SELECTED} FROM {TABLE}{WHERE}{ORDER}
      INTO {INTO} DO
    BEGIN
      PIECE_ = PIECE_
        {PACKED_ROW};
      IF (OCTET_LENGTH(PIECE_) > LIMIT_) THEN
      BEGIN
        {FLUSH_PIECE}
        IF (OCTET_LENGTH(ROWS_) + OCTET_LENGTH(MORE_) >= WANT_) THEN
        BEGIN
          SUSPEND;
          ROWS_ = '';
          MORE_ = '';
          IF (WANT_ < {MOST_RETURNED}) THEN
            WANT_ = WANT_ * 2;
        END
        LIMIT_ = MINVALUE({PIECE_ROOM}, WANT_ - (OCTET_LENGTH(ROWS_) + OCTET_LENGTH(MORE_)) - 1);
      END
    END
    WHEN ANY DO
    BEGIN
      {FLUSH_PIECE}
      IF (OCTET_LENGTH(ROWS_) + OCTET_LENGTH(MORE_) > 0) THEN
        SUSPEND;
      EXCEPTION;
    END
  END
  {FLUSH_PIECE}
  IF (OCTET_LENGTH(ROWS_) + OCTET_LENGTH(MORE_) > 0) THEN
    SUSPEND;
END)";

// The piece goes to ROWS_ while MORE_ is empty and ROWS_ has room, else to
// MORE_ while it has room; else both are returned and the piece starts ROWS_.
constexpr std::string_view FlushPieceTemplate = R"(IF (OCTET_LENGTH(MORE_) = 0 AND OCTET_LENGTH(ROWS_) <= {TEXT_BYTES} - OCTET_LENGTH(PIECE_)) THEN
  ROWS_ = ROWS_ || PIECE_;
ELSE IF (OCTET_LENGTH(MORE_) <= {TEXT_BYTES} - OCTET_LENGTH(PIECE_)) THEN
  MORE_ = MORE_ || PIECE_;
ELSE
BEGIN
  SUSPEND;
  ROWS_ = PIECE_;
  MORE_ = '';
END
PIECE_ = '';)";

}

std::string TPackedRowReader::BlockSql(const std::string& tableName, const std::vector<TColumn>& columns,
                                       const std::vector<std::string>& order, unsigned keyLength,
                                       const TCondition& where)
{
    std::vector<std::string> parameters, declareValues, selected, into, packed;
    if (keyLength > 0)
        packed.push_back("|| KEY_");
    for (std::size_t p = 0; p < where.parameters.size(); ++p)
        parameters.push_back("P" + std::to_string(p) + "_ VARCHAR(" + std::to_string(ParameterBytes(where)) +
                             ") CHARACTER SET NONE = ?");
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string variable = "V" + std::to_string(c) + "_";
        declareValues.push_back("DECLARE " + variable + " VARCHAR(" +
                                std::to_string(PackedRows::MaxValueBytes(columns[c])) + ") CHARACTER SET OCTETS;");
        // An integer column is read as INTEGER whatever its own type, so a
        // value out of range fails as the plain SELECT's conversion would.
        const std::string name = QuoteIdentifier(columns[c].name);
        selected.push_back(columns[c].kind == TValueKind::Integer ? "CAST(" + name + " AS INTEGER)" : name);
        into.push_back(":" + variable);
        packed.push_back("|| " + PackedRows::PackValueSql(variable, PackedRows::MaxValueBytes(columns[c])));
    }
    if (keyLength > 0) {
        selected.push_back("RDB$DB_KEY");
        into.push_back(":KEY_");
    }
    unsigned parameter = 0;
    const std::string condition = where.sql.empty() ? "" : " WHERE " + WithBlockParameters(where.sql, parameter);
    const std::string sortedBy = OrderBy(order);
    const std::string textBytes = std::to_string(MaxPackedText);
    return FillSqlTemplate(
        ReadBlockTemplate,
        {{"PARAMETERS", parameters.empty() ? "" : "(" + Joined(parameters, ", ") + ")"},
         {"TEXT_BYTES", textBytes},
         {"DECLARE_KEY", keyLength > 0 ? "DECLARE KEY_ CHAR(" + std::to_string(keyLength) + ") CHARACTER SET OCTETS;" : ""},
         {"PIECE_BYTES", std::to_string(PieceBytes)},
         {"DECLARE_VALUES", Joined(declareValues, "\n")},
         {"SELECTED", Joined(selected, ", ")},
         {"TABLE", QuoteIdentifier(tableName)},
         {"WHERE", condition},
         {"ORDER", sortedBy},
         {"INTO", Joined(into, ", ")},
         {"PACKED_ROW", Joined(packed, "\n")},
         {"FLUSH_PIECE", FillSqlTemplate(FlushPieceTemplate, {{"TEXT_BYTES", textBytes}})},
         {"MOST_RETURNED", std::to_string(PackedTexts * MaxPackedText)},
         {"PIECE_ROOM", std::to_string(PieceBytes - MaxRowBytes(columns, keyLength))}});
}

std::string TPackedRowReader::OrderBy(const std::vector<std::string>& order)
{
    return order.empty() ? "" : " ORDER BY " + QuotedIdentifierList(order);
}

bool TPackedRowReader::CanRead(const std::vector<TColumn>& columns, unsigned keyLength)
{
    return !columns.empty() && MaxRowBytes(columns, keyLength) <= MaxPackedRow;
}

TPackedRowReader::TPackedRowReader(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                   unsigned short dialect, const std::string& tableName,
                                   const std::vector<TColumn>& columns, const std::vector<std::string>& order,
                                   unsigned keyLength, const TCondition& where)
    : columns_(columns), keyLength_(keyLength), values_(columns.size())
{
    const std::string sql = BlockSql(tableName, columns_, order, keyLength_, where);
    FbStatus status;
    const auto preparing = std::chrono::steady_clock::now();
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    preparedIn_ = std::chrono::steady_clock::now() - preparing;
    FbRef<Firebird::IMessageMetadata> declared(statement_->getOutputMetadata(&status));
    output_ = std::make_unique<TFbMessage>(CoerceMetadata(*declared, std::vector<TValueKind>(PackedTexts, TValueKind::Text),
                                                          std::vector<unsigned>(PackedTexts, MaxPackedText)));
    std::unique_ptr<TFbMessage> input;
    if (!where.parameters.empty()) {
        FbRef<Firebird::IMessageMetadata> declaredIn(statement_->getInputMetadata(&status));
        const auto count = static_cast<unsigned>(where.parameters.size());
        input = std::make_unique<TFbMessage>(CoerceMetadata(*declaredIn, std::vector<TValueKind>(count, TValueKind::Text),
                                                            std::vector<unsigned>(count, ParameterBytes(where))));
        for (unsigned p = 0; p < count; ++p)
            input->SetText(p, where.parameters[p]);
    }
    cursor_.Reset(statement_->openCursor(&status, &transaction, input ? input->Metadata() : nullptr,
                                         input ? input->Buffer() : nullptr, output_->Metadata(), 0));
}

TPackedRowReader::~TPackedRowReader()
{
    CloseQuietly(cursor_);
}

bool TPackedRowReader::Next()
{
    answerBytes_ = 0;
    while (rows_.AtEnd()) {
        if (textsLeft_ > 0) {
            rows_ = PackedRows::TReader(output_->Text(PackedTexts - textsLeft_--));
            continue;
        }
        if (!cursor_)
            return false;
        int fetched;
        try {
            FbStatus status;
            fetched = cursor_->fetchNext(&status, output_->Buffer());
        } catch (const EIBError& error) {
            throw WithoutBlockFrames(error);
        }
        if (fetched != Firebird::IStatus::RESULT_OK) {
            CloseQuietly(cursor_);
            return false;
        }
        rows_ = PackedRows::TReader(output_->Text(0));
        textsLeft_ = PackedTexts - 1;
        for (unsigned t = 0; t < PackedTexts; ++t)
            answerBytes_ += output_->IsNull(t) ? 0 : output_->Text(t).size();
    }
    key_ = rows_.Bytes(keyLength_);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        values_[c] = rows_.Value(PackedRows::MaxValueBytes(columns_[c]));
    return true;
}
