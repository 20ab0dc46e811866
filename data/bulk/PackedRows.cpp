/*
 * Converts rows between values and the two packed forms, each with one end in C++ and the other in
 * SQL text built here. Text packed by PackValueSql's expression is read back by TReader, while
 * TDeltaWriter's bytes are unpacked by the statements of UnpackDeltaKeySql and
 * UnpackDeltaValueSql. Both ends take the marker's width from MarkerBytes, so they must be given
 * the same maximum for a column. The delta form also needs both ends to hold the same previous key
 * and values, row after row.
 */
#include "bulk/PackedRows.h"

#include "UserTexts.h"

#include <charconv>
#include <stdexcept>

namespace PackedRows
{
unsigned MaxValueBytes(const TColumn& column)
{
    return column.kind == TValueKind::Integer ? IntegerTextBytes : column.maxBytes;
}

std::int32_t IntegerFromText(std::string_view text)
{
    std::int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars stops quietly at the first character that is not part of the number, so "12x" is
    // caught only by comparing stop with end. Empty and out-of-range texts set error.
    if (error != std::errc() || stop != end)
        throw std::runtime_error(PackedIntegerNotANumberText());
    return number;
}

unsigned MarkerBytes(unsigned maxValueBytes)
{
    // The marker is the length plus one: 254 bytes give 255, the last that fits one byte, and 255
    // would give 256.
    return maxValueBytes < 255 ? 1 : 2;
}

unsigned MaxPackedBytes(unsigned maxValueBytes)
{
    return MarkerBytes(maxValueBytes) + maxValueBytes;
}

namespace
{
void AppendMarker(std::string& packed, std::optional<std::size_t> valueBytes, unsigned maxValueBytes)
{
    // The added one keeps an empty text (1) apart from NULL (0).
    const std::size_t marker = valueBytes ? *valueBytes + 1 : 0;
    if (MarkerBytes(maxValueBytes) == 2)
        packed += static_cast<char>(marker >> 8);
    packed += static_cast<char>(marker & 0xFF);
}
}

std::string_view TReader::Bytes(std::size_t count)
{
    // at_ never passes the size, so the subtraction cannot wrap, as at_ + count could for a huge
    // count.
    if (packed_.size() - at_ < count)
        throw std::runtime_error(PackedRowsCutShortText());
    const std::string_view bytes = packed_.substr(at_, count);
    at_ += count;
    return bytes;
}

std::optional<std::string_view> TReader::Value(unsigned maxValueBytes)
{
    unsigned marker = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
    for (char byte : Bytes(MarkerBytes(maxValueBytes)))
        marker = marker << 8 | static_cast<unsigned char>(byte);
    if (marker == 0)
        return std::nullopt;
    return Bytes(marker - 1);
}

std::string PackValueSql(const std::string& expression, unsigned maxValueBytes)
{
    // Concatenating NULL yields NULL, so a NULL expression falls through to COALESCE's zero
    // marker, as wide as the column's other markers.
    const std::string length = "OCTET_LENGTH(" + expression + ") + 1";
    if (MarkerBytes(maxValueBytes) == 1)
        return "COALESCE(ASCII_CHAR(" + length + ") || " + expression + ", ASCII_CHAR(0))";
    return "COALESCE(ASCII_CHAR((" + length + ") / 256) || ASCII_CHAR(MOD(" + length + ", 256)) || " + expression +
           ", ASCII_CHAR(0) || ASCII_CHAR(0))";
}

namespace
{
// The leading bytes a row's key or value may share with the one before, and
// the trailing bytes its key may, each told in a half of a byte.
constexpr std::size_t MaxShared = 15;
// The low half of a value's byte when the value's length follows as a
// marker: its bytes sent do not fit in the half.
constexpr unsigned LongValue = 15;

std::size_t SharedPrefix(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

std::string ByteAt(const std::string& packed, const std::string& at, const std::string& offset)
{
    return "ASCII_VAL(SUBSTRING(" + packed + " FROM " + at + offset + " FOR 1))";
}
}

TDeltaWriter::TDeltaWriter(unsigned keyLength, std::vector<unsigned> maxValueBytes)
    : keyLength_(keyLength), maxValueBytes_(std::move(maxValueBytes)), previousValues_(maxValueBytes_.size())
{
}

unsigned TDeltaWriter::MaxRowBytes() const
{
    // An upper bound with nothing shared and a long marker for each value; TRowGroupUpdate relies
    // on it to check for room before a row is encoded.
    unsigned bytes = 1 + keyLength_;
    for (unsigned maxBytes : maxValueBytes_)
        bytes += 1 + MaxPackedBytes(maxBytes);
    return bytes;
}

void TDeltaWriter::Restart()
{
    previousKey_.clear();
    for (auto& value : previousValues_)
        value.clear();
}

void TDeltaWriter::AppendKey(std::string& packed, std::string_view key)
{
    const std::size_t leading = SharedPrefix(previousKey_, key, MaxShared);
    std::size_t trailing = 0;
    // Trailing bytes line up only between keys of equal length. Counting stops where the leading
    // bytes begin, so none is counted twice: an 8-byte key differing only in its seventh byte
    // gives 6 and 1, and goes as 0x61 and that byte.
    if (previousKey_.size() == key.size()) {
        while (trailing < MaxShared && leading + trailing < key.size() &&
               key[key.size() - 1 - trailing] == previousKey_[key.size() - 1 - trailing])
            ++trailing;
    }
    packed += static_cast<char>(leading << 4 | trailing);
    packed.append(key.substr(leading, key.size() - leading - trailing));
    previousKey_.assign(key);
}

void TDeltaWriter::AppendValue(std::string& packed, unsigned column, std::optional<std::string_view> value)
{
    std::string& previous = previousValues_[column];
    if (!value) {
        packed += '\0';
        // The SQL empties its previous value on NULL too; otherwise the next shared count would
        // refer to different bytes.
        previous.clear();
        return;
    }
    const std::size_t shared = SharedPrefix(previous, *value, MaxShared);
    const std::string_view rest = value->substr(shared);
    // Up to 13 remaining bytes fit the low half. "1234567890128" after "1234567890111" shares 11
    // and sends 0xB3, then "28". The low half is at least 1, so no value's byte reads as NULL.
    if (rest.size() + 1 < LongValue) {
        packed += static_cast<char>(shared << 4 | (rest.size() + 1));
    } else {
        packed += static_cast<char>(shared << 4 | LongValue);
        AppendMarker(packed, rest.size(), maxValueBytes_[column]);
    }
    packed.append(rest);
    previous.assign(*value);
}

std::string UnpackDeltaKeySql(const std::string& packed, const std::string& at, const std::string& key,
                              const std::string& leading, const std::string& trailing, unsigned keyLength,
                              const std::string& indent)
{
    const std::string length = std::to_string(keyLength);
    // No length is sent, so the key must be exactly keyLength bytes for the SQL to find where the
    // next field starts.
    const std::string sent = length + " - " + leading + " - " + trailing;
    // leading first holds the whole byte, so trailing must be masked out before the shift. The old
    // key is still whole while the new one is joined from it.
    return indent + leading + " = " + ByteAt(packed, at, "") + ";\n" +
           indent + trailing + " = BIN_AND(" + leading + ", 15);\n" +
           indent + leading + " = BIN_SHR(" + leading + ", 4);\n" +
           indent + key + " = SUBSTRING(" + key + " FROM 1 FOR " + leading + ") || SUBSTRING(" + packed + " FROM " +
           at + " + 1 FOR " + sent + ") || SUBSTRING(" + key + " FROM " + length + " - " + trailing + " + 1);\n" +
           indent + at + " = " + at + " + 1 + " + sent + ";\n";
}

std::string UnpackDeltaValueSql(const std::string& packed, const std::string& at, const std::string& marker,
                                const std::string& shared, const std::string& previous, const std::string& variable,
                                unsigned maxValueBytes, const std::string& indent)
{
    const unsigned markerBytes = MarkerBytes(maxValueBytes);
    // Evaluated after at has moved past the value's first byte, so it reads the long marker that
    // follows.
    const std::string readMarker =
        markerBytes == 1 ? ByteAt(packed, at, "") : ByteAt(packed, at, "") + " * 256 + " + ByteAt(packed, at, " + 1");
    // Both branches leave marker as the remaining length plus one, hence the shared "- 1": 0xB3
    // gives shared 11 and marker 3, so two bytes are copied and skipped.
    return indent + marker + " = " + ByteAt(packed, at, "") + ";\n" +
           indent + at + " = " + at + " + 1;\n" +
           indent + "IF (" + marker + " = 0) THEN\n" +
           indent + "BEGIN\n" +
           indent + "  " + variable + " = NULL;\n" +
           indent + "  " + previous + " = '';\n" +
           indent + "END\n" +
           indent + "ELSE\n" +
           indent + "BEGIN\n" +
           indent + "  " + shared + " = BIN_SHR(" + marker + ", 4);\n" +
           indent + "  " + marker + " = BIN_AND(" + marker + ", 15);\n" +
           indent + "  IF (" + marker + " = " + std::to_string(LongValue) + ") THEN\n" +
           indent + "  BEGIN\n" +
           indent + "    " + marker + " = " + readMarker + ";\n" +
           indent + "    " + at + " = " + at + " + " + std::to_string(markerBytes) + ";\n" +
           indent + "  END\n" +
           indent + "  " + previous + " = SUBSTRING(" + previous + " FROM 1 FOR " + shared + ") || SUBSTRING(" +
           packed + " FROM " + at + " FOR " + marker + " - 1);\n" +
           indent + "  " + variable + " = " + previous + ";\n" +
           indent + "  " + at + " = " + at + " + " + marker + " - 1;\n" +
           indent + "END\n";
}
}
