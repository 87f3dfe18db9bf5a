#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The remote copies on the maker's FTP server: the account (settings of [SERVICOS], passwords kept
// sealed with SecretBox), the names and folders of an upload and the size text the upload window
// shows.
namespace BackupRemoto {

// [SERVICOS] keys. FTP_HOST is "host" or "host:port"; FTP_SENHA and FTP_SENHA2 (the one alternative
// password tried when the first is refused) may be written in the clear by whoever installs the
// program: the first use seals them under *_SELADA and removes the plain keys.
inline const QString KeyFtpHost = QStringLiteral("FTP_HOST");
inline const QString KeyFtpUsuario = QStringLiteral("FTP_USUARIO");
inline const QString KeyFtpSenha = QStringLiteral("FTP_SENHA");
inline const QString KeyFtpSenha2 = QStringLiteral("FTP_SENHA2");
inline const QString UsuarioPadrao = QStringLiteral("quivarel");

struct ContaFtp
{
    QString host;
    int porta = 21;
    QString usuario;
    QStringList senhas; // the password, then the alternative one when configured
};

// The account from the settings (host default: the host of Sistema.UrlSite). Seals plain passwords.
ContaFtp contaFtp();

// "bkp" + "ddMMyyyyHHmmss" + ".zip".
QString nomeArquivoRemoto(const QDateTime &quando);
// The establishment's folder: the web host's name + "/backup/" + the CNPJ as stored.
QString pastaBase();
QString pastaEstabelecimento(const QString &cnpj);

// The size of an archive as the upload window shows it: in Kb, or in Mb from 1024 Kb on, formatted
// ",###.##" ("1,234.5Mb").
QString textoTamanho(qint64 bytes);

} // namespace BackupRemoto
