#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Real FTP and SMTP servers for the tests, from Debian's python3-pyftpdlib and python3-aiosmtpd,
// run by Debian's own interpreter on 127.0.0.1 with a port of their choosing. They stop when the
// object goes (or when the test process dies: they watch their standard input).
class LoopbackServer
{
public:
    ~LoopbackServer();
    quint16 port() const { return m_port; }
    // Why start() failed, for the test's failure.
    const QString &error() const { return m_error; }

protected:
    bool start(const QString &script, const QStringList &arguments);

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

class LoopbackFtpServer : public LoopbackServer
{
public:
    // Serves `rootFolder` to the account user/password; with a certificate and its key, over TLS
    // only (AUTH TLS, and every data connection encrypted).
    bool start(const QString &rootFolder, const QString &user, const QString &password,
               const QString &certificatePath = {}, const QString &keyPath = {});
    // Before start(): keep all but the last `bytes` of every file received, and answer
    // "226 Transfer complete" all the same (a server that loses the end of an upload).
    void dropTail(int bytes) { m_droppedTail = bytes; }

private:
    int m_droppedTail = 0;
};

class LoopbackSmtpServer : public LoopbackServer
{
public:
    // Accepts mail from the account user/password into `mailFolder`; offers STARTTLS with the
    // given certificate and key when they are not empty.
    bool start(const QString &mailFolder, const QString &user, const QString &password,
               const QString &certificatePath = {}, const QString &keyPath = {});
};

// Writes a self-signed certificate for 127.0.0.1 and its key with openssl; false when openssl is
// not there.
bool makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath);

// A self-signed certificate for 127.0.0.1 and its key in a temporary folder of their own, made
// once per object. ok() is false when openssl is not there (the test skips then).
class TestCertificate
{
public:
    TestCertificate();
    bool ok() const { return m_ok; }
    QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
