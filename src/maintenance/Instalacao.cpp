#include "maintenance/Instalacao.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Instalacao {

bool instalaSeNecessario(const QString &pasta)
{
    const QString folder = pasta.isEmpty() ? Paths::pastaSistema() : pasta;
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink())
        return false;
    const QString path = QDir::cleanPath(folder);
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("Não foi possível criar a pasta do sistema %1.")
                        .arg(QDir::toNativeSeparators(path)));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    try {
        Esquema::criaBancoInstalado(Paths::join(path, Sistema.ArquivoBanco));
    } catch (...) {
        QDir(path).removeRecursively();
        throw;
    }
    return true;
}

} // namespace Instalacao
