#pragma once

#include <QString>

// The system's file errors in the user's words: what went wrong with the disk and what to do about
// it, instead of the C library's English text ("No space left on device").
namespace FileErrors {

inline const QString MsgDiscoCheio = QStringLiteral(
    "Não há espaço livre suficiente no disco. Libere espaço (apague arquivos desnecessários ou cópias de "
    "segurança antigas da pasta bkp) e tente novamente.");
inline const QString MsgErroDisco = QStringLiteral(
    "Erro de leitura ou gravação no disco. Verifique o disco (ou o pen drive) e tente novamente; se o problema "
    "persistir, entre em contato com o suporte.");
inline const QString MsgSomenteLeitura = QStringLiteral(
    "O disco ou a pasta está protegido contra gravação. Escolha outro local ou libere a gravação.");
inline const QString MsgSemPermissao = QStringLiteral(
    "O usuário não tem permissão para gravar neste local. Escolha outra pasta ou peça acesso ao administrador "
    "do computador.");

// The message for an errno value (ENOSPC, EIO, EROFS, EACCES...); others get the system's own text.
QString descreve(int codigoErrno);
// The same, with `outroTexto` for the errors that have no message of their own.
QString descreve(int codigoErrno, const QString &outroTexto);
// The same for the current errno (read it right after the failing call).
QString descreveUltimo();

} // namespace FileErrors
