#include "DelayRelay.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <string>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace
{
using TClock = std::chrono::steady_clock;

// A timed wait on a busy machine wakes tens of microseconds late (the
// kernel's default slack alone is 50 us, a tenth of the shortest delay), so
// the writer sleeps until this long before a chunk is due and spins the
// rest, which delivers on time for a spin of a few tens of microseconds a
// chunk.
constexpr std::chrono::microseconds SpinMargin(100);

// A network delivers whatever the machine is doing, so the relay's threads
// run ahead of ordinary ones when the system lets them (root or
// CAP_SYS_NICE); they only ever spin for the last SpinMargin before a chunk.
void RunAsTheNetwork()
{
    const sched_param priority{1};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
}

void WakeOnTime()
{
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}
}

// One way of a connection: a reader thread stamps each chunk with the time
// it arrived and queues it; a writer thread sends each at its stamp plus the
// delay, in arrival order. The reader never waits for the writer.
class TDelayRelay::TPipe
{
public:
    TPipe(const TSocket& from, const TSocket& to, const TDelay& delay, const TPace& pace,
          std::function<void(std::size_t)> onChunk, TLatenessCounters& lateness)
        : from_(from), to_(to), delay_(delay), pace_(pace), onChunk_(std::move(onChunk)), lateness_(lateness), reader_([this] { Read(); }),
          writer_([this] { Write(); })
    {
    }
    ~TPipe()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        paced_.notify_all();
        from_.ShutdownBoth();
        to_.ShutdownBoth();
        reader_.join();
        writer_.join();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    bool Finished() const { return finished_; }

private:
    struct TChunk
    {
        TClock::time_point due;
        std::string bytes;
    };

    void Read()
    {
        RunAsTheNetwork();
        std::string buffer(64 * 1024, '\0');
        // The delay counts from the chunk's arrival on this machine, not from
        // when this thread got to run: on a busy machine that can be later.
        from_.StampArrivals();
        std::chrono::nanoseconds age{};
        for (;;) {
            const std::size_t paceBytes = pace_.bytes.load();
            const std::size_t most = paceBytes == 0 ? buffer.size() : std::min(buffer.size(), paceBytes);
            const std::size_t received = from_.ReceiveWithAge(buffer.data(), most, age);
            if (received == 0)
                break;
            const auto due = TClock::now() - age + std::chrono::nanoseconds(delay_.load());
            onChunk_(received);
            bool wasEmpty;
            {
                std::lock_guard lock(mutex_);
                wasEmpty = queue_.empty();
                queue_.push_back({due, buffer.substr(0, received)});
            }
            // A writer with chunks queued already sleeps until the first is
            // due, which a later chunk never is before: waking it for every
            // chunk would only cost both threads a system call. On a
            // virtual machine those calls are most of the relay's CPU, taken
            // from the client and server it stands between.
            if (wasEmpty)
                wake_.notify_one();
            // A thin pipe: the next read waits its turn.
            if (pace_.bytes.load() != 0) {
                std::unique_lock lock(mutex_);
                if (paced_.wait_for(lock, std::chrono::nanoseconds(pace_.interval.load()), [this] { return stopped_; }))
                    break;
            }
            if (!WhileFrozen())
                break;
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_one();
    }

    void Write()
    {
        RunAsTheNetwork();
        WakeOnTime();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopped_ || ended_ || !queue_.empty(); });
            if (stopped_)
                break;
            if (queue_.empty()) {
                // Everything the sender sent has been delivered: pass its end on.
                to_.ShutdownSend();
                break;
            }
            const auto due = queue_.front().due;
            if (wake_.wait_until(lock, due - SpinMargin, [this] { return stopped_; }))
                break;
            TChunk chunk = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (!WhileFrozen())
                break;
            auto now = TClock::now();
            while (now < chunk.due)
                now = TClock::now();
            lateness_.Add(now - chunk.due);
            // Chunks that fell due meanwhile go in the same send: a large
            // answer arrives in many small chunks a few microseconds apart.
            lock.lock();
            while (!queue_.empty() && queue_.front().due <= now) {
                lateness_.Add(now - queue_.front().due);
                chunk.bytes += queue_.front().bytes;
                queue_.pop_front();
            }
            lock.unlock();
            const bool sent = to_.SendAll(chunk.bytes);
            lock.lock();
            if (!sent) {
                // The receiver is gone: so is the connection, both ways.
                from_.ShutdownBoth();
                to_.ShutdownBoth();
                break;
            }
        }
        finished_ = true;
    }

    // Waits while the link is frozen; false once the pipe is stopped.
    bool WhileFrozen()
    {
        std::unique_lock lock(mutex_);
        while (pace_.frozen.load() && !stopped_)
            paced_.wait_for(lock, std::chrono::milliseconds(10));
        return !stopped_;
    }

    const TSocket& from_;
    const TSocket& to_;
    const TDelay& delay_;
    const TPace& pace_;
    const std::function<void(std::size_t)> onChunk_; // on the reader's thread, for every chunk read
    TLatenessCounters& lateness_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable paced_; // the reader's, between reads of a thin pipe
    std::deque<TChunk> queue_;
    bool ended_ = false;
    bool stopped_ = false;
    std::atomic<bool> finished_{false};
    std::thread reader_;
    std::thread writer_;
};

// A request is what the client sends from when the server last answered
// until it next does: however many chunks a large request is read in, and
// whether or not the client waits for the answer. Its answer is what the
// server sends until the client's next request.
class TDelayRelay::TConnection
{
public:
    TConnection(TSocket client, TSocket server, const TDelay& delay, const TPace& pace, TCounters& counters,
                TLatenessCounters& lateness)
        : client_(std::move(client)), server_(std::move(server)),
          up_(client_, server_, delay, pace,
              [this, &counters](std::size_t) {
                  ++counters.chunks;
                  if (serverAnswered_.exchange(false)) {
                      ++counters.requests;
                      answerBytes_ = 0;
                  }
              },
              lateness),
          down_(server_, client_, delay, pace,
                [this, &counters](std::size_t bytes) {
                    // Counted before the answer is marked, so the next
                    // request's reset never comes between.
                    const std::uint64_t before = answerBytes_.fetch_add(bytes);
                    if (before < LargeAnswerBytes && before + bytes >= LargeAnswerBytes)
                        ++counters.largeAnswers;
                    serverAnswered_ = true;
                },
                lateness)
    {
    }

    bool Finished() const { return up_.Finished() && down_.Finished(); }

private:
    // The sockets outlive the pipes that use them.
    TSocket client_;
    TSocket server_;
    std::atomic<bool> serverAnswered_{true};
    std::atomic<std::uint64_t> answerBytes_{0}; // of the latest request's answer
    TPipe up_;
    TPipe down_;
};

TDelayRelay::TDelayRelay(std::chrono::nanoseconds delay, std::uint16_t targetPort)
    : delay_(delay.count()), targetPort_(targetPort), listener_(ListenOnLoopback()), port_(listener_.LocalPort()),
      acceptor_([this] { AcceptLoop(); })
{
}

TDelayRelay::~TDelayRelay()
{
    listener_.ShutdownBoth();
    acceptor_.join();
    std::lock_guard lock(mutex_);
    connections_.clear();
}

void TDelayRelay::AcceptLoop()
{
    while (TSocket client = Accept(listener_)) {
        // A client whose server cannot be reached sees its connection closed.
        TSocket server = ConnectToLoopback(targetPort_);
        if (!server)
            continue;
        std::lock_guard lock(mutex_);
        connections_.remove_if([](const auto& connection) { return connection->Finished(); });
        connections_.push_back(std::make_unique<TConnection>(std::move(client), std::move(server), delay_, pace_, counters_,
                                                                   lateness_));
    }
}

void TDelayRelay::TLatenessCounters::Add(std::chrono::nanoseconds late)
{
    ++chunks;
    totalNanoseconds += late.count();
    std::int64_t worst = worstNanoseconds;
    while (late.count() > worst && !worstNanoseconds.compare_exchange_weak(worst, late.count())) {
    }
}

TDelayRelay::TLateness TDelayRelay::Lateness() const
{
    return {lateness_.chunks, std::chrono::nanoseconds(lateness_.totalNanoseconds),
            std::chrono::nanoseconds(lateness_.worstNanoseconds)};
}
