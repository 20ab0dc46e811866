/*
 * Times one information request, then walks the tagged answer for the page count, which stays 0 if
 * none is found.
 */
#include "client/PageCache.h"

#include "client/FbHandle.h"

#include <array>
#include <cstddef>

TPageCache AskPageCache(Firebird::IAttachment& attachment)
{
    const std::array<unsigned char, 2> items{isc_info_num_buffers, isc_info_end};
    std::array<unsigned char, 32> answer{};
    FbStatus status;
    const auto asked = std::chrono::steady_clock::now();
    attachment.getInfo(&status, items.size(), items.data(), answer.size(), answer.data());
    // The clock is read before parsing, so only the request is measured.
    TPageCache cache{.pages = 0, .answeredIn = std::chrono::steady_clock::now() - asked};

    // Each item: its code, its length in two bytes, then its value; numbers
    // come low byte first.
    std::size_t at = 0;
    while (at + 3 <= answer.size() && answer[at] != isc_info_end) {
        const unsigned char item = answer[at];
        const std::size_t length = answer[at + 1] | (answer[at + 2] << 8);
        at += 3;
        // A length running past the buffer ends the walk before anything is read beyond it.
        if (at + length > answer.size())
            break;
        if (item == isc_info_num_buffers && length <= 4) {
            unsigned value = 0;
            // Runs from the high byte down: 00 08 00 00 gives 2048.
            for (std::size_t i = length; i-- > 0;)
                value = (value << 8) | answer[at + i];
            cache.pages = value;
        }
        at += length;
    }
    return cache;
}
