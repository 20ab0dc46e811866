/*
 * Forwards bytes between loopback clients and a target port on one background thread built around
 * poll. Run keeps the connections as a local list, each with two directions that buffer one chunk
 * at a time, and watches them beside the listener and a wake-up pipe. Public calls go through
 * Send, which queues a command, wakes the thread and blocks until Run has counted it as handled.
 * The constructor opens the listener before the thread starts, and the destructor touches it again
 * only after the join, so it needs no lock.
 */
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace
{
[[noreturn]] void ThrowSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void SetNonBlocking(int socket)
{
    if (fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK) != 0)
        ThrowSystemError("fcntl");
}

// A non-blocking listening socket on the loopback port, 0 for any free one.
int Listen(std::uint16_t port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        ThrowSystemError("socket");
    const int on = 1;
    // Lets Restore bind the same port again while connections closed by Cut may still linger in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        close(listener);
        ThrowSystemError("bind/listen");
    }
    SetNonBlocking(listener);
    return listener;
}

std::uint16_t PortOf(int listener)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ThrowSystemError("getsockname");
    return ntohs(address.sin_port);
}

// A non-blocking socket connected to the loopback port; -1 when nobody listens.
int ConnectTo(std::uint16_t port)
{
    const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (target < 0)
        return -1;
    const sockaddr_in address = Loopback(port);
    if (connect(target, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(target);
        return -1;
    }
    // Set only after connect, so that connect itself waits for a plain success or failure instead
    // of returning EINPROGRESS.
    SetNonBlocking(target);
    return target;
}

// Bytes read from one socket and not yet all written to the other.
struct TDirection
{
    int from;
    int to;
    std::vector<char> pending;
    std::size_t written = 0;

    // False once either side has ended or failed.
    bool Pump()
    {
        // Reads only once the last chunk is fully sent, so a direction holds at most 65536 bytes
        // and a slow receiver holds back its sender.
        if (pending.empty()) {
            char buffer[65536];
            const ssize_t got = recv(from, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            if (got > 0)
                pending.assign(buffer, buffer + got);
        }
        while (written < pending.size()) {
            const ssize_t put = send(to, pending.data() + written, pending.size() - written, MSG_NOSIGNAL);
            // A full send buffer is no failure: if 600 of 1000 pending bytes went out, written
            // stays at 600 and the next call resumes there.
            if (put < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            written += static_cast<std::size_t>(put);
        }
        pending.clear();
        written = 0;
        return true;
    }
};

struct TConnection
{
    TConnection(int client, int server) : up{client, server, {}}, down{server, client, {}} {}
    ~TConnection()
    {
        // Both directions share the same two sockets, so closing those of one closes the pair; a
        // copy would close them twice.
        close(up.from);
        close(up.to);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    TDirection up;
    TDirection down;
};
}

TTcpRelay::TTcpRelay(std::uint16_t targetPort) : targetPort_(targetPort)
{
    listener_ = Listen(0);
    port_ = PortOf(listener_);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(listener_);
        ThrowSystemError("pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // Started last, since Run uses the listener and the pipe at once.
    thread_ = std::thread([this] { Run(); });
}

TTcpRelay::~TTcpRelay()
{
    // The thread must have ended before the pipe is closed, because Run polls and drains it.
    Send(TCommand::Quit);
    thread_.join();
    close(wakeRead_);
    close(wakeWrite_);
    if (listener_ >= 0)
        close(listener_);
}

void TTcpRelay::Cut()
{
    Send(TCommand::Cut);
}

void TTcpRelay::Hold()
{
    Send(TCommand::Hold);
}

void TTcpRelay::Restore()
{
    Send(TCommand::Restore);
    // Readable without the lock: Run sets it before raising handled_ under the mutex, which Send
    // has waited on.
    if (restoreFailed_)
        throw std::runtime_error("the relay cannot listen on port " + std::to_string(port_) + " again");
}

void TTcpRelay::Freeze()
{
    Send(TCommand::Freeze);
}

void TTcpRelay::Thaw()
{
    Send(TCommand::Thaw);
}

void TTcpRelay::Send(TCommand command)
{
    std::unique_lock lock(mutex_);
    commands_.push_back(command);
    // With four commands sent so far this one gets ticket 5, and the wait ends when handled_
    // reaches 5.
    const unsigned long ticket = ++sent_;
    const char wake = 1;
    // The result can be ignored because a full pipe already holds bytes that wake the poll.
    [[maybe_unused]] const auto ignored = write(wakeWrite_, &wake, 1);
    done_.wait(lock, [&] { return handled_ >= ticket; });
}

void TTcpRelay::Run()
{
    std::list<TConnection> connections;
    bool frozen = false;
    bool held = false;
    for (;;) {
        std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}};
        // While held, a queued client would make poll return at once on every turn, so the
        // listener is left out.
        if (listener_ >= 0 && !held)
            watched.push_back({listener_, POLLIN, 0});
        for (const auto& connection : connections) {
            if (frozen)
                break;
            for (const TDirection* direction : {&connection.up, &connection.down}) {
                // An idle socket is nearly always writable, so POLLOUT is asked for only while
                // bytes are pending.
                if (direction->pending.empty())
                    watched.push_back({direction->from, POLLIN, 0});
                else
                    watched.push_back({direction->to, POLLOUT, 0});
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return;

        std::deque<TCommand> commands;
        {
            std::lock_guard lock(mutex_);
            // Taking the commands and draining the pipe under one lock keeps a wake-up byte from
            // being lost for a command still queued.
            commands.swap(commands_);
            char drained[64];
            while (read(wakeRead_, drained, sizeof drained) > 0) {
            }
        }
        bool quit = false;
        for (const TCommand command : commands) {
            if (command == TCommand::Freeze || command == TCommand::Thaw) {
                frozen = command == TCommand::Freeze;
            } else if (command == TCommand::Cut || command == TCommand::Quit) {
                connections.clear();
                if (listener_ >= 0)
                    close(listener_);
                listener_ = -1;
                quit = quit || command == TCommand::Quit;
            } else if (command == TCommand::Hold) {
                held = true;
            } else {
                held = false;
                try {
                    if (listener_ < 0)
                        listener_ = Listen(port_);
                } catch (const std::system_error&) {
                    restoreFailed_ = true;
                }
            }
        }
        // Reported before the quit check, otherwise the destructor's Send would wait forever.
        if (!commands.empty()) {
            std::lock_guard lock(mutex_);
            handled_ += commands.size();
            done_.notify_all();
        }
        if (quit)
            return;

        while (listener_ >= 0 && !held) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0)
                break;
            const int server = ConnectTo(targetPort_);
            if (server < 0)
                close(client);
            else
                connections.emplace_back(client, server);
        }
        // Pumps every connection whichever socket woke the poll, which works because they are
        // non-blocking; when either direction ends, the whole connection is dropped.
        if (!frozen)
            connections.remove_if([](TConnection& connection) { return !connection.up.Pump() || !connection.down.Pump(); });
    }
}
