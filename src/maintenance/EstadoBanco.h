#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

// Whether the database must be checked whole before the login. Reading the whole file (SQLite's
// quick check) grows with the books, so a start makes it before the login only when the previous
// run did not end cleanly or the file changed outside the program; the full check runs after the
// login in the background.
//
// A clean end is recorded beside the database ("quivarel.dat.fim": the file's and its journal's
// identity, size and modification time) once the connection is closed, and only for a file that
// passed a full check during the run; a start takes the record away, so a run that is killed leaves
// none.
namespace EstadoBanco {

// The record's path for the database at `caminhoBanco`.
QString caminhoRegistro(const QString &caminhoBanco);
// Records the clean end (the connection closed). Errors are ignored: the next start then checks.
void registraFimLimpo(const QString &caminhoBanco);
// The database's size the record of the last clean end knew, or -1 without a record. A file that
// is now empty or shorter lost its content outside the program (a clean end leaves it whole).
qint64 tamanhoRegistrado(const QString &caminhoBanco);
// Takes the record away and tells whether it was there and the files are still as it says.
bool consomeFimLimpo(const QString &caminhoBanco);

// The full check of a database (its indexes compared with their tables too) on a connection of its
// own, in a thread of its own. The result
// comes back in the owner's thread through `concluida` (empty: sound); a check that was stopped
// reports nothing.
class VerificacaoFundo : public QObject
{
    Q_OBJECT

public:
    explicit VerificacaoFundo(QObject *parent = nullptr);
    ~VerificacaoFundo() override;

    // Starts the check of `caminhoBanco` (one that is running is stopped first).
    void inicia(const QString &caminhoBanco);
    // Stops a running check and waits for its thread.
    void para();

signals:
    void concluida(const QString &problema);

private:
    std::thread m_thread;
    std::mutex m_mutex;
    void *m_handle = nullptr; // the check's sqlite3 connection while it runs, under m_mutex
    std::atomic<bool> m_parado{false};
    std::atomic<unsigned> m_geracao{0}; // a result of an older run is not delivered
};

} // namespace EstadoBanco
