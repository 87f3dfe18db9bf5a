#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace Paths
