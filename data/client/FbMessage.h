#pragma once

#include "client/FbHandle.h"

#include <cstdint>
#include <string_view>
#include <vector>

// How this layer wants a column or parameter handed over; the engine
// converts to and from the declared type.
enum class TValueKind { Integer, Text, Raw };

// The metadata of a statement's input or output with every item coerced to
// the kind asked for: Integer as a 32-bit integer, Text as a varying text of
// at least the given byte length, Raw as declared (a database key, say).
FbRef<Firebird::IMessageMetadata> CoerceMetadata(Firebird::IMessageMetadata& declared,
                                                 const std::vector<TValueKind>& kinds,
                                                 const std::vector<unsigned>& minTextLengths);

// The metadata of a message of the caller's own making, for a statement run
// without being prepared first (one request instead of two): Integer items
// as 32-bit integers, Text items as varying texts of character set NONE of
// the given byte lengths. The engine converts to and from the types the
// statement declares.
FbRef<Firebird::IMessageMetadata> MessageMetadata(const std::vector<TValueKind>& kinds,
                                                  const std::vector<unsigned>& textLengths);

// A message buffer laid out by its metadata, read and written by item index.
// The views Text and Bytes return point into the buffer: they stay valid
// until the item is set again or the buffer is refilled (the next fetch).
class TFbMessage
{
public:
    explicit TFbMessage(FbRef<Firebird::IMessageMetadata> metadata);

    Firebird::IMessageMetadata* Metadata() const { return metadata_.get(); }
    unsigned char* Buffer() { return buffer_.data(); }
    unsigned Length(unsigned item) const { return lengths_[item]; }

    bool IsNull(unsigned item) const;
    void SetNull(unsigned item, bool isNull);

    // Integer items.
    std::int32_t Integer(unsigned item) const;
    void SetInteger(unsigned item, std::int32_t value);

    // Varying text items; for fixed-length items the whole declared length.
    std::string_view Text(unsigned item) const;
    void SetText(unsigned item, std::string_view value);

    // Fixed-length raw bytes (a database key).
    std::string_view Bytes(unsigned item) const;
    void SetBytes(unsigned item, std::string_view value);

private:
    FbRef<Firebird::IMessageMetadata> metadata_;
    std::vector<unsigned char> buffer_;
    std::vector<unsigned> offsets_;
    std::vector<unsigned> nullOffsets_;
    std::vector<unsigned> lengths_;
    std::vector<unsigned> types_;
};
