#pragma once

#include "components/IBDatabase.h"
#include "components/IBTransaction.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>

class TTestDatabase;

// PRODUTO on the test server with the write guard and the write stall
// loaded, holding products 1 to count on FILIAL 1 with the placeholder.
TTestDatabase CreateStallableProdutoOnServer(const std::filesystem::path& file, int count);

// Runs an action while the program's n-th update of PRODUTO waits on the
// server (fixtures produto_write_guard.sql and produto_write_stall.sql), so
// a test acts at a known moment of a pass: the press runs on the test's own
// thread, the action on a watcher thread. The update goes on once the action
// has run (or after a minute without it, or when the stall is destroyed).
class TWriteStall
{
public:
    TWriteStall(const TTestDatabase& db, long update, std::function<void()> action);
    ~TWriteStall();
    TWriteStall(const TWriteStall&) = delete;
    TWriteStall& operator=(const TWriteStall&) = delete;

    // Ends the watch (call it once the press is over); true when the action
    // ran while the update waited. Raises what the watcher failed with.
    bool ActionRan();

private:
    void Watch();

    const TTestDatabase& db_;
    long update_;
    std::function<void()> action_;
    TIBDatabase holder_;
    TIBTransaction holding_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> ran_ = false;
    std::exception_ptr failure_;
    std::thread watcher_;
};
