#include "platform/FolderLock.h"

#include "platform/FileErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// One descriptor per locked file in the process: a POSIX record lock belongs to the process and is
// dropped when any descriptor of the file is closed, so the file is opened once and closed with the
// last hold.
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

} // namespace

FolderLock::Result FolderLock::take(const QString &file, std::unique_ptr<FolderLock> &hold, QString *error)
{
    const QString key = QFileInfo(file).absoluteFilePath();
    const std::lock_guard<std::mutex> trava(g_mutex);
    auto it = abertos().find(key);
    if (it != abertos().end()) {
        ++it->holds;
        hold.reset(new FolderLock(key));
        return Result::Held;
    }
    const int fd = ::open(QFile::encodeName(key).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = FileErrors::descreveUltimo();
        return Result::Failed;
    }
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int codigo = errno;
        if (codigo == EACCES || codigo == EAGAIN) {
            ::close(fd);
            return Result::InUse;
        }
        // ENOLCK and the like: the file system keeps no locks; the program goes on as before.
    }
    abertos().insert(key, Aberto{fd, 1});
    hold.reset(new FolderLock(key));
    return Result::Held;
}

FolderLock::~FolderLock()
{
    const std::lock_guard<std::mutex> trava(g_mutex);
    auto it = abertos().find(m_key);
    if (it == abertos().end() || --it->holds > 0)
        return;
    ::close(it->fd);
    abertos().erase(it);
}
