#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

// A listening socket that never answers: a client that connects to it
// waits for a reply that does not come, until the socket closes.
class TSilentServer
{
public:
    TSilentServer()
    {
        // Not blocking: taking the waiting clients stops when none is left.
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 8) != 0)
            throw std::runtime_error("cannot listen on loopback");
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~TSilentServer()
    {
        for (const int client : clients_)
            ::close(client);
        ::close(socket_);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    std::string DatabaseName(const std::string& path) const
    {
        return "127.0.0.1/" + std::to_string(port_) + ":" + path;
    }

    // Waits up to `milliseconds` for a client to connect, and takes the
    // connection without ever answering on it: true once a client is
    // waiting for an answer.
    bool WaitForClient(int milliseconds)
    {
        pollfd listening{socket_, POLLIN, 0};
        if (clients_.empty() && ::poll(&listening, 1, milliseconds) == 1)
            TakeWaitingClients();
        return !clients_.empty();
    }

    // True while a client that connected still waits for its reply: its
    // connection is taken and read, and it has not closed its end. A client
    // that gave up (its own time-out, or the program that ended its wait
    // by closing the socket) is seen closed.
    bool AClientStillWaits()
    {
        TakeWaitingClients();
        for (const int client : clients_) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got > 0)
                    continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return true;
                break;
            }
        }
        return false;
    }

private:
    void TakeWaitingClients()
    {
        for (int client; (client = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            clients_.push_back(client);
    }

    int socket_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};
