/*
 * Drives the HTTP client, its typed NetError failures, and the SOAP envelope builder and reply
 * parser against a FakeHttpServer in the same process. Each case queues replies, which are served
 * in order ahead of any default reply. Each case then reads back the requests the server recorded,
 * or classifies the error thrown by its NetError kind. The process-wide settings changed here, the
 * reply limits and the trusted certificate authorities, are put back before the case ends, so
 * later cases see the earlier values. The TLS cases create a certificate at run time and skip
 * themselves when it cannot be made.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/net/Soap.h"
#include "platform/text/EntradaXml.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/Waits.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using net::HttpClient;

namespace {
// Returns the kind of the NetError the call throws, or Other when it throws nothing. A case that
// expects a specific kind therefore fails when the call succeeds. Exceptions of other types pass
// straight through.
NetError::Kind failureKind(const std::function<void()> &call)
{
    try {
        call();
    } catch (const NetError &e) {
        return e.kind();
    }
    return NetError::Kind::Other;
}

// The message of the NetError the call raises; empty when it raises none.
QString failureMessage(const std::function<void()> &call)
{
    try {
        call();
    } catch (const NetError &e) {
        return e.message();
    }
    return {};
}
} // namespace

class TestNet : public QObject
{
    Q_OBJECT

private slots:
    // One client must keep its cookie jar across calls: the Set-Cookie from the 302 comes back on
    // a later GET to a different path. The form body is percent-encoded from UTF-8, so "á" becomes
    // %C3%A1, a space becomes %20 and "&" becomes %26.
    void postsFormsFollowsRedirectsAndKeepsCookies()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", "/destino"}, {"Set-Cookie", "sessao=abc; Path=/"}};
        server.enqueue(redirect);
        server.enqueue(FakeHttpServer::ok("primeira", "text/plain"));
        server.enqueue(FakeHttpServer::ok("segunda", "text/plain"));

        HttpClient http;
        const auto first =
            http.postForm(server.baseUrl() + "form.php", {{"nu_reg", "1.0001.0001.001-1"}, {"nome", "Olá & cia"}});
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray("primeira"));
        QVERIFY(first.url.endsWith("/destino"));
        // requests() lists the requests in the order they arrived: index 0 is the original POST,
        // index 1 the redirected request and index 2 the later GET.
        QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
        QCOMPARE(server.requests().at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(server.requests().at(0).body, QByteArray("nu_reg=1.0001.0001.001-1&nome=Ol%C3%A1%20%26%20cia"));
        QCOMPARE(server.requests().at(1).path, QByteArray("/destino"));

        QCOMPARE(http.get(server.baseUrl() + "outra").body, QByteArray("segunda"));
        QCOMPARE(server.requests().at(2).header("Cookie"), QByteArray("sessao=abc"));
    }

    // Rows: a server that never answers gives Timeout, a dropped connection gives Connect, and a
    // 404 gives Http.
    void failuresAreTyped_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::newRow("silent server") << true << false << 200 << int(NetError::Kind::Timeout);
        QTest::newRow("dropped connection") << false << true << 200 << int(NetError::Kind::Connect);
        QTest::newRow("error status") << false << false << 404 << int(NetError::Kind::Http);
    }
    void failuresAreTyped()
    {
        QFETCH(bool, silent);
        QFETCH(bool, drop);
        QFETCH(int, status);
        QFETCH(int, expected);
        FakeHttpServer server;
        FakeHttpServer::Reply reply = FakeHttpServer::ok("x");
        reply.silent = silent;
        reply.drop = drop;
        reply.status = status;
        server.setDefaultReply(reply);
        HttpClient http;
        // A 300 ms idle time-out keeps the silent-server row short.
        http.control().idleTimeoutMs = 300;
        // The 404 becomes an error only through ensureSuccess, so get by itself returns the
        // status.
        QCOMPARE(int(failureKind([&] { http.get(server.baseUrl()).ensureSuccess(); })), expected);
    }

    void nothingReachesAnUnlistenedPort()
    {
        // The port comes from a server destroyed at the end of the inner block, so nothing is
        // listening on it when the client connects.
        quint16 port = 0;
        {
            FakeHttpServer closed;
            port = closed.serverPort();
        }
        HttpClient http;
        QCOMPARE(int(failureKind([&] { http.get(QStringLiteral("http://127.0.0.1:%1/").arg(port)); })),
                 int(NetError::Kind::Connect));
    }

    void blockingCallKeepsEventsFlowingAndCanBeCancelled()
    {
        FakeHttpServer server;
        FakeHttpServer::Reply silent = FakeHttpServer::ok("nunca");
        silent.silent = true;
        server.setDefaultReply(silent);
        HttpClient http;
        // With both the idle time-out and the deadline at zero, only the cancellation can end the
        // call.
        http.control().idleTimeoutMs = 0;
        http.control().deadlineMs = 0;
        // The server's side runs while the call waits (events keep flowing); the cancel made when
        // the request arrives stops the call, which nothing else would end.
        connect(&server, &FakeHttpServer::requestArrived, [&] { http.control().cancellation.cancel(); });
        QCOMPARE(int(failureKind([&] { http.get(server.baseUrl()); })), int(NetError::Kind::Cancelled));
        // Exactly one request reached the server before the call was cancelled.
        QCOMPARE(server.requestCount(), 1);
    }

    // Every answer is bounded: a server that drips stays within the deadline, a compressed answer
    // that decodes to far more than the cap and a plain one beyond it are stopped at the cap (with
    // no time limit at all, so that only the cap can end them however slow the machine).
    void repliesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("drip within the idle time-out") << QByteArray(200, 'x') << QByteArray() << 100
                                                       << int(NetError::Kind::Timeout) << "Tempo de espera esgotado";
        // A zlib stream (what qCompress writes after its 4-byte length) is HTTP's "deflate".
        const QByteArray bomba = qCompress(QByteArray(64 << 20, '\0'), 9).mid(4);
        // 64 MiB of zeros compress to a small stream, but decoding it would pass the 1 MiB cap set
        // in the test body.
        QTest::newRow("compression bomb")
            << bomba << QByteArray("deflate") << 0 << int(NetError::Kind::TooLarge) << "tamanho máximo";
        // A plain 3 MiB body is three times the 1 MiB cap.
        QTest::newRow("body beyond the cap")
            << QByteArray(3 << 20, 'y') << QByteArray() << 0 << int(NetError::Kind::TooLarge) << "tamanho máximo";
    }
    void repliesAreBounded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, encoding);
        QFETCH(int, dripMs);
        QFETCH(int, expected);
        QFETCH(QString, message);
        // Only the drip row gets time limits: 1000 ms idle and 1500 ms deadline. The drip stays
        // under the idle time-out, so the deadline is what must end the call.
        const bool porTempo = expected == int(NetError::Kind::Timeout);
        FakeHttpServer server;
        FakeHttpServer::Reply reply = FakeHttpServer::ok(body, "text/xml");
        reply.dripMs = dripMs;
        if (!encoding.isEmpty())
            reply.headers = {{"Content-Encoding", encoding}};
        server.setDefaultReply(reply);
        HttpClient http;
        // The other rows get zero for both limits, so only maxReceivedBytes can stop them.
        http.control().idleTimeoutMs = porTempo ? 1000 : 0;
        http.control().deadlineMs = porTempo ? 1500 : 0;
        http.control().maxReceivedBytes = 1 << 20;
        try {
            const WaitingFor esperando(porTempo ? QStringLiteral("the call ended by its deadline")
                                                : QStringLiteral("the answer stopped at the cap"));
            const auto resposta = http.get(server.baseUrl());
            // Any answer counts as a failure of the case, and the message reports how many bytes
            // came back.
            QFAIL(qPrintable(QStringLiteral("answered %1 bytes").arg(resposta.body.size())));
        } catch (const NetError &e) {
            QCOMPARE(int(e.kind()), expected);
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void boundsComeFromTheLimitsAndDownloadsHaveTheirOwn()
    {
        // The process-wide limits are saved here and restored at the end, so other cases keep the
        // limits they expect.
        const net::ReplyLimits antes = net::replyLimits();
        net::ReplyLimits limites;
        limites.callDeadlineMs = 1234;
        limites.callMaxBytes = 5678;
        limites.downloadDeadlineMs = 98765;
        net::setReplyLimits(limites);
        // A client built after setReplyLimits takes the call limits: deadline 1234 and byte cap
        // 5678.
        HttpClient http;
        QCOMPARE(http.control().deadlineMs, 1234);
        QCOMPARE(http.control().maxReceivedBytes, qint64(5678));
        // boundAsDownload switches the client to the download deadline, 98765, and to the byte cap
        // it is given.
        http.boundAsDownload(limites.backupMaxBytes);
        QCOMPARE(http.control().deadlineMs, 98765);
        QCOMPARE(http.control().maxReceivedBytes, limites.backupMaxBytes);
        net::setReplyLimits(antes);
    }

    void plainHttpIsRefusedWhereHttpsIsRequired()
    {
        FakeHttpServer server;
        HttpClient http;
        http.requireHttps();
        // requireHttps refuses the http address before anything is sent, which the request count
        // of zero confirms.
        QCOMPARE(int(failureKind([&] { http.get(server.baseUrl()); })), int(NetError::Kind::Tls));
        QCOMPARE(server.requestCount(), 0);
    }

    // The first request gets the 404 and must leave the old file, "anterior", untouched. The
    // second gets 300000 bytes that replace it, and the last progress callback reports done and
    // total both equal to 300000.
    void downloadReportsProgressAndReplacesTheFileOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("restaurar_bkp.zip");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("anterior");
        old.close();

        FakeHttpServer server;
        FakeHttpServer::Reply missing = FakeHttpServer::ok("nada");
        missing.status = 404;
        server.enqueue(missing);
        QByteArray payload(300000, 'z');
        server.enqueue(FakeHttpServer::ok(payload, "application/zip"));

        HttpClient http;
        QCOMPARE(int(failureKind([&] { http.download(server.baseUrl() + "a.zip", target); })),
                 int(NetError::Kind::Http));
        QFile same(target);
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), QByteArray("anterior"));
        same.close();

        qint64 lastDone = 0;
        qint64 lastTotal = 0;
        http.control().progress = [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
        };
        http.download(server.baseUrl() + "a.zip", target);
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), payload);
        QCOMPARE(lastDone, qint64(payload.size()));
        QCOMPARE(lastTotal, qint64(payload.size()));
        // Only the target file is left in the folder, so no partial or temporary file remains
        // after the download.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"restaurar_bkp.zip"});
    }

    // A plain http server on the https address (it answers the hand-shake in clear) is named as a
    // server that offers no secure connection, not as a refused certificate; both stay refusals.
    void handshakeFailureIsToldFromACertificateRefusal()
    {
        // A raw TCP server answers any bytes with a clear-text HTTP 400 and closes, standing in
        // for a plain server reached at an https address.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        connect(&plain, &QTcpServer::newConnection, &plain, [&] {
            while (QTcpSocket *socket = plain.nextPendingConnection()) {
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
        HttpClient http;
        const QString address = QStringLiteral("https://127.0.0.1:%1/").arg(plain.serverPort());
        QCOMPARE(int(failureKind([&] { http.get(address); })), int(NetError::Kind::Tls));
        // A second call opens a new connection, this time to read the message text.
        const QString noTls = failureMessage([&] { http.get(address); });
        QVERIFY2(noTls.startsWith("O servidor 127.0.0.1 não ofereceu conexão segura (TLS), exigida para ele."),
                 qPrintable(noTls));
        // The no-TLS message must not mention a certificate, which keeps it apart from the
        // certificate refusal checked below.
        QVERIFY(!noTls.contains("certificado"));

        TestCertificate certificado;
        if (!certificado.ok())
            QSKIP("openssl is not available");
        FakeHttpServer server;
        server.acceptTls(certificado.certificate(), certificado.key());
        const QString refused = failureMessage([&] { http.get(server.secureBaseUrl()); });
        // The certificate generated for the test is refused with the certificate wording.
        QVERIFY2(refused.contains("o certificado do servidor não é válido ou não é confiável"), qPrintable(refused));
    }

    void selfSignedCertificateIsRefused()
    {
        TestCertificate certificado;
        if (!certificado.ok())
            QSKIP("openssl is not available");
        FakeHttpServer server;
        server.acceptTls(certificado.certificate(), certificado.key());
        HttpClient http;
        // The refusal happens during the handshake, so the server records no request.
        QCOMPARE(int(failureKind([&] { http.get(server.secureBaseUrl()); })), int(NetError::Kind::Tls));
        QCOMPARE(server.requestCount(), 0);

        // Trusted as an authority, the same certificate passes; plain http shares the port.
        server.setDefaultReply(FakeHttpServer::ok("seguro", "text/plain"));
        // The authority is trusted only around this call; passing an empty string clears it again
        // so later calls refuse the certificate.
        net::setCertificateAuthorities(certificado.certificate());
        const auto secure = http.get(server.secureBaseUrl());
        net::setCertificateAuthorities(QString());
        QCOMPARE(secure.body, QByteArray("seguro"));
        // The same port also answers plain http.
        QCOMPARE(http.get(server.baseUrl()).body, QByteArray("seguro"));

        // A secure request never follows a redirect to plain http.
        FakeHttpServer::Reply toPlain;
        // The queued redirect answers ahead of the default reply. The single extra request shows
        // the plain http target was never fetched, and the refusal has kind Protocol.
        toPlain.status = 302;
        toPlain.headers = {{"Location", server.baseUrl().toUtf8() + "aberto"}};
        server.enqueue(toPlain);
        net::setCertificateAuthorities(certificado.certificate());
        const int requestsBefore = server.requestCount();
        const NetError::Kind refused = failureKind([&] { http.get(server.secureBaseUrl() + "senha"); });
        net::setCertificateAuthorities(QString());
        QCOMPARE(int(refused), int(NetError::Kind::Protocol));
        QCOMPARE(server.requestCount(), requestsBefore + 1);
    }

    void rpcEnvelopeIsLatin1AndKeepsEveryCharacter()
    {
        // The RPC-encoded envelope is declared ISO-8859-1. "ção" is written as Latin-1 bytes, the
        // carriage return as &#13; and "€", which has no Latin-1 form, as &#8364;. The \x01
        // control character is absent from the output, which shows "&amp; fim".
        const QByteArray xml = soap::envelope(
            soap::Style::RpcEncoded, "urn:quivarelWS", "setMensagemSuporte",
            {soap::Value::structure("entrada", "tns:ctSetMensagemSuporte",
                                    {soap::Value::integer("cod_mensagem", 7),
                                     soap::Value::string("des_mensagem", "Operação: <envio>\rúltimo € & \x01"
                                                                         "fim")})});
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        QVERIFY(xml.contains("<tns:setMensagemSuporte><entrada xsi:type=\"tns:ctSetMensagemSuporte\">"
                             "<cod_mensagem xsi:type=\"xsd:int\">7</cod_mensagem>"));
        QVERIFY(xml.contains("Opera\xe7\xe3o: &lt;envio&gt;&#13;\xfaltimo &#8364; &amp; fim"));
        // Read back, the text is what was sent (carriage return included).
        const QByteArray reply = QByteArray(xml).replace("tns:setMensagemSuporte", "tns:eco");
        const soap::Node body = soap::parseBody(reply);
        QCOMPARE(body.name, QString("eco"));
        QCOMPARE(body.first().value("des_mensagem"), QString("Operação: <envio>\rúltimo € & fim"));
        QCOMPARE(body.first().intValue("cod_mensagem"), 7);
    }

    void literalEnvelopeIsUtf8InTheServiceNamespace()
    {
        // The document/literal style writes UTF-8, puts the service namespace as the default
        // namespace of the operation element, and writes no xsi:type.
        const QByteArray xml =
            soap::envelope(soap::Style::DocumentLiteral, "http://tempuri.org/", "ValidarUsuario",
                           {soap::Value::string("Email", "rt@farmácia.br"), soap::Value::string("Senha", "a<b")});
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        QVERIFY(xml.contains(QString("<soap:Body><ValidarUsuario xmlns=\"http://tempuri.org/\"><Email>rt@farmácia.br"
                                     "</Email><Senha>a&lt;b</Senha></ValidarUsuario>")
                                 .toUtf8()));
        QVERIFY(!xml.contains("xsi:type"));
    }

    void repliesAreReadByLocalNamesAndFaultsAreTyped()
    {
        FakeHttpServer server;
        // The four queued replies are served in order to the four calls below: a prefixed reply
        // read by local names, a SOAP fault with status 500, a DOCTYPE declaring an external
        // entity, and an HTML page.
        server.enqueue(FakeHttpServer::ok(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
            "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<s:Body><x:ValidarUsuarioResponse xmlns:x=\"http://tempuri.org/\"><x:ValidarUsuarioResult>ok"
            "</x:ValidarUsuarioResult></x:ValidarUsuarioResponse></s:Body></s:Envelope>",
            "text/xml; charset=utf-8"));
        server.enqueue(FakeHttpServer::fixture("servicos/fault.xml", 500));
        server.enqueue(FakeHttpServer::ok("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                          "<Envelope><Body><r>&e;</r></Body></Envelope>"));
        server.enqueue(FakeHttpServer::ok("<html>erro interno</html>"));

        soap::Service service(server.baseUrl() + "sngpc.asmx", "http://tempuri.org/", soap::Style::DocumentLiteral);
        const soap::Node reply = service.call("ValidarUsuario", {soap::Value::string("Email", "a@b.c")});
        QCOMPARE(reply.value("ValidarUsuarioResult"), QString("ok"));
        // SOAPAction is the service namespace followed by the operation name, in double quotes.
        QCOMPARE(server.requests().at(0).header("SOAPAction"), QByteArray("\"http://tempuri.org/ValidarUsuario\""));
        QCOMPARE(server.requests().at(0).header("Content-Type"), QByteArray("text/xml; charset=utf-8"));

        try {
            service.call("ValidarUsuario", {});
            QFAIL("a fault must raise");
        } catch (const soap::Fault &f) {
            // The fault's code and faultString are read from the fixture, and the message carries
            // the faultString.
            QCOMPARE(f.code(), QString("SOAP-ENV:Server"));
            QCOMPARE(f.faultString(), QString("Usuário inválido"));
            QVERIFY(f.message().contains("Usuário inválido"));
        }
        // The DOCTYPE reply and the HTML reply are both refused with kind Protocol.
        QCOMPARE(int(failureKind([&] { service.call("ValidarUsuario", {}); })), int(NetError::Kind::Protocol));
        QCOMPARE(int(failureKind([&] { service.call("ValidarUsuario", {}); })), int(NetError::Kind::Protocol));
    }

    // What cannot be read is said in Portuguese, and a web page (a proxy's) is called one.
    void unreadableRepliesAreExplained_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reason");
        QTest::newRow("proxy page") << QByteArray("<!DOCTYPE html>\n<html><body>Acesso bloqueado</body></html>")
                                    << "página da web";
        QTest::newRow("dtd") << QByteArray("<!DOCTYPE x [<!ENTITY e \"a\">]><Envelope/>") << "DOCTYPE";
        QTest::newRow("cut short") << QByteArray("<Envelope><Body><r>") << "incompleta";
        QTest::newRow("empty") << QByteArray() << "incompleta";
        QTest::newRow("not well formed") << QByteArray("<Envelope><Body></r></Body></Envelope>") << "mal formado";
        // One million nested elements are refused for depth.
        QTest::newRow("too deep") << QByteArray("<Envelope><Body>") + QByteArray("<a>").repeated(1000000)
                                  << "aninhados";
        // 32 MB of empty elements would be millions of nodes.
        QTest::newRow("too many elements")
            << "<Envelope><Body><r>" + QByteArray("<a/>").repeated(soap::MaxElements) + "</r></Body></Envelope>"
            << "mais de 100000 elementos";
        // The reader checks every attribute of an element against the others: one element of
        // 80,000 takes it half a minute. One too many is refused before the reading, and the
        // attributes count in the cap of the reply.
        const auto atributos = [](int n) {
            QByteArray a;
            for (int i = 0; i < n; ++i)
                a += " a" + QByteArray::number(i) + "=\"\"";
            return a;
        };
        QTest::newRow("too many attributes on one element")
            << "<Envelope><Body><r" + atributos(entradaxml::MaximoAtributos + 1) + "/></Body></Envelope>"
            << "um elemento traz mais de 256 atributos (linha 1)";
        // Each element stays under the per-element bound with 200 attributes, but 500 of them
        // bring the count of elements and attributes past 100000.
        QTest::newRow("attributes fill the cap")
            << "<Envelope><Body><r>" + ("<a" + atributos(200) + "/>").repeated(500) + "</r></Body></Envelope>"
            << "mais de 100000 elementos e atributos";
        // An encoding that hides the markup from the bounds is refused by its name; so is EBCDIC.
        for (const char *nome : {"UTF-7", "utf-7", "UTF7", "UNICODE-1-1-UTF-7"})
            QTest::newRow(nome) << "<?xml version=\"1.0\" encoding=\"" + QByteArray(nome)
                                       + "\"?><Envelope><Body><r/></Body></Envelope>"
                                << "o texto declara a codificação \"" + QString::fromLatin1(nome)
                                       + "\", que não é aceita (são aceitas UTF-8, UTF-16, UTF-32, US-ASCII, "
                                         "ISO-8859-1, ISO-8859-15 e Windows-1252) (linha 1).";
        QTest::newRow("EBCDIC") << QByteArray("\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7f\xf1\x4b\xf0"
                                              "\x7f\x6f\x6e")
                                << "o texto está em EBCDIC";
        // Two UTF-8 byte order marks in a row are refused.
        QTest::newRow("two byte order marks")
            << QByteArray("\xef\xbb\xbf\xef\xbb\xbf<Envelope><Body><r/></Body></Envelope>")
            << "mais de uma marca de ordem de bytes";
        // Namespace declarations count with the attributes, and those in scope are bounded.
        QByteArray prefixos;
        // 250 declarations on r and 250 more on s put 500 in scope at once. That passes the bound
        // of 256, while each element alone stays under it.
        for (int i = 0; i < 250; ++i)
            prefixos += " xmlns:p" + QByteArray::number(i) + "=\"urn:p\"";
        QTest::newRow("declarations in scope")
            << "<Envelope><Body><r" + prefixos + "><s" + prefixos + "/></r></Body></Envelope>"
            << "mais de 256 declarações de namespace em vigor ao mesmo tempo (linha 1).";
        // MaxText plus one character; the message states the bound as 8388608.
        QTest::newRow("one text beyond the bound")
            << "<Envelope><Body><r>" + QByteArray(soap::MaxText + 1, 'x') + "</r></Body></Envelope>"
            << "um texto do documento passa de 8388608 caracteres";
        QTest::newRow("mismatched tags said in Portuguese")
            << QByteArray("<Envelope><Body><r></s></Body></Envelope>")
            << "a marca de fechamento não corresponde à de abertura.";
    }
    // Every refusal must be a Protocol NetError whose message begins with the fixed prefix and
    // contains the row's reason.
    void unreadableRepliesAreExplained()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, reason);
        try {
            soap::parseBody(reply);
            QFAIL("the reply must be refused");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Protocol);
            QVERIFY2(e.message().startsWith("Resposta inválida do serviço: ") && e.message().contains(reason),
                     qPrintable(e.message()));
        }
    }

    // A body nested just under MaxDepth still parses, and the element returned is the outermost
    // "a".
    void deepTreesAreFreedWithoutRecursion()
    {
        const QByteArray fundo =
            QByteArray("<a>").repeated(soap::MaxDepth - 3) + "fim" + QByteArray("</a>").repeated(soap::MaxDepth - 3);
        const soap::Node corpo = soap::parseBody("<Envelope><Body>" + fundo + "</Body></Envelope>");
        QCOMPARE(corpo.name, QString("a"));
        {
            soap::Node raiz;
            soap::Node *n = &raiz;
            // The pointer stays valid because each step appends to the children of the newest
            // node, never to a list that already holds the node n points to.
            for (int i = 0; i < 1000000; ++i) {
                n->children.append(soap::Node());
                n = &n->children.last();
            }
            // Leaving the block destroys both the copy and the root of a million-level chain. A
            // recursive destructor would exhaust the stack, so the case passes only if freeing
            // walks the tree without recursion.
            const soap::Node copia = raiz; // a shared subtree outlives the first owner
        }
    }
};

QTEST_GUILESS_MAIN(TestNet)
#include "tst_net.moc"
