#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

namespace net {

// A cancellation flag shared between whoever starts a transfer and whoever may stop it (a "Cancelar"
// button, a thread being stopped). Copies share the same flag.
class Cancellation
{
public:
    Cancellation() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }
    void reset() const { m_flag->store(false); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

// Bytes done and total (0 when unknown) of the transfer under way. Called on the thread that
// started the transfer.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;

// How long a transfer may take, how much it may bring, and how it reports and stops.
struct TransferControl
{
    int connectTimeoutMs = 15000;
    // Longest time without a byte moving in either direction; 0 waits for ever.
    int idleTimeoutMs = 60000;
    // Longest time for the whole transfer, from connecting to the last byte; 0: no limit. A server
    // that drips one byte now and then never trips the idle time-out, but trips this.
    int deadlineMs = 0;
    // Most bytes the answer may bring, both as they arrive and once decoded (a compressed answer
    // is counted at both ends); 0: no limit.
    qint64 maxReceivedBytes = 0;
    Cancellation cancellation;
    TransferProgress progress;
};

// The bounds every HTTP answer is held to (the program sets them from its settings at start):
// a call to a service, and the downloads of a backup and of a new version, which are larger and
// slower by nature.
struct ReplyLimits
{
    int callDeadlineMs = 300000;
    qint64 callMaxBytes = qint64(32) << 20;
    int downloadDeadlineMs = 3600000;
    qint64 backupMaxBytes = qint64(4) << 30;
    qint64 updateMaxBytes = qint64(512) << 20;
};
void setReplyLimits(const ReplyLimits &limits);
ReplyLimits replyLimits();

// Runs `work` (a blocking transfer) so that the calling thread stays responsive: on the thread of
// the application's windows it runs on a worker thread while a local event loop keeps the windows
// painted and lets a "Cancelar" button work; `poll` is called on the calling thread every few
// milliseconds meanwhile. On any other thread `work` simply runs. Exceptions of `work` reach the
// caller.
void runResponsive(const std::function<void()> &work, const std::function<void()> &poll = {});

// Replaces the system's certificate authorities by the ones in `pemFile` (the tests' own
// authority); empty goes back to the system's. Verification itself is never switched off.
void setCertificateAuthorities(const QString &pemFile);
QString certificateAuthorities();

// True on the thread of the application's windows (the main thread).
bool onMainThread();

} // namespace net
