#include "maintenance/CopiaSeguranca.h"

#include "frame/global.h"
#include "maintenance/Esquema.h"
#include "platform/Errors.h"
#include "platform/FileErrors.h"
#include "platform/db/Database.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace CopiaSeguranca {

namespace {

const QByteArray CabecalhoSqlite("SQLite format 3\0", 16);

bool ehArquivoSqlite(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) && f.read(16) == CabecalhoSqlite;
}

// An unused name in `pasta` (the file is not left behind: the repair and libzip create it).
QString nomeTemporario(const QString &pasta, const QString &modelo)
{
    QTemporaryFile t(QDir(pasta).filePath(modelo));
    if (!t.open())
        throw Error(
            QStringLiteral("Não foi possível criar um arquivo temporário em %1: %2").arg(pasta, t.errorString()));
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

sqlite3 *handle(Database &db) { return *static_cast<sqlite3 *const *>(db.qt().driver()->handle().data()); }

QString entreAspas(const QString &nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A fresh file at `destino` holding what `origem` holds, rebuilt table by table over a connection of
// its own, whether the program's connection is open or not: each table is read by its own pages
// alone (NOT INDEXED), so a damaged index costs nothing; every index is then built anew from the
// rows, the views and triggers come last (the copy fires none), and each table's rows are counted
// on both sides. Raises DbError when the file's list of tables cannot be read, Error naming every
// table that could not be read whole.
void reconstroi(const QString &origem, const QString &destino)
{
    auto db = Database::open(destino, Database::OpenMode::CreateIfMissing);
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db->exec(QStringLiteral("ATTACH ? AS origem"), {origem});
    struct Objeto
    {
        QString tipo, nome, sql;
    };
    QList<Objeto> objetos;
    // One read transaction over both files: a snapshot of the books, whatever the program writes.
    db->exec(QStringLiteral("BEGIN"));
    QSqlQuery q = db->exec(QStringLiteral("SELECT type, name, sql FROM origem.sqlite_master WHERE sql IS NOT NULL "
                                          "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
    while (q.next())
        objetos.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    q.finish();
    const auto deTipo = [&](const QString &tipo, const std::function<void(const Objeto &)> &faz) {
        for (const Objeto &o : std::as_const(objetos))
            if (o.tipo == tipo)
                faz(o);
    };
    deTipo(QStringLiteral("table"), [&](const Objeto &o) { db->exec(o.sql); });
    QStringList ilegiveis;
    deTipo(QStringLiteral("table"), [&](const Objeto &o) {
        const QString tabela = entreAspas(o.nome);
        const QString conta = QStringLiteral("SELECT count(*) FROM origem.%1 NOT INDEXED").arg(tabela);
        try {
            if (!ilegiveis.isEmpty()) {
                // No copy will be made: the rest is only read, to name every table lost.
                db->scalar(conta);
                return;
            }
            db->exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM origem.%1 NOT INDEXED").arg(tabela));
            const qint64 lidas = db->scalar(conta).toLongLong();
            const qint64 copiadas = db->scalar(QStringLiteral("SELECT count(*) FROM main.%1").arg(tabela)).toLongLong();
            if (lidas != copiadas)
                ilegiveis << QStringLiteral("%1 (%2 de %3 linhas copiadas)").arg(o.nome).arg(copiadas).arg(lidas);
        } catch (const DbError &) {
            ilegiveis << o.nome;
        }
        // Damage met inside the transaction spoils every later read of it: the others are read
        // each on its own.
        if (!ilegiveis.isEmpty() && sqlite3_get_autocommit(handle(*db)) == 0)
            db->exec(QStringLiteral("ROLLBACK"));
    });
    if (!ilegiveis.isEmpty())
        throw Error(MsgBancoEmUsoDanificado.arg(MsgTabelasIlegiveis.arg(ilegiveis.join(QStringLiteral(", ")))));
    if (db->scalar(QStringLiteral("SELECT count(*) FROM origem.sqlite_master WHERE name = 'sqlite_sequence'")).toInt()
        > 0) {
        db->exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));
        db->exec(QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM origem.sqlite_sequence"));
    }
    for (const QString &tipo : {QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")})
        deTipo(tipo, [&](const Objeto &o) { db->exec(o.sql); });
    for (const char *pragma : {"user_version", "application_id"})
        // A pragma takes no bound value: the number read is written back as a number.
        db->exec(QStringLiteral("PRAGMA main.%1 = %2")
                     .arg(QLatin1String(pragma))
                     .arg(db->scalar(QStringLiteral("PRAGMA origem.%1").arg(QLatin1String(pragma))).toLongLong()));
    db->exec(QStringLiteral("COMMIT"));
    db->exec(QStringLiteral("DETACH origem"));
    db->close();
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
    // The snapshot lives only until it is archived: no journal of its writes and no waiting for
    // the disk to confirm them (the archive itself is what must reach the disk).
    sqlite3_exec(alvo, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *copia = sqlite3_backup_init(alvo, "main", fonte, "main");
    if (!copia)
        throw falha(alvo, sqlite3_errcode(alvo));
    rc = sqlite3_backup_step(copia, -1);
    sqlite3_backup_finish(copia);
    if (rc != SQLITE_DONE)
        throw falha(nullptr, rc);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

bool renomeia(const QString &de, const QString &para)
{
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// Writes the committed pages of the journal into the file, over a connection of its own (closing
// the last connection removes the journal). A file that does not open keeps its journal.
void consolidaJournal(const QString &caminho)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// `copia` becomes a second name of the file (a hard link: instant, and after the swap the old file
// lives on under it alone); where links are not possible, a full copy.
void guardaCopia(const QString &caminho, const QString &copia)
{
    if (::link(QFile::encodeName(caminho).constData(), QFile::encodeName(copia).constData()) == 0)
        return;
    if (!QFile::copy(caminho, copia))
        throw Error(MsgFalhaTroca.arg(FileErrors::descreveUltimo()));
    QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
}

// Makes the renames in the file's folder durable.
void sincronizaPasta(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// True when both paths name the same file (links and symbolic links followed).
bool mesmoArquivo(const QString &a, const QString &b)
{
    struct stat sa
    {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The files the program keeps open while it runs: the database and its journals.
bool arquivoEmUso(const QString &alvo, const QString &origem)
{
    QStringList emUso{origem};
    if (!Sistema.PastaSistema.isEmpty() && !Sistema.ArquivoBanco.isEmpty()) {
        const QString banco = QDir(Sistema.PastaSistema).filePath(Sistema.ArquivoBanco);
        emUso << banco << banco + QStringLiteral("-wal") << banco + QStringLiteral("-shm")
              << banco + QStringLiteral("-journal");
    }
    const auto limpo = [](const QString &caminho) { return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath()); };
    for (const QString &arquivo : emUso)
        if (mesmoArquivo(alvo, arquivo) || limpo(arquivo) == limpo(alvo))
            return true;
    return false;
}

const QString SufixoParcial = QStringLiteral(".parcial");

} // namespace

namespace {

// CompactarArquivo, the snapshot checked first when `verifica`.
bool compacta(const QString &arquivo, const QString &arquivoZip, QString *erro, bool verifica, bool *danificado)
{
    if (danificado)
        *danificado = false;
    const QFileInfo destino(arquivoZip);
    try {
        if (!QFileInfo(arquivo).isFile())
            throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo));
        if (arquivoEmUso(arquivoZip, arquivo)) {
            if (erro)
                *erro = MsgDestinoEmUso.arg(arquivoZip);
            return false;
        }
        QString conteudo = arquivo;
        std::unique_ptr<ArquivoProvisorio> snapshot;
        if (ehArquivoSqlite(arquivo)) {
            snapshot = std::make_unique<ArquivoProvisorio>(
                nomeTemporario(pastaTemporaria(arquivo), QStringLiteral("copia-XXXXXX.tmp")));
            fazSnapshot(arquivo, snapshot->caminho());
            conteudo = snapshot->caminho();
        }
        if (verifica) {
            if (const QString problema = verificaBanco(conteudo, QStringLiteral("%1")); !problema.isEmpty()) {
                if (danificado)
                    *danificado = true;
                if (erro)
                    *erro = problema;
                return false;
            }
        }
        ArquivoProvisorio parcial(nomeTemporario(
            destino.absolutePath(), u'.' + destino.fileName() + QStringLiteral("-XXXXXX") + SufixoParcial));
        Zip::compactaArquivoComo(conteudo, QFileInfo(arquivo).fileName(), parcial.caminho());
        QFile::setPermissions(parcial.caminho(), QFile::ReadOwner | QFile::WriteOwner);
        if (!renomeia(parcial.caminho(), destino.absoluteFilePath()))
            throw Error(FileErrors::descreveUltimo());
        parcial.libera();
        return true;
    } catch (const std::exception &e) {
        if (erro) {
            const auto *proprio = dynamic_cast<const Error *>(&e);
            *erro = MsgFalhaGravacao.arg(arquivoZip, proprio ? proprio->message() : QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
}

} // namespace

bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip, QString *erro)
{
    return compacta(arquivo, arquivoZip, erro, false, nullptr);
}

bool CopiaDoBanco(const QString &caminhoBanco, const QString &arquivoZip, QString *erro, bool *danificado)
{
    return compacta(caminhoBanco, arquivoZip, erro, true, danificado);
}

bool ehNomeCopiaAutomatica(const QString &nome)
{
    static const QRegularExpression padrao(QStringLiteral("^BD[0-9A-Z]* \\d{4}-\\d{2}-\\d{2} \\d{6}\\.bkp$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return padrao.match(nome).hasMatch();
}

QString pastaDoDialogo(const QString &pastaBkp, const QString &pastaSistema)
{
    const QString pasta = pastaBkp.isEmpty() ? QDir(pastaSistema).filePath(QStringLiteral("bkp/")) : pastaBkp;
    const QStringList filtro{QStringLiteral("*.bkp")};
    if (!QDir(pasta).entryList(filtro, QDir::Files).isEmpty())
        return pasta;
    const QDir raiz(pastaSistema);
    for (const QString &nome : raiz.entryList(filtro, QDir::Files, QDir::Time))
        if (ehNomeCopiaAutomatica(nome))
            return raiz.filePath(nome);
    return pasta;
}

QString verificaBanco(const QString &caminho) { return verificaBanco(caminho, MsgBancoDanificado); }

QString verificaBanco(const QString &caminho, const QString &msgDanificado)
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
            return msgDanificado.arg(problemas.join(u'\n'));
        const int versao = db->scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (versao > Esquema::versaoMaisRecente())
            return MsgVersaoNova.arg(versao).arg(Esquema::versaoMaisRecente());
        if (versao < 1 || !db->tableExists(QStringLiteral("PESSOA")) || !db->tableExists(QStringLiteral("PRODUTO")))
            return MsgNaoEBanco;
        return {};
    } catch (const DbError &e) {
        return e.kind() == DbError::Kind::NotADatabase ? msgDanificado.arg(e.message()) : e.message();
    }
}

QString extraiCopiaVerificada(const QString &arquivoZip, const QString &nome, const QString &caminhoBanco,
                              qint64 margemLivre)
{
    const QString pasta = QFileInfo(caminhoBanco).absolutePath();
    qint64 declarado = -1;
    try {
        declarado = Zip::tamanhoDeclarado(arquivoZip, nome);
    } catch (const Error &e) {
        throw Error(MsgArquivoDanificado.arg(arquivoZip, e.message()));
    }
    if (declarado < 0)
        throw Error(MsgSemEntrada.arg(arquivoZip, nome));
    // Refused before a byte is written: a copy the disk cannot hold (with room left for the
    // database to go on working) would only fill it.
    const qint64 livre = QStorageInfo(pasta).bytesAvailable();
    if (livre >= 0 && declarado > livre - margemLivre)
        throw Error(MsgSemEspacoRestauracao.arg(megabytes(declarado), megabytes(std::max<qint64>(livre, 0))));

    ArquivoProvisorio copia(nomeTemporario(pasta, QStringLiteral("restaurar-XXXXXX.tmp")));
    try {
        Zip::extraiEntrada(arquivoZip, nome, copia.caminho());
    } catch (const Error &e) {
        throw Error(MsgArquivoDanificado.arg(arquivoZip, e.message()));
    }
    const QString problema = verificaBanco(copia.caminho());
    if (!problema.isEmpty())
        throw Error(problema);
    return copia.libera();
}

void removeSobras(const QString &pastaSistema, const QString &pastaBkp)
{
    const auto limpa = [](const QDir &pasta, const QStringList &filtros, const QRegularExpression &nome) {
        for (const QString &arquivo : pasta.entryList(filtros, QDir::Files | QDir::Hidden | QDir::System))
            if (nome.match(arquivo).hasMatch())
                QFile::remove(pasta.filePath(arquivo));
    };
    if (!pastaSistema.isEmpty()) {
        // The snapshots and extracted copies, and the journals SQLite may have left beside them.
        limpa(QDir(pastaSistema), {QStringLiteral("copia-*.tmp*"), QStringLiteral("restaurar-*.tmp*")},
              QRegularExpression(QStringLiteral("^(copia|restaurar)-[A-Za-z0-9]{6}\\.tmp(-wal|-shm|-journal)?$")));
        limpa(QDir(pastaSistema), {ArquivoRestauracaoRemota}, QRegularExpression(QStringLiteral(".")));
    }
    if (!pastaBkp.isEmpty())
        // ".<archive>-XXXXXX.parcial", and libzip's own work file beside it (".XXXXXX" added); the
        // name without ".parcial" of earlier versions too.
        limpa(QDir(pastaBkp), {QStringLiteral(".*")},
              QRegularExpression(QStringLiteral("^\\..+-[A-Za-z0-9]{6}(\\.parcial)?(\\.[A-Za-z0-9]{6})?$")));
}

QString caminhoAnterior(const QString &caminhoBanco) { return caminhoBanco + QStringLiteral(".ant"); }

void removeAnterior(const QString &caminhoBanco) { removeBanco(caminhoAnterior(caminhoBanco)); }

void substituiBanco(const QString &novo, const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    const QString wal = QStringLiteral("-wal");
    removeBanco(anterior);
    if (QFile::exists(caminhoBanco)) {
        // A journal must never be left beside a file it does not belong to (SQLite would replay it
        // into the new one): committed changes still in it go into the old file first.
        if (QFile::exists(caminhoBanco + wal))
            consolidaJournal(caminhoBanco);
        guardaCopia(caminhoBanco, anterior);
        if (QFile::exists(caminhoBanco + wal) && !renomeia(caminhoBanco + wal, anterior + wal)) {
            const QString motivo = FileErrors::descreveUltimo();
            removeBanco(anterior);
            throw Error(MsgFalhaTroca.arg(motivo));
        }
    }
    QFile::remove(caminhoBanco + QStringLiteral("-shm"));
    // One rename over the old name: whenever the program stops, a database is under the name.
    if (!renomeia(novo, caminhoBanco)) {
        const QString motivo = FileErrors::descreveUltimo();
        if (QFile::exists(anterior + wal))
            renomeia(anterior + wal, caminhoBanco + wal);
        QFile::remove(anterior); // a second name of the file still in place
        throw Error(MsgFalhaTroca.arg(motivo));
    }
    sincronizaPasta(caminhoBanco);
    QFile::remove(novo + wal);
    QFile::remove(novo + QStringLiteral("-shm"));
}

bool desfazSubstituicao(const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    if (!QFile::exists(anterior))
        return false;
    QFile::remove(caminhoBanco + QStringLiteral("-wal"));
    QFile::remove(caminhoBanco + QStringLiteral("-shm"));
    if (!renomeia(anterior, caminhoBanco))
        return false;
    if (QFile::exists(anterior + QStringLiteral("-wal")))
        renomeia(anterior + QStringLiteral("-wal"), caminhoBanco + QStringLiteral("-wal"));
    sincronizaPasta(caminhoBanco);
    return true;
}

QString copiaCompactada(const QString &caminhoBanco)
{
    const QFileInfo info(caminhoBanco);
    ArquivoProvisorio trabalho(info.absoluteDir().filePath(u'_' + info.fileName()));
    removeBanco(trabalho.caminho());
    try {
        reconstroi(caminhoBanco, trabalho.caminho());
    } catch (const DbError &e) {
        throw Error(MsgBancoEmUsoDanificado.arg(e.message()));
    }
    const QString problema = verificaBanco(trabalho.caminho(), MsgBancoEmUsoDanificado);
    if (!problema.isEmpty())
        throw Error(problema);
    return trabalho.libera();
}

} // namespace CopiaSeguranca
