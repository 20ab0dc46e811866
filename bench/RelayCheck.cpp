/*
 * Measures what a delay relay really adds to a connection, by timing echoes first straight to a
 * local echo server and then through a relay at several delays. PingPong times lone messages,
 * while WorstPipelinedTrip keeps several in flight and so shows whether one message waits for
 * another's round trip. PrintRelayCheck prints both as a table row for each path, and fails the
 * check only on a trip that was too fast. Lost or altered echoes and refused connections end the
 * run with an exception.
 */
#include "RelayCheck.h"

#include "DelayRelay.h"
#include "EchoServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using TClock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr std::size_t MessageSize = 64;
constexpr int PingPongs = 200;
// Long delays get fewer trips, so a check stays within a few seconds.
constexpr std::chrono::milliseconds PingPongTime(4000);
// The last message leaves 19 * 250 us = 4.75 ms after the first. At 2 ms each way about 16 are
// sent before the first echo is due, and from 10 ms each way all of them are.
constexpr int Pipelined = 20;
constexpr microseconds PipelineSpacing(250);

double Milliseconds(std::chrono::nanoseconds elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

TSocket Connect(std::uint16_t port)
{
    TSocket socket = ConnectToLoopback(port);
    if (!socket)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    return socket;
}

// Blocks until as many bytes have come back as were sent, so one call is one full round trip.
void Exchange(const TSocket& socket, const std::string& message)
{
    std::string reply(message.size(), '\0');
    if (!socket.SendAll(message) || !socket.ReceiveAll(reply.data(), reply.size()) || reply != message)
        throw std::runtime_error("the echo through the relay differs from what was sent");
}

// Round trips of one message at a time, sorted.
std::vector<double> PingPong(std::uint16_t port, int count)
{
    const TSocket socket = Connect(port);
    const std::string message(MessageSize, 'p');
    // A few untimed trips first, so that setting up the path does not count in the figures.
    for (int i = 0; i < 5; ++i)
        Exchange(socket, message);
    std::vector<double> trips;
    for (int i = 0; i < count; ++i) {
        const auto start = TClock::now();
        Exchange(socket, message);
        trips.push_back(Milliseconds(TClock::now() - start));
    }
    // Callers rely on this order: front is the minimum, back the maximum, and percentiles are read
    // by index.
    std::sort(trips.begin(), trips.end());
    return trips;
}

// The worst round trip of messages sent at a steady pace, each while the
// earlier ones are still on their way.
double WorstPipelinedTrip(std::uint16_t port)
{
    const TSocket socket = Connect(port);
    std::array<TClock::time_point, Pipelined> sent{};
    // A head start, so the sender thread is running when the first message falls due.
    const auto start = TClock::now() + std::chrono::milliseconds(1);
    std::thread sender([&] {
        for (int i = 0; i < Pipelined; ++i) {
            // Due times are counted from the common start, so one late wake-up does not push back
            // the messages after it.
            std::this_thread::sleep_until(start + i * PipelineSpacing);
            sent[i] = TClock::now();
            socket.SendAll(std::string(MessageSize, static_cast<char>('a' + i)));
        }
    });
    double worst = 0;
    std::string reply(MessageSize, '\0');
    for (int i = 0; i < Pipelined; ++i) {
        const bool received = socket.ReceiveAll(reply.data(), reply.size());
        const auto arrived = TClock::now();
        // Each message repeats a letter of its own, from a to t, so echoes lost or out of order
        // show up as a mismatch.
        if (!received || reply != std::string(MessageSize, static_cast<char>('a' + i))) {
            // The shutdown makes any remaining sends fail instead of block. The join has to come
            // before the throw, because destroying a thread that is still joinable ends the
            // program.
            socket.ShutdownBoth();
            sender.join();
            throw std::runtime_error("pipelined messages came back wrong");
        }
        worst = std::max(worst, Milliseconds(arrived - sent[i]));
    }
    sender.join();
    return worst;
}
}

bool PrintRelayCheck()
{
    TEchoServer echo;
    std::printf("Round trips of %zu bytes to an echo server on loopback, %d each (fewer at long delays: %lld s' "
                "worth), in ms; pipelined: %d messages sent %lld us apart without waiting.\n\n",
                MessageSize, PingPongs, static_cast<long long>(PingPongTime.count() / 1000), Pipelined,
                static_cast<long long>(PipelineSpacing.count()));
    std::printf("| path | expected | min | median | 99th | max | pipelined, worst | relay's lateness, mean / worst |\n"
                "|---|---|---|---|---|---|---|---|\n");
    const auto direct = PingPong(echo.Port(), PingPongs);
    std::printf("| direct | | %.3f | %.3f | %.3f | %.3f | %.3f | |\n", direct.front(), direct[direct.size() / 2],
                direct[direct.size() * 99 / 100], direct.back(), WorstPipelinedTrip(echo.Port()));
    bool early = false;
    for (const double delay : {0.0, 0.5, 2.0, 10.0, 20.0, 50.0}) {
        // A new relay for each delay, so its lateness figures cover this row's trips alone.
        const TDelayRelay relay(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::duration<double, std::milli>(delay)),
                                echo.Port());
        // Trips that fit in the 4 s at twice the delay each: 4000 / 100 = 40 at 50 ms, while 0.5
        // ms would give 4000 and is cut to 200. Zero is kept out of the division. With 100 trips
        // or fewer the 99th percentile index is the last one, so that column equals the maximum.
        const int count =
            delay > 0 ? std::clamp(static_cast<int>(PingPongTime.count() / (2 * delay)), 20, PingPongs) : PingPongs;
        const auto trips = PingPong(relay.Port(), count);
        const double pipelined = WorstPipelinedTrip(relay.Port());
        const auto lateness = relay.Lateness();
        std::printf("| relay, %.1f ms each way | >= %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f / %.3f |\n", delay,
                    2 * delay, trips.front(), trips[trips.size() / 2], trips[trips.size() * 99 / 100], trips.back(),
                    pipelined, Milliseconds(lateness.total) / std::max<std::uint64_t>(lateness.chunks, 1),
                    Milliseconds(lateness.worst));
        // The fastest trip is enough to test, and one early row fails the whole check.
        early = early || trips.front() < 2 * delay;
    }
    if (early)
        std::printf("\nNOT ok: a reply came back sooner than twice the delay.\n");
    return !early;
}
