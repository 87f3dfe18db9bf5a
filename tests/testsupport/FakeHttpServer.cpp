/*
 * Runs a single-port loopback HTTP server for tests. Each connection is buffered until a whole
 * request arrives; the request is then recorded and answered by the handler, else by the next
 * queued reply, else by the default reply. Once a certificate path is set, the first byte of each
 * connection decides between TLS and plain HTTP on the same port. A reply can be written at once,
 * dripped byte by byte, dropped, or withheld. apontaServicos points the program's service settings
 * at this server.
 */
#include "testsupport/FakeHttpServer.h"

#include "frame/Configuracao.h"
#include "platform/net/Transfer.h"
#include "testsupport/LoopbackServers.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

QString FakeHttpServer::Request::soapOperation() const
{
    // For example, a SOAPAction of ns#Op gives Op, and one ending in /Op also gives Op; with
    // neither separator, section returns the whole text.
    QString action = QString::fromUtf8(header("SOAPAction")).remove(u'"');
    const qsizetype hash = action.lastIndexOf(u'#');
    return hash >= 0 ? action.mid(hash + 1) : action.section(u'/', -1);
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QTcpServer(parent)
{
    m_default = ok("");
    listen(QHostAddress::LocalHost, 0);
}

void FakeHttpServer::acceptTls(const QString &certificatePath, const QString &keyPath)
{
    m_certificatePath = certificatePath;
    m_keyPath = keyPath;
}

QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

QString FakeHttpServer::secureBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort()); }

FakeHttpServer::Reply FakeHttpServer::ok(const QByteArray &body, const QByteArray &contentType)
{
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::dropped()
{
    Reply reply;
    reply.drop = true;
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::fixture(const QString &relativePath, int status)
{
    // A missing fixture aborts the whole test run through qFatal rather than serving an empty
    // reply.
    QFile file(QStringLiteral(QUIVAREL_TEST_DATA "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture not found: %s", qPrintable(file.fileName()));
    Reply reply;
    reply.status = status;
    reply.body = file.readAll();
    if (relativePath.endsWith(QLatin1String(".json")))
        reply.contentType = "application/json";
    else if (relativePath.endsWith(QLatin1String(".html")))
        reply.contentType = "text/html";
    return reply;
}

void FakeHttpServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_certificatePath.isEmpty()) {
        adopt(socketDescriptor, false);
        return;
    }
    // Look at the first byte without taking it: 0x16 opens a TLS handshake.
    auto *notifier = new QSocketNotifier(socketDescriptor, QSocketNotifier::Read, this);
    // The descriptor is peeked only once it is readable, so the server does not block on a silent
    // client. The notifier is disabled and deleted on its first activation so that it fires only
    // once. When recv yields no byte, the descriptor is closed and never adopted.
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, socketDescriptor] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        char first = 0;
        const ssize_t n = ::recv(int(socketDescriptor), &first, 1, MSG_PEEK);
        if (n == 1)
            adopt(socketDescriptor, first == 0x16);
        else
            ::close(int(socketDescriptor));
    });
}

void FakeHttpServer::adopt(qintptr socketDescriptor, bool tls)
{
    QTcpSocket *socket = nullptr;
    if (!tls) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    } else {
        auto *ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(socketDescriptor);
        QFile cert(m_certificatePath);
        QFile key(m_keyPath);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            ssl->setLocalCertificate(QSslCertificate(cert.readAll()));
            ssl->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        }
        ssl->startServerEncryption();
        socket = ssl;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // The connection's buffer is dropped, and the socket is deleted later because this signal is
    // emitted from inside it.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    // Bytes accumulate per socket across readyRead signals; nothing is parsed until the blank line
    // that ends the headers has arrived.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or non-numeric Content-Length counts as 0. The body is complete once the buffer
    // holds the headers, the 4-byte blank line and length more bytes: headers ending at 100 with a
    // length of 20 need at least 124 bytes.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    request.tls = qobject_cast<QSslSocket *>(socket) != nullptr;
    buffer.clear();
    // Each complete request is recorded and signalled before a reply is chosen, including requests
    // that are never answered.
    m_requests.append(request);
    emit requestArrived();

    Reply reply = m_handler ? m_handler(request) : (m_queue.isEmpty() ? m_default : m_queue.dequeue());
    // A silent reply leaves the connection open with no answer, so the client waits until it gives
    // up.
    if (reply.silent)
        return;
    answer(socket, reply);
}

void FakeHttpServer::answer(QTcpSocket *socket, const Reply &reply)
{
    if (reply.drop) {
        socket->abort();
        return;
    }
    // Content-Length always follows the body's actual size, and every reply asks for the
    // connection to be closed.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // Dripping sends the headers at once and then one body byte per tick; the timer is parented to
    // the socket, and the tick after the last byte disconnects. A 3-byte body at 10 ms takes four
    // ticks.
    if (reply.dripMs > 0) {
        socket->write(out);
        auto *gotas = new QTimer(socket);
        connect(gotas, &QTimer::timeout, socket, [socket, gotas, corpo = reply.body, enviado = qsizetype(0)]() mutable {
            if (enviado >= corpo.size()) {
                gotas->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(corpo.mid(enviado++, 1));
        });
        gotas->start(reply.dripMs);
        return;
    }
    out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

namespace {

// The tests' shared certificate, made once per test process; the program trusts it together with
// whatever authority the test set before.
const TestCertificate &certificadoComum()
{
    static const TestCertificate certificado;
    // The current authority setting decides the outcome. If it is already this certificate,
    // nothing changes. If it is unset, this certificate alone is used. Otherwise a file joining
    // the current authorities with this certificate is written, named after the hash of the
    // current setting.
    const QString atual = net::certificateAuthorities();
    if (atual == certificado.certificate())
        return certificado;
    if (atual.isEmpty()) {
        net::setCertificateAuthorities(certificado.certificate());
        return certificado;
    }
    static QTemporaryDir pasta;
    const QString conjunto = pasta.filePath(QStringLiteral("autoridades-%1.pem").arg(qHash(atual)));
    if (atual != conjunto) {
        QFile saida(conjunto);
        QFile a(atual);
        QFile b(certificado.certificate());
        if (saida.open(QIODevice::WriteOnly) && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) {
            saida.write(a.readAll() + '\n' + b.readAll());
            saida.close();
            net::setCertificateAuthorities(conjunto);
        }
    }
    return certificado;
}

} // namespace

void FakeHttpServer::apontaServicos(int esperaMs)
{
    // With no certificate set, the shared one is used, so the services can be reached over https
    // on this port.
    if (m_certificatePath.isEmpty()) {
        const TestCertificate &certificado = certificadoComum();
        acceptTls(certificado.certificate(), certificado.key());
    }
    IniFile ini = Configuracao::abre();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(serverPort());
    ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostNacional, host);
    ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostInternacional, host);
    ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlRelay, secureBaseUrl());
    ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlSite, secureBaseUrl());
    // A wait of 0 or less leaves the configured waiting time unchanged.
    if (esperaMs > 0)
        ini.writeInteger(Configuracao::SecServicos, Configuracao::KeyTempoEsperaServicos, esperaMs);
}
