/*
 * Cuts text to a character limit and a byte limit without splitting a UTF-8 character. The
 * character limit is applied first; the byte limit can then only move the cut back.
 */
#include "rows/TextCut.h"

#include <algorithm>

bool IsUtf8CharacterSet(unsigned characterSetId)
{
    return characterSetId == 3 || characterSetId == 4;
}

std::string_view FirstCharacters(std::string_view text, std::size_t characters, std::size_t maxBytes, bool utf8)
{
    if (!utf8)
        return text.substr(0, std::min(characters, maxBytes));
    const auto continues = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    std::size_t end = 0;
    for (std::size_t counted = 0; end < text.size() && counted < characters; ++counted) {
        ++end;
        while (continues(end))
            ++end;
    }
    if (end > maxBytes) {
        end = maxBytes;
        // Backs up to a character's start: a single 3-byte character with maxBytes 2 goes from 2
        // to 0, giving an empty text.
        while (end > 0 && continues(end))
            --end;
    }
    return text.substr(0, end);
}
