#include "platform/FolderLock.h"

#include "platform/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One descriptor per locked folder in the process: the lock is the process's, and is dropped when
// its descriptor is closed, so the folder is opened once and closed with the last hold.
struct Aberto
{
    int fd = -1;
    int holds = 0;
};

std::mutex g_mutex;
QHash<QString, Aberto> &abertos()
{
    static QHash<QString, Aberto> mapa;
    return mapa;
}

// Why `caminho` could not be opened for its lock, in the user's words.
QString motivo(const QString &caminho, int codigo)
{
    QString texto;
    switch (codigo) {
    case ENOENT: texto = QStringLiteral("o caminho não existe"); break;
    case ENOTDIR: texto = QStringLiteral("uma parte do caminho não é uma pasta"); break;
    case EISDIR: texto = QStringLiteral("há uma pasta com esse nome no lugar do arquivo"); break;
    default: texto = FileErrors::descreve(codigo, QStringLiteral("erro %1 do sistema ao abrir o arquivo").arg(codigo));
    }
    return QStringLiteral("Não foi possível travar %1 para uso exclusivo desta cópia do QUIVAREL: %2.")
        .arg(QDir::toNativeSeparators(caminho), texto);
}

enum class Trava { Feita, EmUso, SemTrava };

// The lock of the open descriptor `fd`: the folder's (flock), else, for a file, a record lock.
Trava trava(int fd, bool pasta)
{
    if (pasta) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Trava::Feita;
        return errno == EWOULDBLOCK ? Trava::EmUso : Trava::SemTrava;
    }
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0)
        return Trava::Feita;
    return errno == EACCES || errno == EAGAIN ? Trava::EmUso : Trava::SemTrava;
}

} // namespace

FolderLock::Result FolderLock::take(const QString &pasta, const QString &arquivoReserva,
                                    std::unique_ptr<FolderLock> &hold, QString *error)
{
    const QString key = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    const std::lock_guard<std::mutex> guarda(g_mutex);
    auto it = abertos().find(key);
    if (it != abertos().end()) {
        ++it->holds;
        hold.reset(new FolderLock(key));
        return Result::Held;
    }
    const auto falha = [error](const QString &caminho) {
        if (error)
            *error = motivo(caminho, errno);
        return Result::Failed;
    };
    int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return falha(key);
    Trava t = trava(fd, true);
    if (t == Trava::SemTrava) {
        // A folder the file system cannot lock (a network share locks only files open for writing).
        ::close(fd);
        const QString reserva = QFileInfo(arquivoReserva).absoluteFilePath();
        fd = ::open(QFile::encodeName(reserva).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return falha(reserva);
        // Without locks of any kind the program goes on as before.
        t = trava(fd, false);
    }
    if (t == Trava::EmUso) {
        ::close(fd);
        return Result::InUse;
    }
    abertos().insert(key, Aberto{fd, 1});
    hold.reset(new FolderLock(key));
    return Result::Held;
}

FolderLock::~FolderLock()
{
    const std::lock_guard<std::mutex> guarda(g_mutex);
    auto it = abertos().find(m_key);
    if (it == abertos().end() || --it->holds > 0)
        return;
    ::close(it->fd);
    abertos().erase(it);
}
