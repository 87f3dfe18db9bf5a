#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QQueue>
#include <QString>
#include <QTcpServer>
#include <functional>

// A scripted HTTP/SOAP server on 127.0.0.1 for tests: records every request and answers from a
// queue of scripted replies (then from a default reply), stays silent, or drops the connection.
// Given a certificate, it also speaks TLS on the same port (a connection that starts with a TLS
// handshake is answered over TLS), so http and https addresses can share one server.
class FakeHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;              // with the query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        bool tls = false;             // arrived over TLS
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        // The SOAP operation named by the SOAPAction header (the part after "#" or the last "/").
        QString soapOperation() const;
    };
    struct Reply {
        int status = 200;
        QByteArray contentType = "text/xml; charset=ISO-8859-1";
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool drop = false;            // close the connection without answering
        bool silent = false;          // never answer, keeping the connection open
        int dripMs = 0;               // send the body one byte every dripMs (a server that dribbles)
    };

    explicit FakeHttpServer(QObject *parent = nullptr);
    // Answers TLS connections too, presenting the given certificate and key (PEM files).
    void acceptTls(const QString &certificatePath, const QString &keyPath);

    // "http://127.0.0.1:<port>/" and "https://127.0.0.1:<port>/".
    QString baseUrl() const;
    // Points every address of the maker's services (both hosts, the relay and the site) at this
    // server in the settings file; a positive `esperaMs` also sets the services' wait. The maker's
    // services speak https only: a server without a certificate of its own is given the tests'
    // shared one, which the program is then told to trust (beside any authority already set).
    void apontaServicos(int esperaMs = 0);
    QString secureBaseUrl() const;
    quint16 serverPort() const { return QTcpServer::serverPort(); }

    void enqueue(const Reply &reply) { m_queue.enqueue(reply); }
    void setDefaultReply(const Reply &reply) { m_default = reply; }
    // Decides every reply itself (the queue and the default are then unused).
    void setHandler(std::function<Reply(const Request &)> handler) { m_handler = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }

signals:
    // A whole request arrived (it is in requests()), before it is answered.
    void requestArrived();

public:

    static Reply ok(const QByteArray &body, const QByteArray &contentType = "text/xml; charset=ISO-8859-1");
    static Reply dropped();
    // A reply whose body is the file tests/data/<relativePath>.
    static Reply fixture(const QString &relativePath, int status = 200);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void adopt(qintptr socketDescriptor, bool tls);
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);

    QQueue<Reply> m_queue;
    Reply m_default;
    std::function<Reply(const Request &)> m_handler;
    QList<Request> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QString m_certificatePath;
    QString m_keyPath;
};
