#include "maintenance/Instalacao.h"

#include "access/TermoUso.h"
#include "frame/global.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/Esquema.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Instalacao {

namespace {

// Whether `pasta` holds any file of an installation: the database and what goes beside it (its
// journals, the roll-back copy, the repair's work file, an older installation's name, a file set
// aside), the settings, permission, key and terms files, the folders bkp, nfe and xml, or an
// archive of the automatic backup (a folder brought back with only its backup: a restore, not a
// first start).
bool temArquivosDoPrograma(const QString &pasta)
{
    const QString base = QFileInfo(Sistema.ArquivoBanco).completeBaseName();
    const QStringList proprios{QStringLiteral("bkp"), QStringLiteral("nfe"), QStringLiteral("xml"),
                               TermoUso::ArquivoTermoUso};
    const QStringList nomes =
        QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : nomes) {
        if (proprios.contains(nome, Qt::CaseInsensitive) || nome.startsWith(base, Qt::CaseInsensitive)
            || nome.startsWith(u'_' + base, Qt::CaseInsensitive)
            || nome.startsWith(Sistema.NomeExe + u'.', Qt::CaseInsensitive)
            || CopiaSeguranca::ehNomeCopiaAutomatica(nome))
            return true;
    }
    return false;
}

} // namespace

bool instalaSeNecessario(const QString &pasta)
{
    const QString folder = pasta.isEmpty() ? Paths::pastaSistema() : pasta;
    const QFileInfo info(folder);
    if (info.isDir()) {
        // A folder made ready for the program (empty, or holding none of its files) is a first
        // start too. One that cannot be read or written is left to the start-up's write test.
        if (!info.isReadable() || !info.isWritable() || temArquivosDoPrograma(folder))
            return false;
        Esquema::criaBancoInstalado(Paths::join(QDir::cleanPath(folder), Sistema.ArquivoBanco));
        return true;
    }
    if (info.exists() || info.isSymLink())
        return false;
    const QString path = QDir::cleanPath(folder);
    if (!QDir().mkpath(path))
        throw Error(
            QStringLiteral("Não foi possível criar a pasta do sistema %1.").arg(QDir::toNativeSeparators(path)));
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
