#include "ProgressTimeline.h"

#include "BackgroundPress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr std::uint64_t Rows = 30000;     // the products to walk, all of them to be given a barcode
constexpr double WalkSeconds = 4.5;       // the walk reads and queues every row by then
constexpr double FirstWriteSeconds = 1.0; // the first group comes back then...
constexpr double WriteSeconds = 8.0;      // ...and the last one this long after
constexpr std::uint64_t GroupRows = 3000; // rows written in one round trip

struct TReading
{
    std::uint64_t walked;
    std::uint64_t written;
};

TReading ReadingAt(TClock::duration since)
{
    const double seconds = std::chrono::duration<double>(since).count();
    const auto share = [](double part) { return std::clamp(part, 0.0, 1.0); };
    const auto walked = static_cast<std::uint64_t>(std::lround(Rows * share(seconds / WalkSeconds)));
    const auto writable = static_cast<std::uint64_t>(Rows * share((seconds - FirstWriteSeconds) / WriteSeconds));
    const std::uint64_t written = writable == Rows ? Rows : writable / GroupRows * GroupRows;
    return {walked, std::min(walked, written)};
}
}

void RunTimelinePress(TForm& window, TButton& ok, const std::function<void(const char* phase)>& picture)
{
    std::atomic<TClock::rep> start = TClock::now().time_since_epoch().count();
    const auto now = [&start] { return ReadingAt(TClock::now() - TClock::time_point(TClock::duration(start.load()))); };

    TPressProbe probe;
    probe.connectingTo = [] { return std::string(); };
    probe.rowsRead = [now] { return now().walked; };
    probe.rowsWritten = [now] { return now().written; };
    probe.rowsToWalk = [] { return std::optional<std::uint64_t>(Rows); };
    probe.rowsWalked = [now] { return now().walked; };
    // Every row walked is given a barcode: those not yet written wait in the
    // write queue.
    probe.rowsWaiting = [now] {
        const TReading reading = now();
        return reading.walked - reading.written;
    };
    probe.roundTrip = [] { return TClock::duration(50ms); };
    probe.cancelDatabase = [] {};
    probe.abandonConnection = [] {};
    probe.clearPendingCancel = [] {};
    TBackgroundPress press(window, ok, std::move(probe), [] { return TPressOutcome{}; }, [] {});

    TTimer third([&] { picture("third"); });
    TTimer twoThirds([&] { picture("two-thirds"); });
    TTimer end([&] { picture("end"); });
    press.Run([&] {
        start = TClock::now().time_since_epoch().count();
        // The timers, on the window's thread, from the same moment.
        PostToWindowThread([&] {
            third.StartOnce(TimelineLength / 3);
            twoThirds.StartOnce(TimelineLength * 2 / 3);
            // Every row written; the picture before the dialog goes.
            end.StartOnce(TimelineLength + 300ms);
        });
        std::this_thread::sleep_for(TimelineLength + 700ms);
        return TPressOutcome{};
    });
}
