/*
 * An accept thread gives each connection an echo thread, which sends back what it reads until the
 * client ends or a send fails. The destructor ends accepting first, so the list it then shuts down
 * and joins can no longer grow.
 */
#include "EchoServer.h"

#include <string>

TEchoServer::TEchoServer()
    : listener_(ListenOnLoopback()), port_(listener_.LocalPort()), acceptor_([this] { AcceptLoop(); })
{
}

TEchoServer::~TEchoServer()
{
    listener_.ShutdownBoth();
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (auto& connection : connections_) {
        connection.socket.ShutdownBoth();
        connection.echo.join();
    }
}

void TEchoServer::AcceptLoop()
{
    while (TSocket accepted = Accept(listener_)) {
        std::lock_guard lock(mutex_);
        // A list never moves its elements, so the thread's reference to this socket holds as
        // others are added.
        auto& connection = connections_.emplace_back(TConnection{std::move(accepted), {}});
        connection.echo = std::thread([&socket = connection.socket] {
            std::string buffer(64 * 1024, '\0');
            while (const std::size_t received = socket.Receive(buffer.data(), buffer.size())) {
                if (!socket.SendAll(std::string_view(buffer.data(), received)))
                    break;
            }
            socket.ShutdownSend();
        });
    }
}
