#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// Owns one socket descriptor; closes it when it goes.
class TSocket
{
public:
    TSocket() = default;
    explicit TSocket(int descriptor) : descriptor_(descriptor) {}
    TSocket(TSocket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    TSocket& operator=(TSocket&& other) noexcept;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    ~TSocket();

    int Get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

    // The port a listening socket was given.
    std::uint16_t LocalPort() const;
    // Ends both ways without closing: a thread blocked on this socket
    // (receiving, accepting) wakes up and sees the end.
    void ShutdownBoth() const;
    // Tells the peer nothing more will be sent.
    void ShutdownSend() const;
    // Sends every byte; false when the peer is gone.
    bool SendAll(std::string_view bytes) const;
    // Up to size bytes as they come; 0 at the end of the stream or on an error.
    std::size_t Receive(char* buffer, std::size_t size) const;
    // Asks the system to stamp the time each piece of data arrives.
    void StampArrivals() const;
    // As Receive, also telling how long before the call returned the system
    // had received the bytes: zero unless arrivals are stamped.
    std::size_t ReceiveWithAge(char* buffer, std::size_t size, std::chrono::nanoseconds& age) const;
    // Exactly size bytes; false when the stream ends first.
    bool ReceiveAll(char* buffer, std::size_t size) const;

private:
    int descriptor_ = -1;
};

// A socket listening on 127.0.0.1 at a port the system chooses.
TSocket ListenOnLoopback();
// Waits for the next connection; an empty socket once the listener was shut down.
TSocket Accept(const TSocket& listener);
// A connection to 127.0.0.1:port; an empty socket when nobody listens there.
TSocket ConnectToLoopback(std::uint16_t port);
