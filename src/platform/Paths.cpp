/*
 * Finds the program's folders from environment variables and creates private folders.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Paths {

QString pastaSistema()
{
    QString folder = qEnvironmentVariable("QUIVAREL_HOME");
    if (folder.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        folder = data + QStringLiteral("/quivarel");
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // A trailing "/" is always present, so names can be appended directly.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString loginSettingsFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return join(config, QStringLiteral("QUIVAREL.INI"));
}

QString join(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Clears group and other bits for everything created afterwards; existing files keep their modes.
void restringeArquivosNovos() { ::umask(S_IRWXG | S_IRWXO); }

bool criaPastaPrivada(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // Recurses up to the first folder that exists. At the root the parent equals the path, so the
    // recursion stops there.
    if (parent == path || !criaPastaPrivada(parent))
        return false;
    // A failed mkdir is tolerated when the folder exists anyway, for example when another process
    // created it first. Only folders created here get 0700.
    if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace Paths
