#pragma once

#include "Socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// A network between a client and a server on this machine: a TCP forwarder
// that listens on a loopback port, connects each client it accepts to
// 127.0.0.1:targetPort, and delivers every chunk it reads a fixed delay
// after it arrived, each way. The flow never stops: a chunk arriving while
// earlier ones wait is stamped and queued behind them, so requests sent
// without waiting for replies overlap as they would on a real link.
// Forwarding runs on the relay's own threads; destroying it cuts every
// connection.
class TDelayRelay
{
public:
    TDelayRelay(std::chrono::nanoseconds delay, std::uint16_t targetPort);
    ~TDelayRelay();
    TDelayRelay(const TDelayRelay&) = delete;
    TDelayRelay& operator=(const TDelayRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    // From now on, chunks that arrive are delivered this long after. They
    // still leave in the order they came.
    void SetDelay(std::chrono::nanoseconds delay) { delay_ = delay.count(); }
    // From now on, each way takes in at most `bytes` every `interval` (a
    // thin pipe's pace); what the sender sends faster waits in its socket,
    // as on a slow link. Zero bytes lifts the limit.
    void SetPace(std::size_t bytes, std::chrono::nanoseconds interval)
    {
        pace_.interval = interval.count();
        pace_.bytes = bytes;
    }
    // From now on nothing moves either way, every connection left open, as
    // a link that stops carrying packets looks to both ends.
    void Freeze() { pace_.frozen = true; }
    // Chunks read from clients so far: about one per request, since the
    // client sends a request at a time and the server answers it.
    std::uint64_t ClientChunks() const { return counters_.chunks; }
    // Requests from clients so far: each a turn of the conversation, all a
    // client sends between two answers of the server (a large request is
    // read in several chunks).
    std::uint64_t ClientRequests() const { return counters_.requests; }
    // Requests whose answer ran to LargeAnswerBytes or more: the reads of a
    // database's rows, which come back many to an answer, where a write or
    // a prepare is answered in a few hundred bytes.
    static constexpr std::uint64_t LargeAnswerBytes = 16 * 1024;
    std::uint64_t LargeAnswers() const { return counters_.largeAnswers; }

    // How late chunks left, both ways, against their arrival plus the delay:
    // a busy machine can wake the relay after that time.
    struct TLateness
    {
        std::uint64_t chunks = 0;
        std::chrono::nanoseconds total{0};
        std::chrono::nanoseconds worst{0};
    };
    TLateness Lateness() const;

private:
    class TPipe;
    class TConnection;

    void AcceptLoop();

    using TDelay = std::atomic<std::int64_t>; // nanoseconds
    struct TPace
    {
        std::atomic<std::size_t> bytes{0}; // none: as fast as the sockets go
        std::atomic<std::int64_t> interval{0}; // nanoseconds
        std::atomic<bool> frozen{false};
    };
    TDelay delay_;
    TPace pace_;
    const std::uint16_t targetPort_;
    TSocket listener_;
    std::uint16_t port_ = 0;
    struct TCounters
    {
        std::atomic<std::uint64_t> chunks{0};
        std::atomic<std::uint64_t> requests{0};
        std::atomic<std::uint64_t> largeAnswers{0};
    };
    TCounters counters_;
    struct TLatenessCounters
    {
        std::atomic<std::uint64_t> chunks{0};
        std::atomic<std::int64_t> totalNanoseconds{0};
        std::atomic<std::int64_t> worstNanoseconds{0};
        void Add(std::chrono::nanoseconds late);
    };
    TLatenessCounters lateness_;
    std::mutex mutex_;
    std::list<std::unique_ptr<TConnection>> connections_;
    std::thread acceptor_;
};
