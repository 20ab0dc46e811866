#pragma once

#include "client/FbMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Rows packed back to back into one text, to move many of them in one
// message: each row is its database key's bytes, then each of its values as
// a length marker and the value's bytes. The marker is the value's byte
// length plus one, 0 for NULL, in one byte when every value of the column
// is shorter than 255 bytes and in two (high byte first) otherwise. An
// integer travels as its decimal text.
//
// The table's reads come in this form: the server packs them with the SQL
// PackValueSql gives, and TReader reads them here. Its writes go in the
// shorter form below, written here and read by the SQL it describes.
namespace PackedRows
{
// Bytes of a decimal 32-bit integer: "-2147483648".
constexpr unsigned IntegerTextBytes = 11;

// A column as the packed forms carry it.
struct TColumn
{
    std::string name;
    TValueKind kind;   // Integer or Text
    unsigned maxBytes; // longest value of a Text column, in bytes
};

// The longest value of the column packed: a text's own longest, an
// integer's decimal text.
unsigned MaxValueBytes(const TColumn& column);

// The integer a packed value tells as its decimal text; raises
// std::runtime_error when the text is not one, whole.
std::int32_t IntegerFromText(std::string_view text);

unsigned MarkerBytes(unsigned maxValueBytes);
// The most one value of a column takes packed.
unsigned MaxPackedBytes(unsigned maxValueBytes);

// Reads packed rows front to back. The views returned point into the text
// given, which must outlive them.
class TReader
{
public:
    explicit TReader(std::string_view packed) : packed_(packed) {}
    bool AtEnd() const { return at_ == packed_.size(); }
    std::string_view Bytes(std::size_t count);
    // Raises std::runtime_error when the text ends inside a value.
    std::optional<std::string_view> Value(unsigned maxValueBytes);

private:
    std::string_view packed_;
    std::size_t at_ = 0;
};

// SQL: the packed form of expression, an OCTETS text at most
// maxValueBytes long or NULL (an expression evaluated more than once).
std::string PackValueSql(const std::string& expression, unsigned maxValueBytes);

// The shorter form write groups send, where each row is told by how it
// differs from the row before it in the same group (consecutive rows in key
// order mostly share their database key's leading and trailing bytes, and
// their barcodes all but the last few digits). Counts of shared bytes stop
// at 15, so each takes half of a byte:
// - the key: a byte whose high half says how many of its leading bytes are
//   the previous key's and whose low half how many of its trailing bytes
//   are, then the bytes between them;
// - each value: 0 for NULL; otherwise a byte whose high half says how many
//   of its leading bytes are the previous value's of that column (NULL
//   counting as empty) and whose low half is the count of the rest of its
//   bytes plus one, or 15 when that does not fit below 15 and a marker as
//   above (the rest's byte count plus one) follows; then the rest's bytes.
// The first row of a group is told whole: it shares nothing. A barcode that
// follows another takes a byte and its last few digits, a key two bytes or so.
class TDeltaWriter
{
public:
    TDeltaWriter(unsigned keyLength, std::vector<unsigned> maxValueBytes);
    // The most one row takes.
    unsigned MaxRowBytes() const;
    // The next row is the first of a group.
    void Restart();
    void AppendKey(std::string& packed, std::string_view key);
    // Values follow their key in column order.
    void AppendValue(std::string& packed, unsigned column, std::optional<std::string_view> value);

private:
    unsigned keyLength_;
    std::vector<unsigned> maxValueBytes_;
    std::string previousKey_;
    std::vector<std::string> previousValues_;
};

// SQL: statements that read a key told as above at position at (1-based) of
// packed into key, a CHAR(keyLength) OCTETS variable holding the previous
// key (any keyLength bytes for a group's first row), moving at past it.
// leading and trailing are INTEGER variables they may use.
std::string UnpackDeltaKeySql(const std::string& packed, const std::string& at, const std::string& key,
                              const std::string& leading, const std::string& trailing, unsigned keyLength,
                              const std::string& indent);
// SQL: statements that read a value told as above into variable, through
// previous, a VARCHAR(maxValueBytes) CHARACTER SET NONE variable holding
// the previous value's bytes ('' for a group's first row), which they
// update; marker and shared are INTEGER variables they may use.
std::string UnpackDeltaValueSql(const std::string& packed, const std::string& at, const std::string& marker,
                                const std::string& shared, const std::string& previous, const std::string& variable,
                                unsigned maxValueBytes, const std::string& indent);
}
