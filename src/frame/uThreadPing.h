#pragma once

#include "platform/net/Transfer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>

// The connectivity thread: pings the maker's service (PingServidor) until it answers, every 10 s
// while off-line, and hands each result to the main thread, where the status step publishes it
// ("On-line"/"Off-line" for status panel 0, Sistema.Online) and, the first time the service is
// reached while a user is logged in, asks for the post-connection tasks.
//
// The worker touches no global record and no window: everything it publishes goes through a
// queued call to the main thread. A thread told to stop ends at once (its ping is cancelled, its
// pause interrupted) and whatever result it still delivers is ignored. While suspended (the login
// window is open) a result waits behind the gate and is delivered after Resume().
class TThreadPing : public QThread
{
    Q_OBJECT
public:
    using FuncaoPing = std::function<bool(const net::Cancellation &)>;

    // Starts at once unless `CreateSuspended`; the object deletes itself when the thread ends.
    explicit TThreadPing(bool CreateSuspended = false, QObject *parent = nullptr);
    // Stops the thread and waits for it.
    ~TThreadPing() override;

    // Stop after the first result even when off-line ("Verificar Internet"). Set right after creation.
    void setVerificacaoUnica(bool unica);
    bool verificacaoUnica() const;

    void Terminate();
    void Suspend();
    void Resume();
    bool terminacaoSolicitada() const;

    bool online() const { return m_online; }
    const QString &textoPainel() const { return m_textoPainel; }
    bool tarefasPendentes() const { return m_tarefasPendentes; }

    // The pause between attempts while off-line (10 s) and the ping itself; tests replace both.
    static void setIntervaloMs(int intervaloMs);
    static void setFuncaoPing(FuncaoPing ping);

signals:
    // On the main thread: the text for status panel 0 and the result.
    void statusAlterado(const QString &textoPainel, bool online);
    // On the main thread: run the post-connection tasks.
    void tarefasAposConexao();

protected:
    void run() override;

private:
    // Waits while suspended; false when the thread was told to stop.
    bool aguardaLiberacao();
    void passoStatus(bool online);

    mutable std::mutex m_lock;
    std::condition_variable m_sinal;
    bool m_parar = false;
    bool m_suspensa = false;
    bool m_verificacaoUnica = false;
    net::Cancellation m_cancelamento;

    // Main thread only (the status step).
    bool m_online = false;
    QString m_textoPainel;
    bool m_tarefasPendentes = true;
};

// Owns the current connectivity thread for the main window: the first check at start-up, the
// gate while the login window is open, "Verificar Internet" and the stop at shutdown. Threads it
// replaced are told to stop and never publish again; all of them are stopped when it goes.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ConnectivityMonitor(QObject *parent = nullptr);
    ~ConnectivityMonitor() override;

    // Start-up: the first check, repeating every 10 s until the service answers.
    void inicia();
    // While the login window is open results wait behind the gate.
    void suspende(bool suspender);
    // "Verificar Internet" (also run by "Verificar Status Transmissão").
    void verificarInternet();
    // Shutdown: the thread is told to stop; nothing is published any more.
    void encerra();

    TThreadPing *atual() const { return m_atual; }

signals:
    void statusAlterado(const QString &textoPainel, bool online);
    void tarefasAposConexao();

private:
    TThreadPing *novaThread(bool verificacaoUnica);

    QPointer<TThreadPing> m_atual;
    bool m_suspenso = false;
    bool m_encerrado = false;
};
