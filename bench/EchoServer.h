#pragma once

#include "Socket.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

// A server on a loopback port that sends back every byte it receives, on
// each connection, and closes a connection once its client has finished
// sending. The far end for checking the relay without a database.
class TEchoServer
{
public:
    TEchoServer();
    ~TEchoServer();
    TEchoServer(const TEchoServer&) = delete;
    TEchoServer& operator=(const TEchoServer&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    struct TConnection
    {
        TSocket socket;
        std::thread echo;
    };

    void AcceptLoop();

    TSocket listener_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::list<TConnection> connections_;
    std::thread acceptor_;
};
