/*
 * Turns errno values into the Portuguese disk messages, or else into the system text or the
 * caller's own text.
 */
#include "platform/FileErrors.h"

#include <cerrno>
#include <cstring>

namespace FileErrors {

QString descreve(int codigoErrno) { return descreve(codigoErrno, QString::fromLocal8Bit(std::strerror(codigoErrno))); }

QString descreve(int codigoErrno, const QString &outroTexto)
{
    switch (codigoErrno) {
    // A full disk, an exceeded quota and a file too big all get the same message.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return MsgDiscoCheio;
    case EIO:
        return MsgErroDisco;
    case EROFS:
        return MsgSomenteLeitura;
    case EACCES:
    case EPERM:
        return MsgSemPermissao;
    default:
        return outroTexto;
    }
}

QString descreveUltimo() { return descreve(errno); }

} // namespace FileErrors
