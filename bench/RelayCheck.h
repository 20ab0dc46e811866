#pragma once

// Prints how closely the delay relay keeps its delay: ping-pong round trips
// through it to an echo server at 0, 0.5 and 2 ms each way, against the
// same without it, and the latency of messages sent without waiting for
// replies (kept only if the relay never holds a chunk behind a round trip).
// Returns false when a reply came back sooner than twice the delay.
bool PrintRelayCheck();
