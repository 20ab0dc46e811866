/*
 * Holds a row lock on the server so that a chosen update blocks, and runs a test's action
 * meanwhile. The constructor takes the lock, arms the stall and starts a watcher thread, which
 * polls the update counter, runs the action and rolls the lock's transaction back. ActionRan() and
 * the destructor both stop and join that thread.
 */
#include "WriteStall.h"

#include "client/FbHandle.h"
#include "ProdutoRows.h"
#include "TestDatabase.h"

#include <chrono>

TTestDatabase CreateStallableProdutoOnServer(const std::filesystem::path& file, int count)
{
    auto db = TTestDatabase::CreateOnServer(file);
    db.LoadFixture("produto.sql");
    db.LoadFixture("produto_write_guard.sql");
    db.LoadFixture("produto_write_stall.sql");
    std::string rows;
    for (int codigo = 1; codigo <= count; ++codigo)
        rows += InsertProduto(codigo, 1, Placeholder);
    db.ExecuteScript(rows);
    return db;
}

TWriteStall::TWriteStall(const TTestDatabase& db, long update, std::function<void()> action)
    : db_(db), update_(update), action_(std::move(action)), holder_(db.ConnectionName(), LoginParamsFromEnvironment()),
      holding_(holder_)
{
    holder_.Open();
    holding_.StartTransaction();
    FbStatus status;
    holder_.Handle()->execute(&status, holding_.Handle(), 0, "UPDATE STALL SET ID = ID", CurrentSqlDialect, nullptr, nullptr, nullptr,
                              nullptr);
    // Armed only once the lock is held; otherwise the chosen update could pass without waiting.
    SetSequence(db_, "G_STALL_AT", update_);
    watcher_ = std::thread([this] { Watch(); });
}

TWriteStall::~TWriteStall()
{
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
}

bool TWriteStall::ActionRan()
{
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
    // Read only after the join, since failure_ is not atomic and the watcher writes it.
    if (failure_)
        std::rethrow_exception(failure_);
    return ran_;
}

void TWriteStall::Watch()
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1min;
    try {
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            // The counter moves before the update reaches the locked row.
            if (UpdatesTried(db_) >= update_) {
                action_();
                ran_ = true;
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    // Reached on success, timeout, stop and failure alike, because the blocked update waits until
    // this transaction ends.
    try {
        holding_.Rollback();
    } catch (...) {
        if (!failure_)
            failure_ = std::current_exception();
    }
}
