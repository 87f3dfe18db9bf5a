/*
 * Drives the connectivity monitor and its ping thread with a scripted ping, installed through the
 * static hooks of TThreadPing, so that each attempt returns the next boolean of a list and the
 * number of attempts can be counted. init installs a short interval and the scripted ping before
 * each test, and cleanup removes the ping and restores a long interval; because both settings are
 * static, every test relies on that pairing. Each test starts the monitor, waits on its
 * statusAlterado and tarefasAposConexao signals, then checks the status texts, the post-connection
 * tasks, Sistema.Online and the ping count. The scenarios cover the suspende gate, single checks
 * through verificarInternet, and stopping through encerra or destruction.
 */
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>

// The connectivity thread with a scripted ping: each call takes the next result of the script
// (the last one repeats).
class TestThreadPing : public QObject
{
    Q_OBJECT
    std::unique_ptr<TempPastaSistema> m_home;
    // Guards m_script, which the ping reads on the worker thread while script() rewrites it from
    // the test thread.
    std::mutex m_lock;
    QList<bool> m_script;
    // Atomic so the test thread can read it without taking m_lock.
    std::atomic_int m_pings{0};

    // Resetting the counter here makes m_pings count only the attempts made after the script is
    // set.
    void script(const QList<bool> &results)
    {
        std::lock_guard guard(m_lock);
        m_script = results;
        m_pings = 0;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TempPastaSistema>();
        TThreadPing::setIntervaloMs(20);
        // With {false, false, true} successive calls return false, false, true, true, and so on:
        // takeFirst is used only while more than one result remains. On an empty list value(0)
        // gives false.
        TThreadPing::setFuncaoPing([this](const net::Cancellation &) {
            std::lock_guard guard(m_lock);
            ++m_pings;
            return m_script.size() > 1 ? m_script.takeFirst() : m_script.value(0);
        });
    }

    void cleanup()
    {
        // The ping lambda captures this, and both hooks are static and outlive the test object's
        // members, so they are put back here.
        TThreadPing::setFuncaoPing({});
        TThreadPing::setIntervaloMs(10000);
        m_home.reset();
    }

    void offOffOnRunsTheTasksOnceAndOnlyAfterLogin()
    {
        script({false, false, true});
        ConnectivityMonitor monitor;
        SignalWaiter status(&monitor, &ConnectivityMonitor::statusAlterado);
        SignalWaiter tarefas(&monitor, &ConnectivityMonitor::tarefasAposConexao);
        monitor.suspende(true); // the login window is open
        monitor.inicia();
        QCoreApplication::processEvents();
        QCOMPARE(status.count(), 0);
        QVERIFY(m_pings <= 1); // the first result waits behind the gate

        // A user name before the gate is lifted is what lets the On-line result run the tasks;
        // compare onlineWithNobodyLoggedInRunsNoTasks.
        Usuario.NomPessoa = "Maria";
        monitor.suspende(false);
        status.waitUntil(3);
        waitForDeletion(monitor.atual()); // on-line: the thread ended and freed itself
        QCOMPARE(status.at(0).at(0).toString(), QString("Off-line"));
        QCOMPARE(status.at(1).at(0).toString(), QString("Off-line"));
        QCOMPARE(status.at(2).at(0).toString(), QString("On-line"));
        // The second argument of statusAlterado is true on the On-line status.
        QCOMPARE(status.at(2).at(1).toBool(), true);
        QCOMPARE(tarefas.count(), 1);
        QVERIFY(Sistema.Online);
        // Exactly three attempts: no ping follows the first success.
        QCOMPARE(m_pings.load(), 3);
    }

    void onlineWithNobodyLoggedInRunsNoTasks()
    {
        script({true});
        ConnectivityMonitor monitor;
        SignalWaiter status(&monitor, &ConnectivityMonitor::statusAlterado);
        SignalWaiter tarefas(&monitor, &ConnectivityMonitor::tarefasAposConexao);
        // No user name is set here, so the single On-line status arrives and the thread ends, but
        // no tasks are signalled.
        monitor.inicia();
        status.waitUntil(1);
        waitForDeletion(monitor.atual());
        QCOMPARE(status.count(), 1);
        QVERIFY(Sistema.Online);
        QCOMPARE(tarefas.count(), 0);
    }

    void checkInternetWhileOnlineRunsOneCheckAndTheTasksAgain()
    {
        script({true});
        Usuario.NomPessoa = "Maria";
        ConnectivityMonitor monitor;
        SignalWaiter tarefas(&monitor, &ConnectivityMonitor::tarefasAposConexao);
        monitor.inicia();
        tarefas.waitUntil(1);
        waitForDeletion(monitor.atual());

        // The earlier thread is gone, so this starts a new thread flagged as a single check; it
        // makes one more ping (two in all) and emits the tasks again.
        monitor.verificarInternet();
        QVERIFY(monitor.atual() && monitor.atual()->verificacaoUnica());
        tarefas.waitUntil(2);
        QCOMPARE(tarefas.count(), 2);
        QCOMPARE(m_pings.load(), 2);
    }

    void checkInternetWhileOfflineKeepsChecking()
    {
        script({false});
        Sistema.Online = false;
        ConnectivityMonitor monitor;
        SignalWaiter status(&monitor, &ConnectivityMonitor::statusAlterado);
        // While off-line the thread started here is not a single check: it keeps publishing
        // Off-line, and it still exists after three results.
        monitor.verificarInternet();
        QVERIFY(monitor.atual() && !monitor.atual()->verificacaoUnica());
        status.waitUntil(3);
        QVERIFY(monitor.atual());
        for (const auto &s : status)
            QCOMPARE(s.at(0).toString(), QString("Off-line"));

        // A single check that fails ends after one result.
        script({false});
        // Built directly with the monitor as parent; the QPointer turns null once the thread
        // deletes itself, which is what waitForDeletion waits for.
        auto *unica = new TThreadPing(true, &monitor);
        QPointer<TThreadPing> guarda(unica);
        QSignalSpy spyUnica(unica, &TThreadPing::statusAlterado);
        unica->setVerificacaoUnica(true);
        unica->Resume();
        waitForDeletion(guarda);
        QCOMPARE(spyUnica.count(), 1);
    }

    void stoppedThreadPublishesNothing()
    {
        // Shutdown while the thread sleeps between attempts: it ends without a further word.
        script({false});
        // A one-minute interval puts the thread to sleep after its first result, so encerra has to
        // wake it for the test to finish.
        TThreadPing::setIntervaloMs(60000);
        auto monitor = std::make_unique<ConnectivityMonitor>();
        SignalWaiter status(monitor.get(), &ConnectivityMonitor::statusAlterado);
        monitor->inicia();
        status.waitUntil(1);
        QPointer<TThreadPing> thread = monitor->atual();
        monitor->encerra();
        waitForDeletion(thread);
        QCOMPARE(status.count(), 1);

        // A result that arrives after the stop request (the ping was under way) is ignored.
        QSemaphore pingando;
        // Signals that the ping has started, then spins until cancellation and answers true, so
        // the success arrives only after encerra.
        TThreadPing::setFuncaoPing([&](const net::Cancellation &cancelamento) {
            pingando.release();
            while (!cancelamento.isCancelled())
                QThread::yieldCurrentThread();
            return true;
        });
        Sistema.Online = false;
        Usuario.NomPessoa = "Maria";
        auto outro = std::make_unique<ConnectivityMonitor>();
        SignalWaiter statusOutro(outro.get(), &ConnectivityMonitor::statusAlterado);
        SignalWaiter tarefas(outro.get(), &ConnectivityMonitor::tarefasAposConexao);
        outro->inicia();
        // Guarantees that the ping is under way before the stop request.
        pingando.acquire();
        thread = outro->atual();
        outro->encerra();
        waitForDeletion(thread);
        // Delivers any queued signal, so that a late status or task signal would show up in the
        // counts below.
        QCoreApplication::processEvents();
        QCOMPARE(statusOutro.count(), 0);
        QCOMPARE(tarefas.count(), 0);
        QVERIFY(!Sistema.Online);
    }

    void destroyingTheMonitorStopsItsThreads()
    {
        script({false});
        TThreadPing::setIntervaloMs(60000);
        auto monitor = std::make_unique<ConnectivityMonitor>();
        SignalWaiter status(monitor.get(), &ConnectivityMonitor::statusAlterado);
        monitor->inicia();
        status.waitUntil(1);
        // With a one-minute interval, a single ping shows the destructor did not let the thread
        // try again.
        monitor.reset(); // waits for the sleeping thread, which wakes at once
        QCOMPARE(m_pings.load(), 1);
    }
};

// The GUI-less main builds a QCoreApplication, which the event loop and processEvents above need.
QTEST_GUILESS_MAIN(TestThreadPing)
#include "tst_threadping.moc"
