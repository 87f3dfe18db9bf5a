#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>
#include <QObject>
#include <QSignalSpy>
#include <QString>

// Waits for what a test expects by running the event loop until it has happened. None of them has
// a deadline of its own: a slow or busy machine never fails a test, and a wait that never ends is
// stopped by Qt Test's watchdog (QTEST_FUNCTION_TIMEOUT) or the test runner's time limit. Every wait
// names what it awaits: when the watchdog ends a test, the waits still open are written to the
// error output first, so a hang says what never came.

// Names a wait for as long as it lives (the waits below make one; a test may make its own around a
// wait of another kind).
class WaitingFor
{
public:
    explicit WaitingFor(const QString &what);
    ~WaitingFor();
    WaitingFor(const WaitingFor &) = delete;
    WaitingFor &operator=(const WaitingFor &) = delete;

    // "Class::signal() of Class "objectName"": how a signal awaited is named.
    static QString signalOf(const QObject *sender, const QMetaMethod &signal);

private:
    QString m_what;
};

// A QSignalSpy that waits for its signal: waitUntil(n) returns once n emissions are recorded (an
// emission of another thread is seen when its queued call arrives). The wait is named after the
// signal and its sender, and `what` when given.
class SignalWaiter : public QSignalSpy
{
public:
    template <typename Object, typename Signal>
    SignalWaiter(const Object *sender, Signal signal)
        : QSignalSpy(sender, signal), m_signal(WaitingFor::signalOf(sender, QMetaMethod::fromSignal(signal)))
    {
        QObject::connect(sender, signal, &m_loop, [this] {
            if (size() >= m_target)
                m_loop.quit();
        });
    }

    void waitUntil(qsizetype count = 1, const QString &what = {})
    {
        m_target = count;
        if (size() >= count)
            return;
        const WaitingFor waiting(QStringLiteral("%1 emission(s) of %2 (%3 seen)%4")
                                     .arg(count)
                                     .arg(m_signal)
                                     .arg(size())
                                     .arg(what.isEmpty() ? QString() : QStringLiteral(": ") + what));
        m_loop.exec();
        // After QCoreApplication::exit() every event loop returns at once until the application's
        // own loop runs again: the events are then waited for without one.
        while (size() < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    QEventLoop m_loop;
    QString m_signal;
    qsizetype m_target = 1;
};

// Until `done()` holds, checked again at every emission of `signal` by `sender`; `what` names it.
template <typename Object, typename Signal, typename Predicate>
void waitUntil(const Object *sender, Signal signal, Predicate done, const QString &what = {})
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (done())
        return;
    const WaitingFor waiting(QStringLiteral("a condition checked at %1%2")
                                 .arg(WaitingFor::signalOf(sender, QMetaMethod::fromSignal(signal)),
                                      what.isEmpty() ? QString() : QStringLiteral(": ") + what));
    loop.exec();
}

// Until `done()` holds, checked each time the event loop has delivered what was pending and is about
// to sleep: for a state that changes only through events (a zero timer, a posted call, a window
// system event) and has no signal of its own. `what` names it.
template <typename Predicate>
void waitFor(Predicate done, const QString &what)
{
    if (done())
        return;
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done())
            loop.quit();
    });
    const WaitingFor waiting(what);
    loop.exec();
}

// Until `object` (null: already gone) is destroyed in this thread, as by its deferred deletion.
void waitForDeletion(QObject *object);

// Until a file or folder named `path` exists (its folder's watcher tells of every change there).
void waitForFile(const QString &path);
