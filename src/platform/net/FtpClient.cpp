/*
 * Runs single FTP commands, each on a fresh libcurl transfer built in run(). prepare() sets the
 * URL, TLS level, passive mode, binary type and login, then a per-command setup lambda adds the
 * command's options, and an optional done lambda reads results. TlsPolicy::run may run the
 * transfer body again, so each setup resets what it feeds. The shared m_control carries
 * cancellation, limits and progress into every transfer.
 */
#include "platform/net/FtpClient.h"

#include "platform/net/Curl.h"
#include "platform/net/NetError.h"
#include "platform/net/TlsPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>
#include <utility>

namespace net {

namespace {
// `useSsl` is the CURLOPT_USE_SSL level TlsPolicy chose for this attempt. Binary type keeps the
// stored bytes equal to the local file's, which upload() relies on when it compares sizes.
void prepare(CurlEasy &curl, const FtpAccount &account, const QByteArray &url, long useSsl)
{
    curl.set(CURLOPT_URL, url.constData());
    curl.set(CURLOPT_PROTOCOLS_STR, "ftp");
    // TLS as the policy says; the certificate is verified like any other.
    curl.set(CURLOPT_USE_SSL, useSsl);
    curl.set(CURLOPT_FTP_USE_EPSV, 1L); // passive (EPSV, then PASV)
    curl.set(CURLOPT_TRANSFERTEXT, 0L);
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl.set(CURLOPT_USERNAME, user.constData());
    curl.set(CURLOPT_PASSWORD, password.constData());
}
} // namespace

// Leading slashes are stripped and exactly one is put back, so "//in/a.txt" and "in/a.txt" both
// give the path /in/a.txt, taken from the home folder. An empty path gives a URL ending in '/'.
QByteArray FtpClient::address(const QString &remotePath) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_account.host);
    url.setPort(m_account.port);
    QString path = remotePath;
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    url.setPath(u'/' + path);
    return url.toEncoded();
}

// perform() throws NetError on failure, so `done` only sees a finished transfer; `setup` must work
// on a fresh handle each time the policy retries.
void FtpClient::run(const QString &remotePath, const std::function<void(CurlEasy &)> &setup,
                    const std::function<void(CurlEasy &)> &done)
{
    const QString server = QStringLiteral("ftp://%1:%2").arg(m_account.host).arg(m_account.port);
    TlsPolicy::run(server, [&](long useSsl) {
        CurlEasy curl(m_control);
        prepare(curl, m_account, address(remotePath), useSsl);
        setup(curl);
        curl.perform(m_account.host);
        if (done)
            done(curl);
    });
}

// A header-only transfer on the file. libcurl reports the size the server gave, or -1 when none
// was given. The scope guard restores the progress even when run() throws.
qint64 FtpClient::remoteSize(const QString &remotePath)
{
    // Measuring moves no bytes of a file: the progress of the transfer just made stays shown.
    const TransferProgress progress = std::exchange(m_control.progress, {});
    const auto restore = qScopeGuard([&] { m_control.progress = progress; });
    curl_off_t size = -1;
    run(remotePath, [](CurlEasy &curl) { curl.set(CURLOPT_NOBODY, 1L); },
        [&](CurlEasy &curl) { curl_easy_getinfo(curl.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size); });
    return qint64(size);
}

void FtpClient::connectToHost()
{
    run(QString(), [](CurlEasy &curl) { curl.set(CURLOPT_NOBODY, 1L); });
}

void FtpClient::makeDirectory(const QString &remotePath)
{
    run(QString(), [&](CurlEasy &curl) {
        curl.set(CURLOPT_NOBODY, 1L);
        // MKD goes out as a quote command around a suppressed transfer; a refusal fails the whole
        // transfer.
        curl.setList(CURLOPT_QUOTE, {QByteArray("MKD ") + remotePath.toUtf8()});
    });
}

void FtpClient::upload(const QString &localPath, const QString &remotePath, bool append)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível ler o arquivo %1.\n\r%2").arg(localPath, file.errorString()));
    run(remotePath, [&](CurlEasy &curl) {
        // Rewound on every attempt, or a TLS retry would start where the last attempt stopped
        // reading.
        file.seek(0);
        curl.set(CURLOPT_UPLOAD, 1L);
        curl.set(CURLOPT_APPEND, append ? 1L : 0L);
        curl.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        curl.setSource([&](char *buffer, size_t size) -> size_t {
            const qint64 read = file.read(buffer, qint64(size));
            if (read < 0) {
                curl.setLocalError(QStringLiteral("Não foi possível ler o arquivo %1.").arg(localPath));
                return CURL_READFUNC_ABORT;
            }
            return size_t(read);
        });
    });
    // An appended file also holds what the server had before, so its size proves nothing.
    if (append)
        return;
    // The server's "226 Transfer complete" only says that the data connection ended, not how: a
    // connection reset by the network (or by the client's own system, when a message from the server
    // meets a socket already closed) throws away what was still on its way, and a server may call
    // that complete. The stored size tells; a server that does not give it is taken at its word.
    const qint64 stored = remoteSize(remotePath);
    // Example: a 1,000,000-byte file stored as 983,040 bytes throws Connect despite a 226 reply;
    // -1 skips the check.
    if (stored >= 0 && stored != file.size())
        throw NetError(NetError::Kind::Connect,
                       QStringLiteral("O envio do arquivo %1 para %2 não se completou: o servidor guardou %3 de %4 bytes.")
                           .arg(QFileInfo(localPath).fileName(), m_account.host)
                           .arg(stored)
                           .arg(file.size()));
}

void FtpClient::download(const QString &remotePath, const QString &localPath)
{
    // If run() throws, the QSaveFile is destroyed uncommitted and the file at `localPath` stays as
    // it was.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(localPath, file.errorString()));
    run(remotePath, [&](CurlEasy &curl) {
        curl.setSink([&](const char *data, size_t size) {
            if (file.write(data, qint64(size)) == qint64(size))
                return true;
            curl.setLocalError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(localPath));
            return false;
        });
    });
    if (!file.commit())
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(localPath, file.errorString()));
}

QStringList FtpClient::list(const QString &remoteFolder)
{
    QString folder = remoteFolder;
    // A trailing '/' makes libcurl list the folder rather than fetch a file: "in" becomes "in/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    QByteArray listing;
    run(folder, [&](CurlEasy &curl) {
        curl.set(CURLOPT_DIRLISTONLY, 1L);
        // Cleared so a retried attempt does not append a second listing.
        listing.clear();
        curl.setSink([&](const char *data, size_t size) {
            listing.append(data, qsizetype(size));
            return true;
        });
    });
    QStringList names;
    // One name per CRLF line; trimming drops the CR, and blank lines are skipped.
    for (const QByteArray &line : listing.split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace net
