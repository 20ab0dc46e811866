#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

// A listening socket that never answers: a client that connects to it
// waits for a reply that does not come, until the socket closes.
class TSilentServer
{
public:
    TSilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
        if (client_ >= 0)
            ::close(client_);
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
        if (client_ >= 0 || ::poll(&listening, 1, milliseconds) != 1)
            return client_ >= 0;
        client_ = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

private:
    int client_ = -1;
    int socket_ = -1;
    int port_ = 0;
};
