#pragma once

#include "client/FbHandle.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One attach to a database, made on a thread of its own so that whoever
// waits for it can walk away: a server that does not answer keeps the
// client library busy until the connect timeout. An attempt that was
// abandoned and then succeeds detaches at once. The client library's exit
// handling waits for an attach still under way, so a process should not
// leave through it while one is (AbandonedStillAttaching).
class TAttachAttempt
{
public:
    static std::shared_ptr<TAttachAttempt> Start(std::string databaseName, std::vector<std::byte> dpb);

    const std::string& DatabaseName() const { return databaseName_; }

    // The attachment, or the attempt's failure raised; once abandoned,
    // EIBError::Cancelled().
    FbRef<Firebird::IAttachment> Wait();
    // Any thread. Does nothing once the attempt has ended.
    void Abandon();

    // Attempts abandoned whose thread still works in the client library
    // (attaching, or detaching what it attached too late), in the process.
    static int AbandonedStillAttaching();

private:
    TAttachAttempt(std::string databaseName, std::vector<std::byte> dpb)
        : databaseName_(std::move(databaseName)), dpb_(std::move(dpb)) {}
    void Attach();

    const std::string databaseName_;
    const std::vector<std::byte> dpb_;

    std::mutex guard_;
    std::condition_variable changed_;
    bool ended_ = false;
    bool abandoned_ = false;
    Firebird::IAttachment* attachment_ = nullptr;
    std::exception_ptr failure_;
};
