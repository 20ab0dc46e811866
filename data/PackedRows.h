#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Rows packed back to back into one text, to move many of them in one
// message: each row is its database key's bytes, then each of its values as
// a length marker and the value's bytes. The marker is the value's byte
// length plus one, 0 for NULL, in one byte when every value of the column
// is shorter than 255 bytes and in two (high byte first) otherwise. An
// integer travels as its decimal text.
//
// The same format is written and read on both sides: here, and by the
// statements the SQL helpers below put together.
namespace PackedRows
{
// Bytes of a decimal 32-bit integer: "-2147483648".
constexpr unsigned IntegerTextBytes = 11;

unsigned MarkerBytes(unsigned maxValueBytes);
// The most one value of a column takes packed.
unsigned MaxPackedBytes(unsigned maxValueBytes);

void AppendValue(std::string& packed, std::optional<std::string_view> value, unsigned maxValueBytes);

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
// SQL: statements that read the value at position at (1-based) of the packed
// text packed into variable, moving at past it; marker is an INTEGER
// variable they may use.
std::string UnpackValueSql(const std::string& packed, const std::string& at, const std::string& marker,
                           const std::string& variable, unsigned maxValueBytes, const std::string& indent);
}
