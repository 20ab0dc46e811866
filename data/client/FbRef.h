#pragma once

#include <utility>

// The client library's interfaces, declared only: a header that holds them
// by pointer or FbRef does not need the client's interface header, so code
// outside the data layer compiles without it.
namespace Firebird
{
class IAttachment;
class IMaster;
class IMessageMetadata;
class IResultSet;
class IStatement;
class IStatus;
class ITransaction;
class IXpbBuilder;
}

// Owns one reference to an interface the client handed out (or, for the
// few disposable ones such as parameter-block builders, the object itself).
// Calls that end an object (detach, commit, free, close) release it
// themselves on success; after such a call the owner uses Forget() instead
// of releasing again.
//
// Releasing needs the complete interface: the owner's destructor and
// assignments are defined where the client's interface header is included.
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
