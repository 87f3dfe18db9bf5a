/*
 * Keeps the clean-end record beside the database and runs the full integrity check off the owner's
 * thread. The record holds a signature of the database and its -wal journal, and a start deletes
 * it and compares it with a fresh one. VerificacaoFundo publishes its connection's sqlite3 handle
 * under a mutex so that para can interrupt it. A generation counter drops the results of runs that
 * were stopped or replaced.
 */
#include "maintenance/EstadoBanco.h"

#include "platform/db/Database.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDriver>
#include <sqlite3.h>
#include <sys/stat.h>

namespace EstadoBanco {

namespace {

// Identity, size and modification time of a file, or "-" when it is missing.
QByteArray assinaturaArquivo(const QString &caminho)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return QByteArrayLiteral("-");
    // Nanoseconds are kept so that a rewrite within the same second still changes the signature,
    // on a file system that records them.
    return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' '
           + QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

QByteArray assinatura(const QString &caminhoBanco)
{
    // A missing journal gives "-", so a journal that appeared or vanished since the record also
    // changes the signature.
    return assinaturaArquivo(caminhoBanco) + '\n' + assinaturaArquivo(caminhoBanco + QStringLiteral("-wal")) + '\n';
}

} // namespace

QString caminhoRegistro(const QString &caminhoBanco) { return caminhoBanco + QStringLiteral(".fim"); }

void registraFimLimpo(const QString &caminhoBanco)
{
    if (!QFile::exists(caminhoBanco))
        return;
    QSaveFile registro(caminhoRegistro(caminhoBanco));
    // QSaveFile replaces the record only on commit, so a failed open or write leaves no new record
    // and the next start checks.
    if (registro.open(QIODevice::WriteOnly) && registro.write(assinatura(caminhoBanco)) >= 0)
        registro.commit();
}

qint64 tamanhoRegistrado(const QString &caminhoBanco)
{
    QFile registro(caminhoRegistro(caminhoBanco));
    if (!registro.open(QIODevice::ReadOnly))
        return -1;
    // The first line: "device inode size modification-time" of the database.
    const QList<QByteArray> campos = registro.readLine().trimmed().split(' ');
    bool ok = false;
    // For a first line "2049 1311 8192 17.5", field 2 gives 8192. A database that was missing
    // wrote "-", which is one field, so the result is -1.
    const qint64 tamanho = campos.size() == 4 ? campos.at(2).toLongLong(&ok) : -1;
    return ok ? tamanho : -1;
}

bool consomeFimLimpo(const QString &caminhoBanco)
{
    QFile registro(caminhoRegistro(caminhoBanco));
    if (!registro.open(QIODevice::ReadOnly))
        return false;
    const QByteArray gravado = registro.readAll();
    registro.close();
    const bool removido = registro.remove();
    // The record is removed before the comparison so that it vouches for one start only. If it
    // cannot be removed the result is false, because it would outlive a run that is later killed.
    return removido && QFile::exists(caminhoBanco) && gravado == assinatura(caminhoBanco);
}

VerificacaoFundo::VerificacaoFundo(QObject *parent) : QObject(parent) {}

VerificacaoFundo::~VerificacaoFundo() { para(); }

void VerificacaoFundo::inicia(const QString &caminhoBanco)
{
    para();
    m_parado = false;
    // Captured after para's increment, so only this run's result matches m_geracao when it
    // arrives.
    const unsigned geracao = m_geracao;
    m_thread = std::thread([this, caminhoBanco, geracao] {
        QString problema;
        bool relata = true;
        try {
            auto db = Database::open(caminhoBanco, Database::OpenMode::ExistingOnly);
            {
                const std::lock_guard<std::mutex> trava(m_mutex);
                m_handle = *static_cast<sqlite3 *const *>(db->qt().driver()->handle().data());
            }
            // A stop that came before the handle was published had nothing to interrupt, so this
            // skips the check instead.
            if (!m_parado)
                problema = db->integrityCheck();
            const std::lock_guard<std::mutex> trava(m_mutex);
            // Cleared under the lock while db is still alive (db is destroyed after trava), so
            // para never interrupts a connection that is closing.
            m_handle = nullptr;
        } catch (const DbError &e) {
            // Only a damaged file is reported; a lock or a missing file is not this check's finding.
            relata = e.kind() == DbError::Kind::NotADatabase;
            problema = e.message();
        } catch (const std::exception &) {
            relata = false;
        }
        // Delivered in the owner's thread, unless the check was stopped (or another started) by then.
        if (relata && !m_parado)
            QMetaObject::invokeMethod(
                this,
                [this, problema, geracao] {
                    if (geracao == m_geracao)
                        emit concluida(problema);
                },
                Qt::QueuedConnection);
    });
}

void VerificacaoFundo::para()
{
    // The increment comes first so that a result already queued is dropped. sqlite3_interrupt then
    // makes a running check end early, so the join does not wait for the whole file to be read.
    ++m_geracao;
    m_parado = true;
    {
        const std::lock_guard<std::mutex> trava(m_mutex);
        if (m_handle)
            sqlite3_interrupt(static_cast<sqlite3 *>(m_handle));
    }
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace EstadoBanco
