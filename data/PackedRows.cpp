/*
 * Writes and reads the packed row format, each C++ half matched by SQL text for the server's half:
 * AppendValue pairs with UnpackValueSql, PackValueSql with TReader::Value. The marker's width
 * comes from MarkerBytes throughout, so both sides must be given the same maxValueBytes for a
 * column, or everything after the marker is misread.
 */
#include "PackedRows.h"

#include <stdexcept>

namespace PackedRows
{
// The marker holds the length plus one: 254 bytes give 255, the most one byte holds, and 255 would
// need 256.
unsigned MarkerBytes(unsigned maxValueBytes)
{
    return maxValueBytes < 255 ? 1 : 2;
}

unsigned MaxPackedBytes(unsigned maxValueBytes)
{
    return MarkerBytes(maxValueBytes) + maxValueBytes;
}

void AppendValue(std::string& packed, std::optional<std::string_view> value, unsigned maxValueBytes)
{
    const unsigned marker = value ? static_cast<unsigned>(value->size()) + 1 : 0;
    if (MarkerBytes(maxValueBytes) == 2)
        packed += static_cast<char>(marker >> 8);
    packed += static_cast<char>(marker & 0xFF);
    if (value)
        packed.append(*value);
}

std::string_view TReader::Bytes(std::size_t count)
{
    // Compared by subtraction: at_ never passes the size, while at_ + count could overflow.
    if (packed_.size() - at_ < count)
        throw std::runtime_error("packed rows end inside a row");
    const std::string_view bytes = packed_.substr(at_, count);
    at_ += count;
    return bytes;
}

std::optional<std::string_view> TReader::Value(unsigned maxValueBytes)
{
    unsigned marker = 0;
    for (char byte : Bytes(MarkerBytes(maxValueBytes)))
        marker = marker << 8 | static_cast<unsigned char>(byte);
    if (marker == 0)
        return std::nullopt;
    return Bytes(marker - 1);
}

std::string PackValueSql(const std::string& expression, unsigned maxValueBytes)
{
    // A NULL expression makes the whole concatenation NULL, and COALESCE then yields the zero
    // marker. In two bytes, a 300-byte value has marker 301, sent as 1 and 45.
    const std::string length = "OCTET_LENGTH(" + expression + ") + 1";
    if (MarkerBytes(maxValueBytes) == 1)
        return "COALESCE(ASCII_CHAR(" + length + ") || " + expression + ", ASCII_CHAR(0))";
    return "COALESCE(ASCII_CHAR((" + length + ") / 256) || ASCII_CHAR(MOD(" + length + ", 256)) || " + expression +
           ", ASCII_CHAR(0) || ASCII_CHAR(0))";
}

std::string UnpackValueSql(const std::string& packed, const std::string& at, const std::string& marker,
                           const std::string& variable, unsigned maxValueBytes, const std::string& indent)
{
    const auto byteAt = [&](const std::string& offset) {
        return "ASCII_VAL(SUBSTRING(" + packed + " FROM " + at + offset + " FOR 1))";
    };
    const unsigned markerBytes = MarkerBytes(maxValueBytes);
    const std::string readMarker = markerBytes == 1 ? byteAt("") : byteAt("") + " * 256 + " + byteAt(" + 1");
    const std::string skip = std::to_string(markerBytes);
    // A 5-byte value whose one-byte marker stands at 10 has marker 6, and leaves at on 16; a NULL
    // there leaves it on 11.
    return indent + marker + " = " + readMarker + ";\n" +
           indent + "IF (" + marker + " = 0) THEN\n" +
           indent + "  " + variable + " = NULL;\n" +
           indent + "ELSE\n" +
           indent + "  " + variable + " = SUBSTRING(" + packed + " FROM " + at + " + " + skip + " FOR " + marker +
           " - 1);\n" +
           indent + at + " = " + at + " + " + skip + " + IIF(" + marker + " = 0, 0, " + marker + " - 1);\n";
}
}
