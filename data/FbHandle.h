#pragma once

#include "FbClient.h"
#include "IBError.h"

#include <firebird/Interface.h>

#include <utility>

// Status for calls into the client's object interface: any error the call
// reports is raised as EIBError right after it returns.
class FbStatus : public Firebird::BaseStatusWrapper<FbStatus>
{
public:
    FbStatus() : BaseStatusWrapper(FbClient::Master().getStatus()) {}
    ~FbStatus() { status->dispose(); }
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    static void checkException(FbStatus* wrapper)
    {
        if (wrapper->dirty && (wrapper->getState() & Firebird::IStatus::STATE_ERRORS))
            throw EIBError::FromStatus(*wrapper->status);
    }
};

// Owns one reference to an interface the client handed out (or, for the
// few disposable ones such as parameter-block builders, the object itself). Calls that end
// an object (detach, commit, free, close) release it themselves on success;
// after such a call the owner uses Forget() instead of releasing again.
template <class T>
class FbRef
{
public:
    FbRef() = default;
    explicit FbRef(T* object) : object_(object) {}
    FbRef(FbRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    FbRef& operator=(FbRef&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;
    ~FbRef() { Reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void Reset(T* object = nullptr)
    {
        if (object_) {
            if constexpr (requires { object_->release(); })
                object_->release();
            else
                object_->dispose();
        }
        object_ = object;
    }
    void Forget() { object_ = nullptr; }

private:
    T* object_ = nullptr;
};

// Closes a cursor; one that cannot close (a lost connection, say) is
// released all the same.
inline void CloseQuietly(FbRef<Firebird::IResultSet>& cursor)
{
    if (!cursor)
        return;
    try {
        FbStatus status;
        cursor->close(&status);
        cursor.Forget();
    } catch (const EIBError&) {
        cursor.Reset();
    }
}
