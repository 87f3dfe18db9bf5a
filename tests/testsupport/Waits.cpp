/*
 * Keeps a stack of the names of the waits still open, guarded by a mutex. A WaitingFor pushes its
 * name when made and removes it when destroyed. The first one made installs a message handler that
 * writes the stack on a fatal message and then passes every message on. waitForDeletion and
 * waitForFile each run a local event loop while a WaitingFor is alive.
 */
#include "testsupport/Waits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <cstdio>

namespace {

QMutex g_mutex;
QStringList g_waits; // the open waits, innermost last
QtMessageHandler g_previous = nullptr;
// The handler is installed once per process and never removed.
bool g_installed = false;

// Qt Test's watchdog ends a test that runs too long with a fatal message: the open waits are
// written first.
void writeOpenWaits(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const QMutexLocker lock(&g_mutex);
        for (const QString &what : std::as_const(g_waits))
            std::fprintf(stderr, "The test was still waiting for: %s\n", qPrintable(what));
        std::fflush(stderr);
    }
    // Chaining keeps the earlier handler's behaviour for every message, the fatal one included.
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

WaitingFor::WaitingFor(const QString &what) : m_what(what)
{
    const QMutexLocker lock(&g_mutex);
    if (!g_installed) {
        g_installed = true;
        g_previous = qInstallMessageHandler(writeOpenWaits);
    }
    g_waits.append(m_what);
}

WaitingFor::~WaitingFor()
{
    const QMutexLocker lock(&g_mutex);
    // Removing the last match means that, when two nested waits share a name, the innermost one
    // goes first.
    g_waits.removeAt(g_waits.lastIndexOf(m_what));
}

QString WaitingFor::signalOf(const QObject *sender, const QMetaMethod &signal)
{
    const QString classe = QString::fromLatin1(sender->metaObject()->className());
    return QStringLiteral("%1::%2 of %1 \"%3\"")
        .arg(classe, QString::fromLatin1(signal.methodSignature()), sender->objectName());
}

void waitForDeletion(QObject *object)
{
    // The QPointer becomes null if sendPostedEvents deletes the object, and the early return
    // relies on that.
    QPointer<QObject> guard(object);
    // A deletion already asked for in this loop is not delivered by a loop run inside it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!guard)
        return;
    QEventLoop loop;
    // The object is known to be alive here, so the connection is made before it can be destroyed.
    QObject::connect(object, &QObject::destroyed, &loop, &QEventLoop::quit);
    const WaitingFor waiting(QStringLiteral("the deletion of %1 \"%2\"")
                                 .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName()));
    loop.exec();
}

void waitForFile(const QString &path)
{
    const QFileInfo info(path);
    QFileSystemWatcher watcher({info.absolutePath()});
    QEventLoop loop;
    // directoryChanged fires on any change in the folder, so the lambda checks for the path
    // itself.
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (QFileInfo::exists(path))
            loop.quit();
    });
    // The watcher is set up before this check. A file created between the check and exec() still
    // raises directoryChanged, which the loop handles once it runs.
    if (QFileInfo::exists(path))
        return;
    const WaitingFor waiting(QStringLiteral("the file %1").arg(path));
    loop.exec();
}
