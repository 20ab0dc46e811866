#include "bulk/PackedRowReader.h"

#include "client/BlockError.h"
#include "client/SqlIdentifier.h"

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
// must go is one comparison a row, against a limit worked out again only
// when it goes.
std::string ReadBlockSql(const std::string& tableName, const std::vector<TPackedRowReader::TColumn>& columns,
                         const std::vector<std::string>& order, unsigned keyLength,
                         const TPackedRowReader::TCondition& where)
{
    const std::string table = QuoteIdentifier(tableName);
    const unsigned rowBytes = MaxRowBytes(columns, keyLength);
    std::ostringstream sql;
    const std::string text = "VARCHAR(" + std::to_string(MaxPackedText) + ") CHARACTER SET OCTETS";
    sql << "EXECUTE BLOCK ";
    if (!where.parameters.empty()) {
        sql << "(";
        for (std::size_t p = 0; p < where.parameters.size(); ++p)
            sql << (p ? ", " : "") << "P" << p << "_ VARCHAR(" << ParameterBytes(where) << ") CHARACTER SET NONE = ?";
        sql << ")\n";
    }
    sql << "RETURNS (ROWS_ " << text << ", MORE_ " << text << ")\nAS\n";
    if (keyLength > 0)
        sql << "  DECLARE KEY_ CHAR(" << keyLength << ") CHARACTER SET OCTETS;\n";
    sql << "  DECLARE PIECE_ VARCHAR(" << PieceBytes << ") CHARACTER SET OCTETS = '';\n"
        << "  DECLARE WANT_ INTEGER = 1;\n"
        << "  DECLARE LIMIT_ INTEGER = 0;\n";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << "  DECLARE V" << c << "_ VARCHAR(" << PackedRows::MaxValueBytes(columns[c]) << ") CHARACTER SET OCTETS;\n";
    sql << "BEGIN\n"
        << "  ROWS_ = '';\n"
        << "  MORE_ = '';\n"
        << "  BEGIN\n"
        << "    FOR SELECT ";
    // An integer column is read as INTEGER whatever its own type, so a value
    // out of range fails as the plain SELECT's conversion would.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string name = QuoteIdentifier(columns[c].name);
        sql << (c ? ", " : "") << (columns[c].kind == TValueKind::Integer ? "CAST(" + name + " AS INTEGER)" : name);
    }
    sql << (keyLength > 0 ? ", RDB$DB_KEY" : "") << " FROM " << table;
    if (!where.sql.empty())
        sql << " WHERE " << where.sql;
    if (!order.empty())
        sql << " ORDER BY " << QuotedIdentifierList(order);
    sql << "\n      INTO ";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << (c ? ", " : "") << ":V" << c << "_";
    sql << (keyLength > 0 ? ", :KEY_" : "") << " DO\n"
        << "    BEGIN\n"
        << "      PIECE_ = PIECE_" << (keyLength > 0 ? " || KEY_" : "");
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql << "\n        || " << PackedRows::PackValueSql("V" + std::to_string(c) + "_", PackedRows::MaxValueBytes(columns[c]));
    const std::string max = std::to_string(MaxPackedText);
    const std::string returned = "OCTET_LENGTH(ROWS_) + OCTET_LENGTH(MORE_)";
    const std::string flushPiece = "IF (OCTET_LENGTH(MORE_) = 0 AND OCTET_LENGTH(ROWS_) <= " + max +
                                   " - OCTET_LENGTH(PIECE_)) THEN\n"
                                   "          ROWS_ = ROWS_ || PIECE_;\n"
                                   "        ELSE IF (OCTET_LENGTH(MORE_) <= " + max + " - OCTET_LENGTH(PIECE_)) THEN\n"
                                   "          MORE_ = MORE_ || PIECE_;\n"
                                   "        ELSE\n"
                                   "        BEGIN\n"
                                   "          SUSPEND;\n"
                                   "          ROWS_ = PIECE_;\n"
                                   "          MORE_ = '';\n"
                                   "        END\n"
                                   "        PIECE_ = '';\n";
    // The piece goes once it has no room for another row, or once what
    // would be returned reaches WANT_: LIMIT_ is the longest piece that
    // does neither.
    sql << ";\n"
        << "      IF (OCTET_LENGTH(PIECE_) > LIMIT_) THEN\n"
        << "      BEGIN\n"
        << "        " << flushPiece
        << "        IF (" << returned << " >= WANT_) THEN\n"
        << "        BEGIN\n"
        << "          SUSPEND;\n"
        << "          ROWS_ = '';\n"
        << "          MORE_ = '';\n"
        << "          IF (WANT_ < " << PackedTexts * MaxPackedText << ") THEN\n"
        << "            WANT_ = WANT_ * 2;\n"
        << "        END\n"
        << "        LIMIT_ = MINVALUE(" << PieceBytes - rowBytes << ", WANT_ - (" << returned << ") - 1);\n"
        << "      END\n"
        << "    END\n"
        << "    WHEN ANY DO\n"
        << "    BEGIN\n"
        << "        " << flushPiece
        << "        IF (" << returned << " > 0) THEN\n"
        << "          SUSPEND;\n"
        << "        EXCEPTION;\n"
        << "    END\n"
        << "  END\n"
        << "  " << flushPiece
        << "  IF (" << returned << " > 0) THEN\n"
        << "    SUSPEND;\n"
        << "END";
    return sql.str();
}
}

bool TPackedRowReader::CanRead(const std::vector<TColumn>& columns, unsigned keyLength)
{
    return !columns.empty() && MaxRowBytes(columns, keyLength) <= MaxPackedRow;
}

bool TPackedRowReader::CanReadColumn(Firebird::IMessageMetadata& declared, unsigned item, TValueKind kind)
{
    FbStatus status;
    return kind == TValueKind::Integer || (declared.getType(&status, item) & ~1u) == SQL_VARYING;
}

TPackedRowReader::TPackedRowReader(Firebird::IAttachment& attachment, Firebird::ITransaction& transaction,
                                   unsigned short dialect, const std::string& tableName,
                                   const std::vector<TColumn>& columns, const std::vector<std::string>& order,
                                   unsigned keyLength, const TCondition& where)
    : columns_(columns), keyLength_(keyLength), values_(columns.size())
{
    const std::string sql = ReadBlockSql(tableName, columns_, order, keyLength_, where);
    FbStatus status;
    statement_.Reset(attachment.prepare(&status, &transaction, 0, sql.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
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
    }
    key_ = rows_.Bytes(keyLength_);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        values_[c] = rows_.Value(PackedRows::MaxValueBytes(columns_[c]));
    return true;
}
