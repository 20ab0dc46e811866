// The delay relay on its own, for a run of the built program over a far
// link from a shell: prints the port it listens on, then relays until its
// standard input closes, and prints the client's requests it carried.
//
//   delay_relay DELAY_MS [TARGET_PORT]   (the server's 3050 unless given)

#include "DelayRelay.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: delay_relay DELAY_MS [TARGET_PORT]\n");
        return 2;
    }
    const std::chrono::milliseconds delay(std::stol(argv[1]));
    const auto target = static_cast<std::uint16_t>(argc > 2 ? std::stoul(argv[2]) : 3050);
    TDelayRelay relay(delay, target);
    std::printf("%u\n", static_cast<unsigned>(relay.Port()));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("requests %llu\n", static_cast<unsigned long long>(relay.ClientRequests()));
    return 0;
}
