/*
 * Wraps TCP sockets on the loopback address in an owning type, TSocket, whose descriptor is
 * negative when it holds none. ListenOnLoopback, Accept and ConnectToLoopback make the sockets,
 * and the members move bytes over them, starting again when a signal interrupts a call. Failures
 * in setting up throw with the system's message, whereas a refused connection, an ended listener
 * or a broken stream is told by an empty socket, false or 0. StampArrivals has to be called before
 * ReceiveWithAge can report an age.
 */
#include "Socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{
sockaddr_in LoopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Call it straight after the failed call, since any later system call may overwrite errno.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Small requests and replies go out at once instead of waiting to be
// coalesced with more data, as the Firebird client and server ask of theirs.
void SendImmediately(const TSocket& socket)
{
    const int on = 1;
    setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}

TSocket& TSocket::operator=(TSocket&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

TSocket::~TSocket()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

// Tells which port the system chose, as a listener bound to port 0 cannot know it beforehand.
std::uint16_t TSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("getsockname");
    return ntohs(address.sin_port);
}

// Wakes a thread blocked on this socket but leaves the descriptor open, so its number cannot be
// reused while that thread still holds it.
void TSocket::ShutdownBoth() const
{
    shutdown(descriptor_, SHUT_RDWR);
}

// The peer reads the end of the stream, while its remaining replies can still be received here.
void TSocket::ShutdownSend() const
{
    shutdown(descriptor_, SHUT_WR);
}

bool TSocket::SendAll(std::string_view bytes) const
{
    while (!bytes.empty()) {
        // A peer that has gone gives an error here; without MSG_NOSIGNAL the SIGPIPE would by
        // default end the process.
        const ssize_t sent = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // send may take only part: if 60 of 100 bytes go, the next turn sends the other 40. A
        // false result can therefore follow a partial send.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::size_t TSocket::Receive(char* buffer, std::size_t size) const
{
    for (;;) {
        const ssize_t received = recv(descriptor_, buffer, size, 0);
        if (received < 0 && errno == EINTR)
            continue;
        // End of stream and errors both become 0, so size must be above 0 for the result to mean
        // anything.
        return received > 0 ? static_cast<std::size_t>(received) : 0;
    }
}

void TSocket::StampArrivals() const
{
    const int on = 1;
    setsockopt(descriptor_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

// The age is how long the bytes had waited in the kernel before this call took them, so a caller
// can count from their arrival instead of from its own wake-up. It is left untouched when 0 is
// returned.
std::size_t TSocket::ReceiveWithAge(char* buffer, std::size_t size, std::chrono::nanoseconds& age) const
{
    // The stamp of what one call returns is that of its last part, on the
    // wall clock.
    iovec data{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    for (;;) {
        // recvmsg overwrites the control length with what it used, so both fields are set again
        // for each try.
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received = recvmsg(descriptor_, &message, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return 0;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Stays zero when no stamp comes with the data.
        age = std::chrono::nanoseconds(0);
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                // Copied out because the control data need not be aligned for a timespec.
                std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                // The nanosecond part may be negative: from 4 s 999999900 ns to 5 s 100 ns is 1 s
                // - 999999800 ns = 200 ns. The wall clock can also be set back between stamp and
                // reading, hence the floor of zero.
                age = std::max(std::chrono::nanoseconds(0),
                               std::chrono::seconds(now.tv_sec - stamp.tv_sec) +
                                   std::chrono::nanoseconds(now.tv_nsec - stamp.tv_nsec));
            }
        }
        return static_cast<std::size_t>(received);
    }
}

// On false the buffer may already hold the first part of the data; a size of 0 succeeds without
// reading.
bool TSocket::ReceiveAll(char* buffer, std::size_t size) const
{
    while (size > 0) {
        const std::size_t received = Receive(buffer, size);
        if (received == 0)
            return false;
        buffer += received;
        size -= received;
    }
    return true;
}

TSocket ListenOnLoopback()
{
    TSocket listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener)
        Fail("socket");
    const int on = 1;
    setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 lets the system pick a free one, which LocalPort then reports.
    const sockaddr_in address = LoopbackAddress(0);
    if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("bind to 127.0.0.1");
    if (listen(listener.Get(), 16) != 0)
        Fail("listen");
    return listener;
}

TSocket Accept(const TSocket& listener)
{
    for (;;) {
        // Close-on-exec keeps programs started by this process from inheriting the connection and
        // holding it open.
        TSocket accepted(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (accepted) {
            SendImmediately(accepted);
            return accepted;
        }
        // Aborted handshakes and signals are not the listener's end.
        if (errno != EINTR && errno != ECONNABORTED)
            return TSocket();
    }
}

TSocket ConnectToLoopback(std::uint16_t port)
{
    TSocket connection(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!connection)
        Fail("socket");
    const sockaddr_in address = LoopbackAddress(port);
    // A failed connect is an answer for the caller to test, unlike a failure to create the socket,
    // which throws.
    if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return TSocket();
    SendImmediately(connection);
    return connection;
}
