#pragma once

#include "platform/net/Transfer.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace net {

class CurlEasy;

struct FtpAccount
{
    QString host;
    int port = 21;
    QString user;
    QString password;
};

// An FTP client over libcurl: passive mode, binary transfers, login on every command. TLS (AUTH TLS)
// follows net::TlsPolicy, with the certificate verified. Remote paths are relative
// to the account's home folder. Calls from the main thread keep the windows responsive and can be
// cancelled through control().cancellation; control().progress reports the bytes of a transfer.
class FtpClient
{
public:
    explicit FtpClient(FtpAccount account) : m_account(std::move(account)) {}

    TransferControl &control() { return m_control; }
    const FtpAccount &account() const { return m_account; }
    void setPassword(const QString &password) { m_account.password = password; }

    // Logs in and out, to find out whether the server takes the account.
    void connectToHost();
    // MKD; throws when the server refuses (an existing folder included).
    void makeDirectory(const QString &remotePath);
    // STOR, or APPE when `append` is set. A stored file is then measured (SIZE): one of another
    // size than the local file is an error, whatever the server answered to the transfer.
    void upload(const QString &localPath, const QString &remotePath, bool append = false);
    // RETR into a temporary file beside `localPath`, renamed only when complete.
    void download(const QString &remotePath, const QString &localPath);
    // Names in a remote folder (NLST).
    QStringList list(const QString &remoteFolder = QString());

private:
    QByteArray address(const QString &remotePath) const;
    // One command on `remotePath`, under the TLS policy (a server that offers no TLS may be asked
    // again in clear text): `setup` adds the command's options to a fresh transfer.
    // `done` reads what it needs from the finished transfer.
    void run(const QString &remotePath, const std::function<void(CurlEasy &)> &setup,
             const std::function<void(CurlEasy &)> &done = {});
    // The size the server gives for a file (SIZE); -1 when it gives none.
    qint64 remoteSize(const QString &remotePath);

    FtpAccount m_account;
    TransferControl m_control;
};

} // namespace net
