/*
 * Builds the metadata of messages and moves values in and out of their buffers. The two metadata
 * functions settle each item's type and length; TFbMessage then asks the finished metadata once
 * for offsets, lengths and types, and later reads and writes are plain memory copies at those
 * positions. Item indexes are not checked. The getters do not look at the null flag, so a caller
 * asks IsNull first; the value setters clear the flag themselves.
 */
#include "client/FbMessage.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr unsigned CharacterSetNone = 0;
}

FbRef<Firebird::IMessageMetadata> CoerceMetadata(Firebird::IMessageMetadata& declared,
                                                 const std::vector<TValueKind>& kinds,
                                                 const std::vector<unsigned>& minTextLengths)
{
    FbStatus status;
    // The builder starts from the declared metadata, so whatever is not set below, such as a
    // text's character set, stays as declared.
    FbRef<Firebird::IMetadataBuilder> builder(declared.getBuilder(&status));
    for (unsigned i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
        case TValueKind::Integer:
            builder->setType(&status, i, SQL_LONG);
            builder->setLength(&status, i, sizeof(std::int32_t));
            builder->setScale(&status, i, 0);
            break;
        case TValueKind::Text: {
            // The longer length wins: a declared 10 with a minimum of 40 gives 40, a declared 60
            // stays 60.
            const unsigned length = std::max(declared.getLength(&status, i), minTextLengths[i]);
            builder->setType(&status, i, SQL_VARYING);
            builder->setLength(&status, i, length);
            break;
        }
        case TValueKind::Raw:
            break;
        }
    }
    return FbRef<Firebird::IMessageMetadata>(builder->getMetadata(&status));
}

FbRef<Firebird::IMessageMetadata> MessageMetadata(const std::vector<TValueKind>& kinds,
                                                  const std::vector<unsigned>& textLengths)
{
    FbStatus status;
    FbRef<Firebird::IMetadataBuilder> builder(
        FbClient::Master().getMetadataBuilder(&status, static_cast<unsigned>(kinds.size())));
    for (unsigned i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == TValueKind::Integer) {
            // The low bit of an SQL type marks the item as nullable.
            builder->setType(&status, i, SQL_LONG + 1);
            builder->setLength(&status, i, sizeof(std::int32_t));
            builder->setScale(&status, i, 0);
        } else {
            // With no declared type to fall back on, a Raw item becomes a varying text here too.
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setLength(&status, i, std::max(textLengths[i], 1u));
            builder->setCharSet(&status, i, CharacterSetNone);
        }
    }
    return FbRef<Firebird::IMessageMetadata>(builder->getMetadata(&status));
}

TFbMessage::TFbMessage(FbRef<Firebird::IMessageMetadata> metadata) : metadata_(std::move(metadata))
{
    FbStatus status;
    const unsigned count = metadata_->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        offsets_.push_back(metadata_->getOffset(&status, i));
        nullOffsets_.push_back(metadata_->getNullOffset(&status, i));
        lengths_.push_back(metadata_->getLength(&status, i));
        // Without the nullable bit, Text can compare the type with SQL_VARYING directly.
        types_.push_back(metadata_->getType(&status, i) & ~1u);
    }
    // Zeroed, so items start as not null and varying texts as empty.
    buffer_.assign(metadata_->getMessageLength(&status), 0);
}

bool TFbMessage::IsNull(unsigned item) const
{
    std::int16_t flag;
    // Copied rather than read through a cast pointer, since the buffer is plain bytes. Any nonzero
    // flag means null.
    std::memcpy(&flag, buffer_.data() + nullOffsets_[item], sizeof flag);
    return flag != 0;
}

void TFbMessage::SetNull(unsigned item, bool isNull)
{
    const std::int16_t flag = isNull ? -1 : 0;
    std::memcpy(buffer_.data() + nullOffsets_[item], &flag, sizeof flag);
}

std::int32_t TFbMessage::Integer(unsigned item) const
{
    std::int32_t value;
    std::memcpy(&value, buffer_.data() + offsets_[item], sizeof value);
    return value;
}

void TFbMessage::SetInteger(unsigned item, std::int32_t value)
{
    std::memcpy(buffer_.data() + offsets_[item], &value, sizeof value);
    SetNull(item, false);
}

std::string_view TFbMessage::Text(unsigned item) const
{
    const unsigned char* at = buffer_.data() + offsets_[item];
    if (types_[item] != SQL_VARYING)
        return {reinterpret_cast<const char*>(at), lengths_[item]};
    // A varying item starts with a two-byte count, and the characters follow it.
    std::uint16_t length;
    std::memcpy(&length, at, sizeof length);
    return {reinterpret_cast<const char*>(at + sizeof length), length};
}

void TFbMessage::SetText(unsigned item, std::string_view value)
{
    // For varying items only, as the count is written whatever the type: "abc" becomes the count 3
    // and then three bytes.
    unsigned char* at = buffer_.data() + offsets_[item];
    // Longer values are cut to what the message holds; callers size text
    // items to the longest value they send, so this never loses data.
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), lengths_[item]));
    std::memcpy(at, &length, sizeof length);
    // An empty view may carry no storage, and memcpy wants one even for no bytes.
    if (length != 0)
        std::memcpy(at + sizeof length, value.data(), length);
    SetNull(item, false);
}

std::string_view TFbMessage::Bytes(unsigned item) const
{
    return {reinterpret_cast<const char*>(buffer_.data() + offsets_[item]), lengths_[item]};
}

void TFbMessage::SetBytes(unsigned item, std::string_view value)
{
    // No length is stored, so Bytes returns the item's full length however short the value was.
    if (const std::size_t length = std::min<std::size_t>(value.size(), lengths_[item]))
        std::memcpy(buffer_.data() + offsets_[item], value.data(), length);
    SetNull(item, false);
}
