#include "components/IBDatabase.h"

#include "client/AttachAttempt.h"
#include "client/FbHandle.h"
#include "components/IBTransaction.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Detaches; an attachment that cannot (a lost server) is released all the
// same, and the server drops it.
void DetachQuietly(FbRef<Firebird::IAttachment> attachment)
{
    try {
        FbStatus status;
        attachment->detach(&status);
        attachment.Forget();
    } catch (...) {
    }
}

// Reads "key=value" entries into a database parameter block. Only the
// login entries are known; anything else is a configuration mistake.
void AddParam(FbStatus& status, Firebird::IXpbBuilder& dpb, const std::string& entry)
{
    const auto equals = entry.find('=');
    const std::string key = entry.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    if (key == "user_name")
        dpb.insertString(&status, isc_dpb_user_name, value.c_str());
    else if (key == "password")
        dpb.insertString(&status, isc_dpb_password, value.c_str());
    else
        throw EComponentMisuse("TIBDatabase", "unknown connection parameter: " + key);
}
}

// No lc_ctype is given, so the connection's character set is NONE: texts
// come and go as the columns store their bytes, untranslated. The packed
// forms rely on it: the packed read fetches its values as OCTETS and the
// write groups send NONE, which give what a plain SELECT and UPDATE give
// only under NONE. Setting lc_ctype would change what a plain SELECT
// returns, but not what a packed read does.
FbRef<Firebird::IXpbBuilder> ConnectionParameterBlock(const std::vector<std::string>& params,
                                                      unsigned short sqlDialect)
{
    FbStatus status;
    FbRef<Firebird::IXpbBuilder> dpb(
        FbClient::Master().getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    for (const auto& entry : params)
        AddParam(status, *dpb, entry);
    dpb->insertInt(&status, isc_dpb_sql_dialect, sqlDialect);
    dpb->insertInt(&status, isc_dpb_connect_timeout, ConnectTimeoutSeconds);
    return dpb;
}

std::vector<std::byte> ConnectionParameterBytes(const std::vector<std::string>& params, unsigned short sqlDialect)
{
    const auto dpb = ConnectionParameterBlock(params, sqlDialect);
    FbStatus status;
    const auto* block = reinterpret_cast<const std::byte*>(dpb->getBuffer(&status));
    return {block, block + dpb->getBufferLength(&status)};
}

std::vector<std::string> LoginParamsFromEnvironment()
{
    const char* user = std::getenv("ISC_USER");
    std::vector<std::string> params{std::string("user_name=") + (user && *user ? user : "SYSDBA")};
    if (const char* password = std::getenv("ISC_PASSWORD"))
        params.push_back(std::string("password=") + password);
    return params;
}

TIBDatabase::TIBDatabase(std::string databaseName, std::vector<std::string> params, unsigned short sqlDialect)
    : databaseName_(std::move(databaseName)), params_(std::move(params)), sqlDialect_(sqlDialect)
{
}

TIBDatabase::~TIBDatabase()
{
    // Transactions that outlive the connection are ended now (commit, as
    // on close) and told it is gone, so they never reach for it again.
    for (TIBTransaction* transaction : std::exchange(transactions_, {}))
        transaction->DatabaseGone();
    if (!attachment_)
        return;
    DetachQuietly(TakeAttachment());
}

void TIBDatabase::SetDatabaseName(const std::string& name)
{
    if (name == databaseName_)
        return;
    if (Connected())
        Close();
    databaseName_ = name;
}

void TIBDatabase::Open()
{
    if (Connected())
        return;
    auto attempt = TAttachAttempt::Start(databaseName_, ConnectionParameterBytes(params_, sqlDialect_));
    {
        std::lock_guard lock(cancelGuard_);
        attempt_ = attempt;
    }
    FbRef<Firebird::IAttachment> attachment;
    try {
        attachment = attempt->Wait();
    } catch (...) {
        std::lock_guard lock(cancelGuard_);
        attempt_.reset();
        throw;
    }
    std::lock_guard lock(cancelGuard_);
    attempt_.reset();
    attachment_ = std::move(attachment);
    pageCache_.reset();
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    for (TIBTransaction* transaction : transactions_)
        transaction->EndForDisconnect();
    // A connection that cannot detach (a lost server, say) is dropped all
    // the same, so the next open starts afresh.
    auto attachment = TakeAttachment();
    FbStatus status;
    attachment->detach(&status);
    attachment.Forget();
}

FbRef<Firebird::IAttachment> TIBDatabase::TakeAttachment()
{
    std::lock_guard lock(cancelGuard_);
    return std::move(attachment_);
}

void TIBDatabase::CancelOperation()
{
    Cancel(fb_cancel_raise);
}

void TIBDatabase::AbandonConnection()
{
    Cancel(fb_cancel_abort);
}

void TIBDatabase::Cancel(int option)
{
    std::lock_guard lock(cancelGuard_);
    if (attempt_) {
        attempt_->Abandon();
        return;
    }
    if (!attachment_)
        return;
    try {
        FbStatus status;
        attachment_->cancelOperation(&status, option);
    } catch (const EIBError&) {
        // "nothing to cancel": the engine was between two calls; or the
        // connection is already cut.
    }
}

void TIBDatabase::ClearPendingCancel()
{
    std::lock_guard lock(cancelGuard_);
    if (!attachment_)
        return;
    // Disabling drops a raised cancel the engine still holds; enabling
    // makes the next press cancellable again.
    for (const int option : {fb_cancel_disable, fb_cancel_enable}) {
        try {
            FbStatus status;
            attachment_->cancelOperation(&status, option);
        } catch (const EIBError&) {
            // A lost connection has no cancel to keep.
        }
    }
}

std::string TIBDatabase::AttachingTo() const
{
    std::lock_guard lock(cancelGuard_);
    return attempt_ ? attempt_->DatabaseName() : std::string();
}

bool AbandonedAttachesPending()
{
    return TAttachAttempt::AbandonedStillAttaching() > 0;
}

bool TIBDatabase::DropIfLost()
{
    if (!Connected())
        return false;
    try {
        FbStatus status;
        attachment_->ping(&status);
        return false;
    } catch (const EIBError&) {
        // A ping does nothing but reach the server, so any failure means the
        // connection is gone: a network failure, a shutdown or an ended
        // attachment. Its code is no guide: when the last request before the
        // loss failed, the client reports that request's error again.
    }
    for (TIBTransaction* transaction : transactions_)
        transaction->EndForLostConnection();
    // Frees the client's side of the connection; the server's is gone.
    DetachQuietly(TakeAttachment());
    return true;
}

Firebird::IAttachment* TIBDatabase::Handle() const
{
    if (!attachment_)
        throw EComponentMisuse("TIBDatabase", "Database not open");
    return attachment_.get();
}

bool NamesAServer(const std::string& databaseName)
{
    // A protocol's prefix, a network share's two backslashes, an IPv6 host.
    if (databaseName.find("://") != std::string::npos || databaseName.starts_with("\\\\") ||
        databaseName.starts_with('['))
        return true;
    const std::size_t colon = databaseName.find(':');
    return colon != std::string::npos && colon > 1;
}

const TPageCache& TIBDatabase::PageCache()
{
    if (!pageCache_)
        pageCache_ = AskPageCache(*Handle());
    return *pageCache_;
}

void TIBDatabase::AddTransaction(TIBTransaction& transaction)
{
    transactions_.push_back(&transaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction& transaction)
{
    std::erase(transactions_, &transaction);
}
