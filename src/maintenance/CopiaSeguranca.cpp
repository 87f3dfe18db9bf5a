#include "maintenance/CopiaSeguranca.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <sqlite3.h>

namespace CopiaSeguranca {

namespace {

const QByteArray CabecalhoSqlite("SQLite format 3\0", 16);

bool ehArquivoSqlite(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) && f.read(16) == CabecalhoSqlite;
}

// An unused name in `pasta` (the file is not left behind: VACUUM INTO and libzip create it).
QString nomeTemporario(const QString &pasta, const QString &modelo)
{
    QTemporaryFile t(QDir(pasta).filePath(modelo));
    if (!t.open())
        throw Error(QStringLiteral("Não foi possível criar um arquivo temporário em %1: %2").arg(pasta, t.errorString()));
    const QString nome = t.fileName();
    t.close();
    t.remove();
    return nome;
}

QString pastaTemporaria(const QString &caminho)
{
    return Sistema.PastaSistema.isEmpty() ? QFileInfo(caminho).absolutePath() : Sistema.PastaSistema;
}

void removeBanco(const QString &caminho)
{
    QFile::remove(caminho);
    QFile::remove(caminho + QStringLiteral("-wal"));
    QFile::remove(caminho + QStringLiteral("-shm"));
}

// Removes the file when it goes out of scope unless released.
class ArquivoProvisorio
{
public:
    explicit ArquivoProvisorio(QString caminho) : m_caminho(std::move(caminho)) {}
    ~ArquivoProvisorio()
    {
        if (!m_caminho.isEmpty())
            removeBanco(m_caminho);
    }
    const QString &caminho() const { return m_caminho; }
    QString libera() { return std::exchange(m_caminho, QString()); }

private:
    QString m_caminho;
};

// VACUUM INTO `destino` over a connection of its own: a compacted copy with every committed change
// and its indexes rebuilt, whether the program's connection is open or not.
void fazCopiaCompactada(const QString &origem, const QString &destino)
{
    auto db = Database::open(origem, Database::OpenMode::ExistingOnly);
    db->exec(QStringLiteral("VACUUM INTO ?"), {destino});
    db->close();
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
}

// SQLite's online backup into `destino` over connections of its own, in one step: the pages of one
// read transaction, so a consistent snapshot with every committed change (WAL included), much faster
// than rebuilding the file.
void fazSnapshot(const QString &origem, const QString &destino)
{
    sqlite3 *fonte = nullptr;
    sqlite3 *alvo = nullptr;
    const auto fecha = qScopeGuard([&] {
        sqlite3_close(fonte);
        sqlite3_close(alvo);
    });
    const auto falha = [](sqlite3 *db, int rc) {
        const QString texto = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        return DbError::fromDriver(rc, texto, {});
    };
    int rc = sqlite3_open_v2(QFile::encodeName(origem).constData(), &fonte, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw falha(fonte, rc);
    sqlite3_busy_timeout(fonte, 5000);
    rc = sqlite3_open_v2(QFile::encodeName(destino).constData(), &alvo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    if (rc != SQLITE_OK)
        throw falha(alvo, rc);
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3_backup *copia = sqlite3_backup_init(alvo, "main", fonte, "main");
    if (!copia)
        throw falha(alvo, sqlite3_errcode(alvo));
    rc = sqlite3_backup_step(copia, -1);
    sqlite3_backup_finish(copia);
    if (rc != SQLITE_DONE)
        throw falha(nullptr, rc);
}

bool renomeia(const QString &de, const QString &para)
{
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

} // namespace

bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip, QString *erro)
{
    const QFileInfo destino(arquivoZip);
    try {
        if (!QFileInfo(arquivo).isFile())
            throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo));
        QString conteudo = arquivo;
        std::unique_ptr<ArquivoProvisorio> snapshot;
        if (ehArquivoSqlite(arquivo)) {
            snapshot = std::make_unique<ArquivoProvisorio>(
                nomeTemporario(pastaTemporaria(arquivo), QStringLiteral("copia-XXXXXX.tmp")));
            fazSnapshot(arquivo, snapshot->caminho());
            conteudo = snapshot->caminho();
        }
        ArquivoProvisorio parcial(nomeTemporario(destino.absolutePath(), u'.' + destino.fileName() + QStringLiteral("-XXXXXX")));
        Zip::compactaArquivoComo(conteudo, QFileInfo(arquivo).fileName(), parcial.caminho());
        QFile::setPermissions(parcial.caminho(), QFile::ReadOwner | QFile::WriteOwner);
        if (!renomeia(parcial.caminho(), destino.absoluteFilePath()))
            throw Error(QString::fromLocal8Bit(std::strerror(errno)));
        parcial.libera();
        return true;
    } catch (const std::exception &e) {
        if (erro) {
            const auto *proprio = dynamic_cast<const Error *>(&e);
            *erro = MsgFalhaGravacao.arg(arquivoZip,
                                         proprio ? proprio->message() : QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
}

QString verificaBanco(const QString &caminho)
{
    if (!ehArquivoSqlite(caminho))
        return MsgNaoEBanco;
    try {
        auto db = Database::open(caminho, Database::OpenMode::ExistingOnly);
        QStringList problemas;
        QSqlQuery q = db->exec(QStringLiteral("PRAGMA integrity_check(20)"));
        while (q.next())
            problemas << q.value(0).toString();
        if (problemas != QStringList{QStringLiteral("ok")})
            return MsgBancoDanificado.arg(problemas.join(u'\n'));
        const int versao = db->scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (versao > Esquema::versaoMaisRecente())
            return MsgVersaoNova.arg(versao).arg(Esquema::versaoMaisRecente());
        if (versao < 1 || !db->tableExists(QStringLiteral("PESSOA")) || !db->tableExists(QStringLiteral("PRODUTO")))
            return MsgNaoEBanco;
        return {};
    } catch (const DbError &e) {
        return e.kind() == DbError::Kind::NotADatabase ? MsgBancoDanificado.arg(e.message()) : e.message();
    }
}

QString extraiCopiaVerificada(const QString &arquivoZip, const QString &nome, const QString &caminhoBanco)
{
    ArquivoProvisorio copia(nomeTemporario(QFileInfo(caminhoBanco).absolutePath(), QStringLiteral("restaurar-XXXXXX.tmp")));
    bool achou = false;
    try {
        achou = Zip::extraiEntrada(arquivoZip, nome, copia.caminho());
    } catch (const Error &e) {
        throw Error(MsgArquivoDanificado.arg(arquivoZip, e.message()));
    }
    if (!achou)
        throw Error(MsgSemEntrada.arg(arquivoZip, nome));
    const QString problema = verificaBanco(copia.caminho());
    if (!problema.isEmpty())
        throw Error(problema);
    return copia.libera();
}

QString caminhoAnterior(const QString &caminhoBanco) { return caminhoBanco + QStringLiteral(".ant"); }

void substituiBanco(const QString &novo, const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    const QString wal = QStringLiteral("-wal");
    removeBanco(anterior);
    QFile::remove(caminhoBanco + QStringLiteral("-shm"));
    if (QFile::exists(caminhoBanco) && !renomeia(caminhoBanco, anterior))
        throw Error(MsgFalhaTroca.arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (QFile::exists(caminhoBanco + wal))
        renomeia(caminhoBanco + wal, anterior + wal);
    if (!renomeia(novo, caminhoBanco)) {
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        desfazSubstituicao(caminhoBanco);
        throw Error(MsgFalhaTroca.arg(motivo));
    }
    QFile::remove(novo + wal);
    QFile::remove(novo + QStringLiteral("-shm"));
}

bool desfazSubstituicao(const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    if (!QFile::exists(anterior))
        return false;
    removeBanco(caminhoBanco);
    if (QFile::exists(anterior + QStringLiteral("-wal")))
        renomeia(anterior + QStringLiteral("-wal"), caminhoBanco + QStringLiteral("-wal"));
    return renomeia(anterior, caminhoBanco);
}

QString copiaCompactada(const QString &caminhoBanco)
{
    const QFileInfo info(caminhoBanco);
    ArquivoProvisorio trabalho(info.absoluteDir().filePath(u'_' + info.fileName()));
    removeBanco(trabalho.caminho());
    try {
        fazCopiaCompactada(caminhoBanco, trabalho.caminho());
    } catch (const DbError &e) {
        throw Error(MsgBancoDanificado.arg(e.message()));
    }
    const QString problema = verificaBanco(trabalho.caminho());
    if (!problema.isEmpty())
        throw Error(problema);
    return trabalho.libera();
}

} // namespace CopiaSeguranca
