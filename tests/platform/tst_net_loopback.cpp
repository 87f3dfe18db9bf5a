/*
 * Runs the network clients against loopback FTP and SMTP servers started per test in temporary
 * folders, then checks what those servers stored on disk. Each test builds an FtpClient or
 * SmtpClient from host, port, user and password, and expects each failure as a NetError of a
 * specific kind. TlsPolicy and the trusted authorities are process-wide settings: initTestCase
 * allows clear text, and every test that requires TLS or trusts a certificate sets both back to
 * that default before returning. The tlsPolicy case drives TlsPolicy::run directly with a fake
 * attempt instead of a server.
 */
#include "platform/net/FtpClient.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpClient.h"
#include "platform/net/TlsPolicy.h"
#include "platform/net/Transfer.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <curl/curl.h>

namespace {
// Smallest message the SMTP tests need: one sender, one recipient, a one-character subject and
// body, and no attachments.
net::MailMessage mensagemCurta()
{
    net::MailMessage message;
    message.from = "a@quivarel.test";
    message.to = {"b@quivarel.test"};
    message.subject = "x";
    message.body = "y";
    return message;
}
} // namespace

// Each private slot is a test case run by QtTest; initTestCase runs once before all of them.
class TestNetLoopback : public QObject
{
    Q_OBJECT

private slots:
    // These tests speak to plain servers: clear text is allowed here unless a test requires TLS
    // (the program itself requires it by default).
    void initTestCase() { net::TlsPolicy::configure({}, false); }

    // Covers the plain FTP path end to end: login, creating a directory and a nested one,
    // uploading with append, progress reporting, listing, downloading and refusing a wrong
    // password.
    void ftpCreatesFoldersUploadsAppendsAndDownloads()
    {
        QTemporaryDir root;
        QTemporaryDir local;
        LoopbackFtpServer server;
        if (!server.start(root.path(), "quivarel", "segredo"))
            QFAIL(qPrintable("FTP server did not start: " + server.error()));

        net::FtpClient ftp({"127.0.0.1", server.port(), "quivarel", "segredo"});
        ftp.connectToHost();
        ftp.makeDirectory("backup");
        ftp.makeDirectory("backup/12345678000190");
        QVERIFY_THROWS_EXCEPTION(NetError, ftp.makeDirectory("backup")); // exists already

        // 200000 bytes of i*7 mod 256 cover every byte value, e.g. i=38 gives 266 mod 256 = 10, a
        // LF, so any line-ending translation during transfer would break the byte comparisons.
        QByteArray archive(200000, '\0');
        for (int i = 0; i < archive.size(); ++i)
            archive[i] = char(i * 7 % 256); // binary, with CR and LF bytes
        writeFile(local.filePath("bkp.zip"), archive);
        qint64 done = 0;
        // The callback receives the bytes done so far; keeping only the last value lets the test
        // check that the final report equals the full 200000 bytes.
        ftp.control().progress = [&](qint64 d, qint64) { done = d; };
        // Append is requested although the file does not exist yet, so the first upload must
        // create it.
        ftp.upload(local.filePath("bkp.zip"), "backup/12345678000190/bkp.zip", true);
        QCOMPARE(readFile(root.filePath("backup/12345678000190/bkp.zip")), archive);
        QCOMPARE(done, qint64(archive.size()));

        writeFile(local.filePath("mais.txt"), "fim");
        // Second upload to the same path with append on: the server file must become the archive
        // followed by the three new bytes, not be replaced.
        ftp.upload(local.filePath("mais.txt"), "backup/12345678000190/bkp.zip", true);
        QCOMPARE(readFile(root.filePath("backup/12345678000190/bkp.zip")), archive + "fim");

        QCOMPARE(ftp.list("backup/12345678000190"), QStringList{"bkp.zip"});
        ftp.download("backup/12345678000190/bkp.zip", local.filePath("copia.zip"));
        QCOMPARE(readFile(local.filePath("copia.zip")), archive + "fim");

        // Same server and user with another password; the refusal must come from connectToHost,
        // before any transfer, and be classed as a login error.
        net::FtpClient wrong({"127.0.0.1", server.port(), "quivarel", "errada"});
        try {
            wrong.connectToHost();
            QFAIL("a wrong password must be refused");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Login);
        }
    }

    // A server that speaks only FTP over TLS (commands and data): with its certificate trusted,
    // files go up, are appended to, listed and come back byte for byte with TLS required; with it
    // untrusted, nothing is sent.
    void ftpOverTls()
    {
        TestCertificate certificate;
        if (!certificate.ok())
            QSKIP("openssl is not available");
        QTemporaryDir root;
        QTemporaryDir local;
        LoopbackFtpServer server;
        if (!server.start(root.path(), "quivarel", "segredo", certificate.certificate(), certificate.key()))
            QFAIL(qPrintable("FTP server did not start: " + server.error()));
        // Require TLS for the rest of this test; it is set back at the end.
        net::TlsPolicy::configure({}, true);
        QByteArray archive(300000, '\0');
        for (int i = 0; i < archive.size(); ++i)
            archive[i] = char(i * 13 % 256);
        writeFile(local.filePath("bkp.zip"), archive);

        net::FtpClient untrusted({"127.0.0.1", server.port(), "quivarel", "segredo"});
        try {
            // upload is called without connectToHost, so the connection and handshake happen
            // inside it, and the untrusted certificate makes it fail there.
            untrusted.upload(local.filePath("bkp.zip"), "bkp.zip");
            QFAIL("an untrusted certificate must be refused");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Tls);
        }
        // The refusal comes before any data: the server root holds no file.
        QVERIFY(QDir(root.path()).entryList(QDir::Files).isEmpty());

        // Trust the test certificate as an authority so that verification of the server succeeds.
        net::setCertificateAuthorities(certificate.certificate());
        net::FtpClient ftp({"127.0.0.1", server.port(), "quivarel", "segredo"});
        ftp.connectToHost();
        ftp.makeDirectory("backup");
        // Unlike in the plain test, the first upload here goes without the append flag.
        ftp.upload(local.filePath("bkp.zip"), "backup/bkp.zip");
        writeFile(local.filePath("mais.txt"), "fim");
        ftp.upload(local.filePath("mais.txt"), "backup/bkp.zip", true);
        QCOMPARE(readFile(root.filePath("backup/bkp.zip")), archive + "fim");
        QCOMPARE(ftp.list("backup"), QStringList{"bkp.zip"});
        ftp.download("backup/bkp.zip", local.filePath("copia.zip"));
        QCOMPARE(readFile(local.filePath("copia.zip")), archive + "fim");

        // Both settings return to their defaults, so later tests trust no test authority and allow
        // clear text.
        net::setCertificateAuthorities({});
        net::TlsPolicy::configure({}, false);
    }

    // A server that keeps less than it was sent yet answers "226 Transfer complete": the upload
    // fails and says so, whatever the server answered.
    void ftpUploadStoredShortIsAnError()
    {
        QTemporaryDir root;
        QTemporaryDir local;
        LoopbackFtpServer server;
        // The server throws away the last byte of what it stores, so 5000 bytes sent leave 4999 on
        // disk while the reply still reports success.
        server.dropTail(1);
        if (!server.start(root.path(), "quivarel", "segredo"))
            QFAIL(qPrintable("FTP server did not start: " + server.error()));
        writeFile(local.filePath("bkp.zip"), QByteArray(5000, 'x'));

        net::FtpClient ftp({"127.0.0.1", server.port(), "quivarel", "segredo"});
        try {
            ftp.upload(local.filePath("bkp.zip"), "bkp.zip");
            QFAIL("a file stored short must not be taken for sent");
        } catch (const NetError &e) {
            // A short store is classed as Connect; the message names the file, the host and both
            // byte counts.
            QCOMPARE(e.kind(), NetError::Kind::Connect);
            QCOMPARE(e.message(), QString("O envio do arquivo bkp.zip para 127.0.0.1 não se completou: "
                                          "o servidor guardou 4999 de 5000 bytes."));
        }
    }

    void smtpAuthenticatesAndSendsAnAttachment()
    {
        QTemporaryDir mail;
        QTemporaryDir local;
        LoopbackSmtpServer server;
        if (!server.start(mail.path(), "quivarel", "senhamail"))
            QFAIL(qPrintable("SMTP server did not start: " + server.error()));

        // Values i mod 251 cycle over 0..250, giving binary content whose base64 round trip is
        // checked below.
        QByteArray zip(5000, '\0');
        for (int i = 0; i < zip.size(); ++i)
            zip[i] = char(i % 251);
        writeFile(local.filePath("BD12345678000190.zip"), zip);

        net::MailMessage message;
        message.from = "suporte@quivarel.test";
        message.replyTo = "farmacia@exemplo.test";
        message.to = {"suporte@quivarel.test"};
        message.subject = "Solicitação de cópia de segurança remota";
        // The body mixes a bare LF followed by a CR with a non-ASCII dash; it is only sent here,
        // and no later check reads it back.
        message.body = "Linha 1\n\rLinha 2 — ação";
        message.attachments = {{local.filePath("BD12345678000190.zip"), {}, "application/zip"}};
        // A temporary client is built and used in one expression; send returns only after the
        // server has accepted the message.
        net::SmtpClient({"127.0.0.1", server.port(), "quivarel", "senhamail"}).send(message);

        // The server writes the message before it answers "250", which send() waits for.
        QVERIFY(QFile::exists(mail.filePath("0000.eml")));
        // The server records the envelope beside the message; this first message is stored as
        // 0000.env and 0000.eml.
        const QByteArray envelope = readFile(mail.filePath("0000.env"));
        QVERIFY(envelope.contains("from=suporte@quivarel.test"));
        QVERIFY(envelope.contains("to=suporte@quivarel.test"));
        // authenticated=True shows that the client logged in before sending.
        QVERIFY(envelope.contains("authenticated=True"));
        const QByteArray eml = readFile(mail.filePath("0000.eml"));
        QVERIFY(eml.contains("Reply-To: <farmacia@exemplo.test>"));
        // The non-ASCII subject must appear as a UTF-8 base64 encoded word whose payload is the
        // whole subject.
        QVERIFY(eml.contains("Subject: =?UTF-8?B?" + QString("Solicitação de cópia de segurança remota").toUtf8().toBase64()));
        QVERIFY(eml.contains("filename=\"BD12345678000190.zip\""));
        // The attachment's base64 block decodes to the file.
        const qsizetype start = eml.indexOf("\r\n\r\n", eml.indexOf("filename=\"BD12345678000190.zip\"")) + 4;
        // Base64 has no '-', so the first "--" after the part headers starts the next MIME
        // boundary; the slice between includes line breaks, and the comparison relies on decoding
        // past them.
        const qsizetype end = eml.indexOf("--", start);
        QCOMPARE(QByteArray::fromBase64(eml.mid(start, end - start)), zip);

        // Attachments are removed so that the refused attempt turns only on the password.
        message.attachments.clear();
        try {
            net::SmtpClient({"127.0.0.1", server.port(), "quivarel", "errada"}).send(message);
            QFAIL("a wrong password must be refused");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Login);
        }
    }

    // The server offers TLS with a certificate the client was never told to trust; because TLS was
    // offered, the client must use it and then reject the certificate rather than fall back to
    // clear text.
    void smtpUsesOfferedTlsAndRefusesAnUntrustedCertificate()
    {
        TestCertificate certificado;
        if (!certificado.ok())
            QSKIP("openssl is not available");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("mail");
        LoopbackSmtpServer server;
        if (!server.start(dir.filePath("mail"), "quivarel", "senhamail", certificado.certificate(), certificado.key()))
            QFAIL(qPrintable("SMTP server did not start: " + server.error()));
        const net::MailMessage message = mensagemCurta();
        try {
            net::SmtpClient({"127.0.0.1", server.port(), "quivarel", "senhamail"}).send(message);
            QFAIL("an untrusted certificate must be refused");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Tls);
        }
        // No message was stored, so nothing reached the server after the refusal.
        QVERIFY(QDir(dir.filePath("mail")).entryList(QDir::Files).isEmpty());
    }

    // Clear text only for a server that never offered TLS, and never when the setting requires TLS.
    void tlsPolicy_data()
    {
        // exige means the setting requires TLS; ofereceuAntes means the server offered TLS on an
        // earlier run.
        QTest::addColumn<bool>("exige");
        QTest::addColumn<bool>("ofereceuAntes");
        QTest::addColumn<bool>("claro");   // clear text allowed
        QTest::newRow("never offered") << false << false << true;
        QTest::newRow("offered before: stripped on the way") << false << true << false;
        QTest::newRow("required by setting") << true << false << false;
    }
    void tlsPolicy()
    {
        QFETCH(bool, exige);
        QFETCH(bool, ofereceuAntes);
        QFETCH(bool, claro);
        QTemporaryDir dir;
        const QString ini = dir.filePath("quivarel.ini");
        // Each row configures the policy with a settings file in its own temporary folder.
        net::TlsPolicy::configure(ini, exige);
        const QString servidor = "smtp://mail.exemplo.test:587";
        QList<long> niveis;
        bool ofereceTls = ofereceuAntes;
        // Fake transfer attempt: it records each TLS level asked for and throws TlsNotOffered when
        // full TLS is requested while the server offers none.
        auto tentativa = [&](long nivel) {
            niveis << nivel;
            if (nivel == long(CURLUSESSL_ALL) && !ofereceTls)
                throw NetError(NetError::Kind::TlsNotOffered, "sem TLS");
        };
        // A first run while TLS is offered succeeds at CURLUSESSL_ALL and the server is
        // remembered; then the server stops offering, as if TLS were stripped in transit.
        if (ofereceuAntes) {
            net::TlsPolicy::run(servidor, tentativa);
            QVERIFY(net::TlsPolicy::remembered(servidor));
            ofereceTls = false;
            niveis.clear();
        }
        // Expected traces: never offered and not required gives [ALL, NONE], a retry in clear;
        // remembered or required gives only [ALL], and the TlsNotOffered error passes through.
        try {
            net::TlsPolicy::run(servidor, tentativa);
            QVERIFY(claro);
            QCOMPARE(niveis, (QList<long>{long(CURLUSESSL_ALL), long(CURLUSESSL_NONE)}));
        } catch (const NetError &e) {
            QVERIFY(!claro);
            QCOMPARE(e.kind(), NetError::Kind::TlsNotOffered);
            QCOMPARE(niveis, QList<long>{long(CURLUSESSL_ALL)});
        }
        // Remembering is per server URL: another host was never seen.
        QVERIFY(!net::TlsPolicy::remembered("smtp://outro.exemplo.test:587"));
        net::TlsPolicy::configure({}, false);
    }

    void smtpRequiredTlsRefusesAPlainServer()
    {
        QTemporaryDir mail;
        LoopbackSmtpServer server;
        if (!server.start(mail.path(), "quivarel", "senhamail"))
            QFAIL(qPrintable("SMTP server did not start: " + server.error()));
        const net::MailMessage message = mensagemCurta();
        // TLS is required while this plain server offers none, so the client must fail with
        // TlsNotOffered instead of trying clear text.
        net::TlsPolicy::configure({}, true);
        try {
            net::SmtpClient({"127.0.0.1", server.port(), "quivarel", "senhamail"}).send(message);
            QFAIL("a server without TLS must be refused when TLS is required");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::TlsNotOffered);
        }
        net::TlsPolicy::configure({}, false);
        // Checked after the setting is restored: the mail folder holds no stored message.
        QVERIFY(QDir(mail.path()).entryList(QDir::Files).isEmpty());
    }

    void headerInjectionIsRefused()
    {
        net::MailMessage message;
        message.from = "a@b.test\r\nBcc: c@d.test";
        message.to = {"x@y.test"};
        // compose builds the message text without connecting; a CR LF inside the sender address
        // would start a new header, so composing must throw.
        QVERIFY_THROWS_EXCEPTION(NetError, net::SmtpClient::compose(message, QDateTime::currentDateTimeUtc()));
    }
};

// Runs the tests with a non-GUI application object, which is enough for sockets and files.
QTEST_GUILESS_MAIN(TestNetLoopback)
#include "tst_net_loopback.moc"
