/*
 * Runs connectivity checks on worker threads and delivers each result to the thread that owns the
 * thread object. Each TThreadPing worker loops in run(): it waits at the gate (aguardaLiberacao),
 * calls the ping function with its cancellation token, passes the gate again, then queues
 * passoStatus. It ends after a success or a single-shot result, and otherwise pauses g_intervaloMs
 * before trying again. Terminate, Suspend and Resume change flags under m_lock and wake m_sinal.
 * ConnectivityMonitor creates threads as its children, keeps the newest in m_atual, tells the one
 * it replaces to stop, and stops all of them on encerra or destruction.
 */
#include "frame/uThreadPing.h"

#include "frame/global.h"
#include "frame/uWebServices.h"

#include <atomic>
#include <chrono>

namespace {
// Shared by every thread and read at the start of each pause, so a change applies from the next
// pause on.
std::atomic_int g_intervaloMs{10000};
std::mutex g_pingLock;
// Empty until setFuncaoPing; guarded by g_pingLock because threads copy it while tests may set it.
TThreadPing::FuncaoPing g_ping;

// Copies the function under the lock so the worker calls it without holding g_pingLock; falls back
// to PingServidor when none was set.
TThreadPing::FuncaoPing funcaoPing()
{
    std::lock_guard guard(g_pingLock);
    if (g_ping)
        return g_ping;
    return [](const net::Cancellation &cancelamento) { return PingServidor(cancelamento); };
}
} // namespace

void TThreadPing::setIntervaloMs(int intervaloMs) { g_intervaloMs = intervaloMs; }

void TThreadPing::setFuncaoPing(FuncaoPing ping)
{
    std::lock_guard guard(g_pingLock);
    g_ping = std::move(ping);
}

TThreadPing::TThreadPing(bool CreateSuspended, QObject *parent) : QThread(parent)
{
    // Brings the shared base address in line with the settings before the worker reads it.
    UrlSiteAtual();
    // When run() returns the object deletes itself, so anything holding it must use a guarded
    // pointer (the monitor keeps a QPointer).
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    // Set before start(), so the worker's first gate wait already sees the suspension.
    m_suspensa = CreateSuspended;
    start();
}

TThreadPing::~TThreadPing()
{
    // Cancels a ping in progress and wakes any wait, so wait() does not sit out a whole timeout or
    // interval.
    Terminate();
    wait();
}

void TThreadPing::setVerificacaoUnica(bool unica)
{
    std::lock_guard guard(m_lock);
    m_verificacaoUnica = unica;
}

bool TThreadPing::verificacaoUnica() const
{
    std::lock_guard guard(m_lock);
    return m_verificacaoUnica;
}

void TThreadPing::Terminate()
{
    {
        std::lock_guard guard(m_lock);
        // The flag is set under the lock so a waiting predicate cannot miss it; the cancel and the
        // wake-up follow outside the lock.
        m_parar = true;
    }
    m_cancelamento.cancel();
    m_sinal.notify_all();
}

void TThreadPing::Suspend()
{
    std::lock_guard guard(m_lock);
    m_suspensa = true;
}

void TThreadPing::Resume()
{
    {
        std::lock_guard guard(m_lock);
        m_suspensa = false;
    }
    m_sinal.notify_all();
}

bool TThreadPing::terminacaoSolicitada() const
{
    std::lock_guard guard(m_lock);
    return m_parar;
}

bool TThreadPing::aguardaLiberacao()
{
    std::unique_lock guard(m_lock);
    // The predicate form loops over spurious wake-ups; a stop request wins over suspension.
    m_sinal.wait(guard, [this] { return m_parar || !m_suspensa; });
    return !m_parar;
}

void TThreadPing::run()
{
    // Taken once per thread, so a later setFuncaoPing affects only threads started afterwards.
    const FuncaoPing ping = funcaoPing();
    for (;;) {
        if (!aguardaLiberacao())
            return;
        bool online = false;
        try {
            // Any exception counts as off-line, so the loop keeps running.
            online = ping(m_cancelamento);
        } catch (...) {
            online = false;
        }
        // Second gate: a result obtained while suspended waits here until Resume, and a stop
        // during the ping discards it.
        if (!aguardaLiberacao())
            return;
        QMetaObject::invokeMethod(this, [this, online] { passoStatus(online); }, Qt::QueuedConnection);
        // Success ends the thread; in single-shot mode so does an off-line result, otherwise it
        // tries again after the pause.
        if (online || verificacaoUnica())
            return;
        std::unique_lock guard(m_lock);
        // Wakes early only for Terminate; a Suspend made during the pause is caught by the gate at
        // the top of the loop.
        m_sinal.wait_for(guard, std::chrono::milliseconds(g_intervaloMs.load()), [this] { return m_parar; });
    }
}

void TThreadPing::passoStatus(bool online)
{
    if (terminacaoSolicitada())
        return; // the window may be going: a thread told to stop publishes nothing
    m_online = online;
    m_textoPainel = online ? QStringLiteral("On-line") : QStringLiteral("Off-line");
    Sistema.Online = online;
    UrlSiteAtual(); // the main thread's copy follows the address the ping moved to
    emit statusAlterado(m_textoPainel, online);
    // m_tarefasPendentes belongs to each thread and starts true, so every new thread asks for the
    // tasks at most once, on its first on-line result with a user logged in.
    if (online && m_tarefasPendentes && !Usuario.NomPessoa.isEmpty()) {
        m_tarefasPendentes = false;
        emit tarefasAposConexao();
    }
}

ConnectivityMonitor::ConnectivityMonitor(QObject *parent) : QObject(parent) {}

ConnectivityMonitor::~ConnectivityMonitor()
{
    // Every thread is a child: deleting them stops them and waits for them.
    encerra();
    qDeleteAll(findChildren<TThreadPing *>(Qt::FindDirectChildrenOnly));
}

TThreadPing *ConnectivityMonitor::novaThread(bool verificacaoUnica)
{
    // Created suspended so the single-shot flag is set before the worker can reach it; it is
    // resumed here unless the monitor is gated.
    auto *thread = new TThreadPing(true, this);
    thread->setVerificacaoUnica(verificacaoUnica);
    connect(thread, &TThreadPing::statusAlterado, this, &ConnectivityMonitor::statusAlterado);
    connect(thread, &TThreadPing::tarefasAposConexao, this, &ConnectivityMonitor::tarefasAposConexao);
    if (!m_suspenso)
        thread->Resume();
    // The QPointer becomes null by itself once the thread deletes itself after finishing.
    m_atual = thread;
    return thread;
}

void ConnectivityMonitor::inicia()
{
    if (m_encerrado)
        return;
    // The old thread is told to stop, so any result it still delivers is dropped in passoStatus.
    if (m_atual)
        m_atual->Terminate();
    novaThread(false);
}

void ConnectivityMonitor::suspende(bool suspender)
{
    // Remembered so that threads created later start suspended too.
    m_suspenso = suspender;
    if (!m_atual)
        return;
    if (suspender)
        m_atual->Suspend();
    else
        m_atual->Resume();
}

void ConnectivityMonitor::verificarInternet()
{
    if (m_encerrado)
        return;
    if (m_atual)
        m_atual->Terminate();
    TThreadPing *unica = novaThread(true);
    // Read right after the new thread is created, so it still reflects earlier results: when
    // already off-line, the single-shot thread is stopped at once and a repeating one takes over.
    if (Sistema.Online)
        return;
    // Off-line: checks go on every 10 s until the service answers.
    unica->Terminate();
    novaThread(false);
}

void ConnectivityMonitor::encerra()
{
    // From now on inicia and verificarInternet create no more threads.
    m_encerrado = true;
    for (TThreadPing *thread : findChildren<TThreadPing *>(Qt::FindDirectChildrenOnly))
        thread->Terminate();
}
