/*
 * A loopback HTTP server for tests that records every complete request and answers it from a
 * scripted source. Each accepted connection becomes a plain or TLS socket, depending on whether a
 * certificate path has been set. readFrom collects bytes per socket until the header and the
 * Content-Length body have arrived, then parses them into a Request. The reply comes from the
 * handler if one is set, otherwise from the next queued reply, otherwise from the default reply.
 * answer writes one complete response and closes the socket, or aborts it for a dropped reply. The
 * per-socket buffer map is cleared on disconnect.
 */
#include "support/FakeHttpServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

// Quotes are stripped first. The operation is the text after the last '#', or else the last '/'
// segment: "urn:x#getDadosIniciais" gives "getDadosIniciais".
QString FakeHttpServer::Request::soapOperation() const
{
    QString action = QString::fromUtf8(header("SOAPAction")).remove(u'"');
    const qsizetype hash = action.lastIndexOf(u'#');
    return hash >= 0 ? action.mid(hash + 1) : action.section(u'/', -1);
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QTcpServer(parent)
{
    // The default reply has an empty body, with every other field at Reply's defaults. It answers
    // whenever there is no handler and the queue is empty. Port 0 lets the system pick a free
    // port, which serverPort later reports.
    m_default = ok("");
    listen(QHostAddress::LocalHost, 0);
}

bool FakeHttpServer::listenTls(const QString &certificatePath, const QString &keyPath)
{
    // The paths are only stored here. incomingConnection reads the files on each new connection,
    // and baseUrl switches to https once a certificate path is set.
    m_certificatePath = certificatePath;
    m_keyPath = keyPath;
    return isListening();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_certificatePath.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(serverPort());
}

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
    // QUIVAREL_TEST_DATA is a string literal joined at compile time. A missing fixture stops the
    // whole run through qFatal instead of serving an empty body.
    QFile file(QStringLiteral(QUIVAREL_TEST_DATA "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture not found: %s", qPrintable(file.fileName()));
    Reply reply;
    reply.status = status;
    reply.body = file.readAll();
    // Only .json and .html get a content type here; any other file keeps Reply's default.
    if (relativePath.endsWith(QLatin1String(".json")))
        reply.contentType = "application/json";
    else if (relativePath.endsWith(QLatin1String(".html")))
        reply.contentType = "text/html";
    return reply;
}

void FakeHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_certificatePath.isEmpty()) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    } else {
        auto *ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(socketDescriptor);
        // The certificate and key are read again for every connection. If either file cannot be
        // opened, the handshake starts without them. The key is always parsed as RSA.
        QFile cert(m_certificatePath);
        QFile key(m_keyPath);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            ssl->setLocalCertificate(QSslCertificate(cert.readAll()));
            ssl->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        }
        // Any TLS error ends the connection at once rather than going on unverified.
        connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->abort(); });
        ssl->startServerEncryption();
        socket = ssl;
    }
    // readyRead can fire several times for one request, so readFrom must cope with partial data.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        // deleteLater is used because the socket is still emitting this signal.
        socket->deleteLater();
    });
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    // operator[] creates an empty buffer the first time a socket sends data.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // No blank line yet, so the header is incomplete; wait for more bytes.
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // The request line has the form "GET /path HTTP/1.1". Splitting on '\n' leaves a '\r' on each
    // line, and trimmed removes it.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines without a header name. Names are lower-cased, which is why
        // header() lookups do not depend on case.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length reads as 0. For example, with headerEnd 100 and length 20, the
    // buffer needs 124 bytes before the request is taken.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // The whole buffer is cleared, so any bytes past this body are discarded.
    buffer.clear();
    m_requests.append(request);

    Reply reply = m_handler ? m_handler(request) : (m_queue.isEmpty() ? m_default : m_queue.dequeue());
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { answer(socket, reply); });
    else
        answer(socket, reply);
}

void FakeHttpServer::answer(QTcpSocket *socket, const Reply &reply)
{
    if (reply.drop) {
        // A dropped reply closes the connection without sending any response bytes.
        socket->abort();
        return;
    }
    // The reason phrase is always "Scripted". Content-Length is taken from the body, so scripted
    // bodies never have to state it.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}
