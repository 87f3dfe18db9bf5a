#include "testsupport/LoopbackServers.h"

#include <QFile>

namespace {
const QString Python = QStringLiteral("/usr/bin/python3");
// Scripts sit in the testsupport folder beside the test data folder, whose path is fixed at build
// time.
QString scriptPath(const QString &name) { return QStringLiteral(QUIVAREL_TEST_DATA "/../testsupport/") + name; }
} // namespace

LoopbackServer::~LoopbackServer()
{
    // Closing standard input is the signal the scripts watch for; terminate follows, and kill if
    // the process has not ended within three seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

bool LoopbackServer::start(const QString &script, const QStringList &arguments)
{
    if (!QFile::exists(Python)) {
        m_error = QStringLiteral("/usr/bin/python3 is missing");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(Python, QStringList{scriptPath(script)} + arguments);
    // However long the interpreter takes to start: a server that cannot start ends, and that is
    // the failure reported.
    if (!m_process.waitForStarted(-1)) {
        m_error = m_process.errorString();
        return false;
    }
    // Waits for one whole line; if the process exits first, waitForReadyRead fails and the
    // script's error output becomes the reported error.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(-1)) {
            m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    // A first line of "2121" gives port 2121; text that is not a number converts to 0 and counts
    // as failure.
    m_port = quint16(line.toUInt());
    if (m_port == 0)
        m_error = QStringLiteral("no port in the server's first line: ") + QString::fromLocal8Bit(line);
    return m_port != 0;
}

bool LoopbackFtpServer::start(const QString &rootFolder, const QString &user, const QString &password,
                              const QString &certificatePath, const QString &keyPath)
{
    QStringList arguments{rootFolder, user, password};
    // The arguments are positional, so the key is passed only together with a certificate.
    if (!certificatePath.isEmpty())
        arguments << certificatePath << keyPath;
    if (m_droppedTail > 0)
        arguments << QStringLiteral("--drops-tail") << QString::number(m_droppedTail);
    return LoopbackServer::start(QStringLiteral("ftp_server.py"), arguments);
}

bool LoopbackSmtpServer::start(const QString &mailFolder, const QString &user, const QString &password,
                               const QString &certificatePath, const QString &keyPath)
{
    QStringList arguments{mailFolder, user, password};
    if (!certificatePath.isEmpty())
        arguments << certificatePath << keyPath;
    return LoopbackServer::start(QStringLiteral("smtp_server.py"), arguments);
}

bool makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath)
{
    QProcess openssl;
    // An unencrypted key, one day of validity and an IP subjectAltName, so a client that checks
    // the host name accepts 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certificatePath});
    // If openssl cannot start, waitForFinished returns false, so a missing openssl gives false.
    return openssl.waitForFinished(-1) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0 && QFile::exists(certificatePath);
}

// m_dir is declared before m_ok, so the folder already exists when this initializer writes the
// files into it.
TestCertificate::TestCertificate() : m_ok(m_dir.isValid() && makeSelfSignedCertificate(certificate(), key())) {}
