/*
 * Holds the process-wide reply limits and certificate-authority file, each behind its own mutex,
 * and runs blocking transfers without freezing the windows. On the main thread, runResponsive
 * moves the work to a QThread and spins a local event loop until that thread finishes.
 */
#include "platform/net/Transfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>
#include <mutex>

namespace net {

namespace {
QString g_authorities;
std::mutex g_authoritiesLock;
ReplyLimits g_limits;
std::mutex g_limitsLock;
} // namespace

void setReplyLimits(const ReplyLimits &limits)
{
    std::lock_guard guard(g_limitsLock);
    g_limits = limits;
}

ReplyLimits replyLimits()
{
    std::lock_guard guard(g_limitsLock);
    return g_limits;
}

void setCertificateAuthorities(const QString &pemFile)
{
    std::lock_guard guard(g_authoritiesLock);
    g_authorities = pemFile;
}

QString certificateAuthorities()
{
    std::lock_guard guard(g_authoritiesLock);
    return g_authorities;
}

// False before a QCoreApplication exists, so work then runs directly.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runResponsive(const std::function<void()> &work, const std::function<void()> &poll)
{
    if (!onMainThread()) {
        work();
        return;
    }
    std::exception_ptr error;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer ticker;
    ticker.setInterval(50);
    if (poll)
        QObject::connect(&ticker, &QTimer::timeout, poll);
    ticker.start();
    worker->start();
    // The loop quits on the worker's finished signal; wait() then makes sure the thread has fully
    // returned before `error` is read and the QThread is destroyed.
    loop.exec();
    worker->wait();
    // One last poll after the work ends, so the caller sees the final state.
    if (poll)
        poll();
    if (error)
        std::rethrow_exception(error);
}

} // namespace net
