#include "client/AttachAttempt.h"

#include <atomic>
#include <thread>

namespace
{
std::atomic<int> abandonedStillAttaching = 0;
}

std::shared_ptr<TAttachAttempt> TAttachAttempt::Start(std::string databaseName, std::vector<std::byte> dpb)
{
    std::shared_ptr<TAttachAttempt> attempt(new TAttachAttempt(std::move(databaseName), std::move(dpb)));
    // The thread holds the attempt alive for as long as the attach takes.
    std::thread([attempt] { attempt->Attach(); }).detach();
    return attempt;
}

void TAttachAttempt::Attach()
{
    FbRef<Firebird::IAttachment> attachment;
    std::exception_ptr failure;
    try {
        FbStatus status;
        FbRef<Firebird::IProvider> provider(FbClient::Master().getDispatcher());
        attachment.Reset(provider->attachDatabase(&status, databaseName_.c_str(), static_cast<unsigned>(dpb_.size()),
                                                  reinterpret_cast<const unsigned char*>(dpb_.data())));
    } catch (...) {
        failure = std::current_exception();
    }

    std::unique_lock lock(guard_);
    ended_ = true;
    if (!abandoned_) {
        attachment_ = attachment.get();
        attachment.Forget();
        failure_ = failure;
        lock.unlock();
        changed_.notify_all();
        return;
    }
    lock.unlock();
    if (attachment) {
        try {
            FbStatus status;
            attachment->detach(&status);
            attachment.Forget();
        } catch (...) {
        }
        // Released here, the server drops it if the detach failed.
        attachment.Reset();
    }
    // Only now is the client library done with this thread: the last
    // detach of an embedded database unloads the engine, which must not
    // race the process's exit handling.
    --abandonedStillAttaching;
}

FbRef<Firebird::IAttachment> TAttachAttempt::Wait()
{
    std::unique_lock lock(guard_);
    changed_.wait(lock, [this] { return ended_ || abandoned_; });
    if (abandoned_)
        throw EIBError::Cancelled();
    if (failure_)
        std::rethrow_exception(failure_);
    return FbRef<Firebird::IAttachment>(std::exchange(attachment_, nullptr));
}

void TAttachAttempt::Abandon()
{
    {
        std::lock_guard lock(guard_);
        if (ended_ || abandoned_)
            return;
        abandoned_ = true;
        ++abandonedStillAttaching;
    }
    changed_.notify_all();
}

int TAttachAttempt::AbandonedStillAttaching()
{
    return abandonedStillAttaching.load();
}
