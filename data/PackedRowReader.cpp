#include "PackedRowReader.h"

#include "BlockError.h"
#include "SqlIdentifier.h"

#include <sstream>

namespace
{
// A returned row's packed text: the longest VARCHAR every server from 2.5
// on takes.
constexpr unsigned MaxPackedText = 32765;
// Rows are packed into a short piece first and pieces into the returned
// text: appending copies the text appended to, so packing straight into
// the long text would copy it once a row.
constexpr unsigned PieceBytes = 1024;
// Rows longer than this are read by a plain SELECT.
constexpr unsigned MaxPackedRow = PieceBytes / 2;

unsigned MaxValueBytes(const TPackedRowReader::TColumn& column)
{
    return column.kind == TValueKind::Integer ? PackedRows::IntegerTextBytes : column.maxBytes;
}

unsigned MaxRowBytes(const std::vector<TPackedRowReader::TColumn>& columns, unsigned keyLength)
{
    unsigned bytes = keyLength;
    for (const auto& column : columns)
        bytes += PackedRows::MaxPackedBytes(MaxValueBytes(column));
    return bytes;
}

// The walk: each row read is added to PIECE_; a full piece goes to ROWS_,
// and ROWS_ is returned (SUSPEND) when the piece no longer fits. The first
// returned texts are short and each is twice the last, up to the longest
// (WANT_): the first rows reach the caller at once, as with a plain SELECT,
// even when the engine then takes long over the rows after them. When a
// row fails to be read, the rows before it are returned first and the
// failure raised again on the fetch after them.
std::string ReadBlockSql(const std::string& tableName, const std::vector<TPackedRowReader::TColumn>& columns,
                         const std::vector<std::string>& order, unsigned keyLength)
{
    const std::string table = QuoteIdentifier(tableName);
    const unsigned rowBytes = MaxRowBytes(columns, keyLength);
    std::ostringstream sql;
    sql << "EXECUTE BLOCK RETURNS (ROWS_ VARCHAR(" << MaxPackedText << ") CHARACTER SET OCTETS)\nAS\n"
        << "  DECLARE KEY_ CHAR(" << keyLength << ") CHARACTER SET OCTETS;\n"
        << "  DECLARE PIECE_ VARCHAR(" << PieceBytes << ") CHARACTER SET OCTETS = '';\n"
        << "  DECLARE WANT_ INTEGER = 1;\n";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << "  DECLARE V" << c << "_ TYPE OF COLUMN " << table << "." << QuoteIdentifier(columns[c].name) << ";\n";
    sql << "BEGIN\n"
        << "  ROWS_ = '';\n"
        << "  BEGIN\n"
        << "    FOR SELECT ";
    for (const auto& column : columns)
        sql << QuoteIdentifier(column.name) << ", ";
    sql << "RDB$DB_KEY FROM " << table;
    if (!order.empty())
        sql << " ORDER BY " << QuotedIdentifierList(order);
    sql << "\n      INTO ";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << ":V" << c << "_, ";
    sql << ":KEY_ DO\n"
        << "    BEGIN\n"
        << "      PIECE_ = PIECE_ || KEY_";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string variable = "V" + std::to_string(c) + "_";
        const std::string asText =
            columns[c].kind == TValueKind::Integer
                ? "CAST(CAST(" + variable + " AS INTEGER) AS VARCHAR(" + std::to_string(PackedRows::IntegerTextBytes) +
                      "))"
                : "CAST(" + variable + " AS VARCHAR(" + std::to_string(columns[c].maxBytes) + ") CHARACTER SET OCTETS)";
        sql << "\n        || " << PackedRows::PackValueSql(asText, MaxValueBytes(columns[c]));
    }
    const std::string flushPiece = "IF (OCTET_LENGTH(ROWS_) > " + std::to_string(MaxPackedText) +
                                   " - OCTET_LENGTH(PIECE_)) THEN\n"
                                   "        BEGIN\n"
                                   "          SUSPEND;\n"
                                   "          ROWS_ = '';\n"
                                   "        END\n"
                                   "        ROWS_ = ROWS_ || PIECE_;\n"
                                   "        PIECE_ = '';\n";
    sql << ";\n"
        << "      IF (OCTET_LENGTH(PIECE_) > " << PieceBytes - rowBytes
        << " OR OCTET_LENGTH(ROWS_) + OCTET_LENGTH(PIECE_) >= WANT_) THEN\n"
        << "      BEGIN\n"
        << "        " << flushPiece
        << "        IF (OCTET_LENGTH(ROWS_) >= WANT_) THEN\n"
        << "        BEGIN\n"
        << "          SUSPEND;\n"
        << "          ROWS_ = '';\n"
        << "          IF (WANT_ < " << MaxPackedText << ") THEN\n"
        << "            WANT_ = WANT_ * 2;\n"
        << "        END\n"
        << "      END\n"
        << "    END\n"
        << "    WHEN ANY DO\n"
        << "    BEGIN\n"
        << "        " << flushPiece
        << "        IF (OCTET_LENGTH(ROWS_) > 0) THEN\n"
        << "          SUSPEND;\n"
        << "        EXCEPTION;\n"
        << "    END\n"
        << "  END\n"
        << "  " << flushPiece
        << "  IF (OCTET_LENGTH(ROWS_) > 0) THEN\n"
        << "    SUSPEND;\n"
        << "END";
    return sql.str();
}
}

bool TPackedRowReader::CanRead(const std::vector<TColumn>& columns, unsigned keyLength)
{
    return keyLength > 0 && MaxRowBytes(columns, keyLength) <= MaxPackedRow;
}

TPackedRowReader::TPackedRowReader(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                   unsigned short dialect, const std::string& tableName,
                                   const std::vector<TColumn>& columns, const std::vector<std::string>& order,
                                   unsigned keyLength)
    : columns_(columns), keyLength_(keyLength), values_(columns.size())
{
    const std::string sql = ReadBlockSql(tableName, columns_, order, keyLength_);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    FbRef<Firebird::IMessageMetadata> declared(statement_->getOutputMetadata(&status));
    output_ = std::make_unique<TFbMessage>(CoerceMetadata(*declared, {TValueKind::Text}, {MaxPackedText}));
    cursor_.Reset(statement_->openCursor(&status, &transaction, nullptr, nullptr, output_->Metadata(), 0));
}

TPackedRowReader::~TPackedRowReader()
{
    CloseQuietly(cursor_);
}

bool TPackedRowReader::Next()
{
    if (rows_.AtEnd()) {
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
    }
    key_ = rows_.Bytes(keyLength_);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        values_[c] = rows_.Value(MaxValueBytes(columns_[c]));
    return true;
}
