#pragma once

#include <chrono>

namespace Firebird { class IAttachment; }

// The engine's page cache for an attachment's database: how many pages it
// keeps, and how long the attachment took to tell, which over a network is
// one round trip with next to no work on the server.
struct TPageCache
{
    unsigned pages = 0; // 0 when the answer did not say
    std::chrono::steady_clock::duration answeredIn{};
};

// One information request (isc_info_num_buffers, which every server from
// 2.5 on answers). Raises EIBError when the request fails.
TPageCache AskPageCache(Firebird::IAttachment& attachment);
