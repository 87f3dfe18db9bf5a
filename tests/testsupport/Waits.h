#pragma once

#include <QEventLoop>
#include <QObject>
#include <QSignalSpy>
#include <QString>

// Waits for what a test expects by running the event loop until it has happened. None of them has
// a deadline of its own: a slow or busy machine never fails a test, and a wait that never ends is
// stopped by the test runner's time limit.

// A QSignalSpy that waits for its signal: waitUntil(n) returns once n emissions are recorded (an
// emission of another thread is seen when its queued call arrives).
class SignalWaiter : public QSignalSpy
{
public:
    template <typename Object, typename Signal>
    SignalWaiter(const Object *sender, Signal signal) : QSignalSpy(sender, signal)
    {
        QObject::connect(sender, signal, &m_loop, [this] {
            if (size() >= m_target)
                m_loop.quit();
        });
    }

    void waitUntil(qsizetype count = 1)
    {
        m_target = count;
        if (size() < count)
            m_loop.exec();
    }

private:
    QEventLoop m_loop;
    qsizetype m_target = 1;
};

// Until `done()` holds, checked again at every emission of `signal` by `sender`.
template <typename Object, typename Signal, typename Predicate>
void waitUntil(const Object *sender, Signal signal, Predicate done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (!done())
        loop.exec();
}

// Until `object` (null: already gone) is destroyed in this thread, as by its deferred deletion.
void waitForDeletion(QObject *object);

// Until a file or folder named `path` exists (its folder's watcher tells of every change there).
void waitForFile(const QString &path);
