#include "testsupport/Waits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>

void waitForDeletion(QObject *object)
{
    QPointer<QObject> guard(object);
    // A deletion already asked for in this loop is not delivered by a loop run inside it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!guard)
        return;
    QEventLoop loop;
    QObject::connect(object, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitForFile(const QString &path)
{
    const QFileInfo info(path);
    QFileSystemWatcher watcher({info.absolutePath()});
    QEventLoop loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
        if (QFileInfo::exists(path))
            loop.quit();
    });
    if (!QFileInfo::exists(path))
        loop.exec();
}
