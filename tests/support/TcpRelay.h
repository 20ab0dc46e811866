#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

// A TCP relay on a loopback port of its own to a target port on loopback,
// so a test can take a server away from a client without stopping it:
// "localhost/<Port()>:/path" reaches the server through the relay. Cut()
// closes every relayed connection and refuses new ones, as a server that
// went down does; Restore() accepts again on the same port. Hold() leaves
// new connections in the system's queue unanswered, as a server that does
// not answer leaves a client's attach waiting; Restore() relays them then.
// Freeze() stops forwarding with every connection left open, as a link that
// stops carrying packets (a VPN gone quiet, a server that stopped answering)
// looks to the client; Thaw() forwards again. One thread does all the socket
// work, so each call is done when it returns.
class TTcpRelay
{
public:
    explicit TTcpRelay(std::uint16_t targetPort = 3050);
    ~TTcpRelay();
    TTcpRelay(const TTcpRelay&) = delete;
    TTcpRelay& operator=(const TTcpRelay&) = delete;

    std::uint16_t Port() const { return port_; }
    void Cut();
    void Hold();
    void Restore();
    void Freeze();
    void Thaw();

private:
    enum class TCommand { Cut, Hold, Restore, Freeze, Thaw, Quit };

    void Send(TCommand command);
    void Run();

    std::uint16_t targetPort_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<TCommand> commands_;
    unsigned long sent_ = 0;
    unsigned long handled_ = 0;
    bool restoreFailed_ = false; // written by the relay's thread before it reports the command done
    std::thread thread_;
};
