/*
 * Tests the SNGPC sending path against a local fake of ANVISA's SOAP service: the ZIP helpers that
 * pack the XML, the binding GetsngpcSoap builds, and the checks the fake applies to what arrives.
 * initTestCase installs a test certificate once, so the binding's https calls are accepted by the
 * loopback fake. init gives each test a fresh temporary system folder and a fresh fake, and has
 * the fake write itself into that folder's settings, so the production and test addresses lead to
 * it. Bindings are built after init, so they read those addresses. cleanup drops the fake and the
 * folder in the reverse of init's order.
 */
#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "platform/Errors.h"
#include "platform/net/NetError.h"
#include "platform/net/Transfer.h"
#include "platform/zip/Zip.h"
#include "sngpc/ws_anvisa.h"
#include "testsupport/FakeAnvisa.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/TempPastaSistema.h"

#include <QFile>
#include <QtTest>
#include <memory>
#include <zip.h>

namespace {

// Reads the shared SNGPC sample message. It answers an empty array when the file cannot be opened,
// which the sending test rejects with its first check.
QByteArray amostraValida()
{
    QFile f(QStringLiteral(QUIVAREL_SHARED_DIR "/formats/sngpc/samples/sample-mensagemSNGPC.sngpc-go.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Removes every carriage return, line feed and tab, so the sample becomes one line. The sound
// sending hashes and zips this form; the "hashComQuebras" row shows that the hash of the file as
// stored, breaks included, is refused.
QByteArray umaLinha(QByteArray xml)
{
    return xml.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\t', QByteArray());
}

} // namespace

// The ZIP layer, ANVISA's binding and the fake service the sending and the inventory are tested on.
class TestWsAnvisa : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCertificate> m_certs;
    // Replaced in each init, so every test writes its settings and archives into a folder no other
    // test has touched.
    std::unique_ptr<TempPastaSistema> m_home;
    // Rebuilt in each init, so its recorded calls, received files and queued replies start empty
    // for every test.
    std::unique_ptr<FakeAnvisa> m_anvisa;

    // Packs `dados` as one entry named `nome` into envio.zip in the test folder and answers the
    // archive's bytes, or an empty array if it can't be read back. Every call writes the same
    // path, and the ZIP test shows that an old archive there is replaced.
    QByteArray zipDe(const QString &nome, const QByteArray &dados)
    {
        const QString caminho = m_home->file(QStringLiteral("envio.zip"));
        Zip::compactaDados(nome, dados, caminho);
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Made once for the whole run; each init hands its certificate and key to the new fake.
        m_certs = std::make_unique<TestCertificate>();
        QVERIFY(m_certs->ok());
        // Makes the client side accept the fake's certificate; cleanupTestCase undoes this with an
        // empty string.
        net::setCertificateAuthorities(m_certs->certificate());
    }
    void cleanupTestCase() { net::setCertificateAuthorities(QString()); }

    void init()
    {
        m_home = std::make_unique<TempPastaSistema>();
        m_anvisa = std::make_unique<FakeAnvisa>(m_certs->certificate(), m_certs->key());
        // Runs after the new folder exists, so the addresses it writes land in this test's own
        // settings.
        m_anvisa->apontaConfiguracao();
    }
    void cleanup()
    {
        // The reverse of init's order.
        m_anvisa.reset();
        m_home.reset();
    }

    // ---- ZIP ----

    void zipHoldsOneDeflatedEntryUnderItsBareNameAndReplacesAnOldArchive()
    {
        const QString xml = m_home->file(QStringLiteral("movquivarel.xml"));
        const QString arquivoZip = m_home->file(QStringLiteral("movquivarel.zip"));
        // 5000 repeated bytes compress to a small fraction of their size, which lets the test tell
        // a deflated entry from a stored one.
        QByteArray conteudo = "<a>" + QByteArray(5000, 'x') + "</a>";
        {
            QFile f(xml);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        // An older archive at the same path, holding a different entry; compactaArquivo must
        // replace it rather than add to it, so exactly one entry is read back.
        Zip::compactaDados(QStringLiteral("velho.txt"), "antigo", arquivoZip);
        Zip::compactaDados(QStringLiteral("outro.txt"), "antigo", m_home->file(QStringLiteral("x.zip")));
        // The entry must be named by the file's bare name, without its folder.
        Zip::compactaArquivo(xml, arquivoZip);

        const QList<Zip::Entrada> entradas = Zip::leEntradasArquivo(arquivoZip);
        QCOMPARE(entradas.size(), 1);
        QCOMPARE(entradas.first().nome, QStringLiteral("movquivarel.xml"));
        QCOMPARE(entradas.first().dados, conteudo);

        // Read back through libzip itself, which reports the compression and encryption of the
        // stored entry.
        int erro = 0;
        ::zip_t *z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro);
        QVERIFY(z);
        zip_stat_t st;
        QCOMPARE(zip_stat_index(z, 0, 0, &st), 0);
        QCOMPARE(int(st.comp_method), ZIP_CM_DEFLATE);
        // The content is 3 + 5000 + 4 = 5007 bytes, so the compressed entry must stay under about
        // 500 bytes.
        QVERIFY(st.comp_size < st.size / 10);
        QCOMPARE(int(st.encryption_method), ZIP_EM_NONE);
        // Closes the read-only archive without writing anything back.
        zip_discard(z);
    }

    void zipErrorsAreMessages()
    {
        // Each failure reaches the caller as an Error: bytes that are not a ZIP, a source file
        // that does not exist, and a target folder that does not exist.
        QVERIFY_THROWS_EXCEPTION(Error, Zip::leEntradas(QByteArray("isto não é zip")));
        QVERIFY_THROWS_EXCEPTION(Error, Zip::compactaArquivo(m_home->file(QStringLiteral("falta.xml")),
                                                             m_home->file(QStringLiteral("f.zip"))));
        QVERIFY_THROWS_EXCEPTION(Error, Zip::compactaDados(QStringLiteral("a.xml"), "a",
                                                           m_home->file(QStringLiteral("nao/existe/a.zip"))));
    }

    // ---- Binding ----

    void addressesComeFromTheSettings()
    {
        // A folder with nothing written in it, so what follows reads the default addresses rather
        // than the fake's.
        TempPastaSistema limpa;
        QCOMPARE(Anvisa::enderecoProducao(), QStringLiteral("https://sngpc.anvisa.gov.br/webservice/sngpc.asmx"));
        QCOMPARE(Anvisa::enderecoHomologacao(),
                 QStringLiteral("https://homologacao.anvisa.gov.br/sngpc/webservice/sngpc.asmx"));
        QCOMPARE(Anvisa::namespaceServico(), QStringLiteral("http://tempuri.org/"));
        // With no arguments the binding targets the production address.
        QCOMPARE(GetsngpcSoap()->endpoint(), Anvisa::enderecoProducao());
        // A trailing "?WSDL" on the address given is dropped from the endpoint.
        QCOMPARE(GetsngpcSoap(true, Anvisa::enderecoProducao() + QStringLiteral("?WSDL"))->endpoint(),
                 Anvisa::enderecoProducao());
        // For the production address the repeat address is that same address.
        QCOMPARE(Anvisa::enderecoRepeticao(Anvisa::enderecoProducao()), Anvisa::enderecoProducao());
    }

    void validarUsuarioSpeaksTheWsdl()
    {
        const sngpcSoapPtr ws = GetsngpcSoap(false, Anvisa::enderecoProducao());
        // Although built from the production address, the endpoint is the fake's loopback https
        // address: the settings redirect it.
        QVERIFY(ws->endpoint().startsWith(QStringLiteral("https://127.0.0.1:")));
        QCOMPARE(ws->ValidarUsuario(QStringLiteral("rt@farmacia.test"), QStringLiteral("segredo")), QStringLiteral("OK"));
        // The password check is case-sensitive; one changed capital gets the fake's wrong-password
        // text.
        QCOMPARE(ws->ValidarUsuario(QStringLiteral("rt@farmacia.test"), QStringLiteral("Segredo")),
                 FakeAnvisa::MsgSenhaIncorreta);

        // The first recorded request is the first ValidarUsuario call above.
        const FakeHttpServer::Request &pedido = m_anvisa->servidor().requests().first();
        QVERIFY(pedido.tls);
        // The SOAPAction is the service namespace followed by the operation name, in double
        // quotes.
        QCOMPARE(pedido.header("SOAPAction"), QByteArray("\"http://tempuri.org/ValidarUsuario\""));
        QVERIFY(pedido.header("Content-Type").contains("utf-8"));
        QVERIFY(pedido.body.contains("<Email>rt@farmacia.test</Email>"));
        QCOMPARE(m_anvisa->chamadas().size(), 2);
        QVERIFY(!m_anvisa->chamadas().first().homologacao);

        // Passing the existing binding as the third argument reuses that object; only its target
        // changes to the test address.
        const sngpcSoapPtr homologacao = GetsngpcSoap(false, Anvisa::enderecoHomologacao(), ws);
        QCOMPARE(homologacao.get(), ws.get());
        homologacao->ValidarUsuario(QStringLiteral("rt@farmacia.test"), QStringLiteral("segredo"));
        QVERIFY(m_anvisa->chamadas().last().tls); // written with http in the settings, called over https
        QVERIFY(m_anvisa->chamadas().last().homologacao);

        // A plain http address given directly is refused before anything is sent.
        const int antes = m_anvisa->servidor().requestCount();
        // The fake server's plain http base URL, given directly instead of through the settings.
        const sngpcSoapPtr claro = GetsngpcSoap(false, m_anvisa->servidor().baseUrl() + QStringLiteral("sngpc.asmx"));
        try {
            claro->ValidarUsuario(QStringLiteral("rt@farmacia.test"), QStringLiteral("segredo"));
            QFAIL("plain http must be refused");
        } catch (const NetError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("https")), qPrintable(e.message()));
        }
        // The request count is unchanged, so the refusal came before any connection was made.
        QCOMPARE(m_anvisa->servidor().requestCount(), antes);
    }

    void sendingChecksZipHashAndSchema_data()
    {
        // Each row spoils one part of the sending and gives a fragment of the refusal text
        // expected in the reply; only the "ok" row is accepted.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("sound file") << "ok" << true << "";
        QTest::newRow("hash of the file with its line breaks") << "hashComQuebras" << false << "hash de identificação";
        QTest::newRow("two entries") << "duasEntradas" << false << "exatamente um";
        QTest::newRow("not a zip") << "naoZip" << false << "ZIP válido";
        QTest::newRow("not the schema") << "esquema" << false << "validação do XML";
        QTest::newRow("wrong password") << "senha" << false << "está incorreta";
    }
    void sendingChecksZipHashAndSchema()
    {
        QFETCH(QString, caso);
        QFETCH(bool, aceito);
        QFETCH(QString, recusa);
        const QByteArray original = amostraValida();
        QVERIFY(!original.isEmpty());
        // By default a sound sending: the one-line XML, its hash by the fake's own rule, and the
        // archive holding it as movquivarel.xml.
        QByteArray texto = umaLinha(original);
        QString hash = FakeAnvisa::hashDe(texto);
        QByteArray arq = zipDe(QStringLiteral("movquivarel.xml"), texto);
        QString senha = QStringLiteral("segredo");
        if (caso == u"hashComQuebras") {
            // Zips and hashes the file as stored, with its line breaks; the fake refuses this
            // hash.
            arq = zipDe(QStringLiteral("movquivarel.xml"), original);
            hash = MD5Arquivo(QStringLiteral(QUIVAREL_SHARED_DIR "/formats/sngpc/samples/sample-mensagemSNGPC.sngpc-go.xml"));
        } else if (caso == u"duasEntradas") {
            const QString caminho = m_home->file(QStringLiteral("duas.zip"));
            // A two-entry archive: Zip writes the first entry, then libzip adds a second with the
            // same text.
            Zip::compactaDados(QStringLiteral("a.xml"), texto, caminho);
            int erro = 0;
            ::zip_t *z = zip_open(QFile::encodeName(caminho).constData(), 0, &erro);
            // With freep 0 libzip does not take ownership of texto's bytes; texto is still alive
            // when zip_close writes them out.
            zip_source_t *s = zip_source_buffer(z, texto.constData(), zip_uint64_t(texto.size()), 0);
            zip_file_add(z, "b.xml", s, 0);
            zip_close(z);
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::ReadOnly));
            arq = f.readAll();
        } else if (caso == u"naoZip") {
            arq = texto;
        } else if (caso == u"esquema") {
            // Shortens one field so the schema fails, then recomputes the hash and the archive, so
            // only the schema check can refuse this row.
            texto.replace("<cnpjEmissor>00000000000000</cnpjEmissor>", "<cnpjEmissor>123</cnpjEmissor>");
            hash = FakeAnvisa::hashDe(texto);
            arq = zipDe(QStringLiteral("movquivarel.xml"), texto);
        } else if (caso == u"senha") {
            senha = QStringLiteral("errada");
        }

        // Fixes the fake's clock so the acceptance sentence carries a known date and time, matched
        // word for word below.
        m_anvisa->defineMomento(QDateTime(QDate(2026, 4, 2), QTime(9, 5, 7)));
        const sngpcSoapPtr ws = GetsngpcSoap(false, Anvisa::enderecoProducao());
        const QString resposta = ws->EnviaArquivoSNGPC(QStringLiteral("rt@farmacia.test"), senha, arq, hash);
        // " sucesso" tells acceptance from every refusal row of the table.
        QCOMPARE(resposta.contains(QStringLiteral(" sucesso")), aceito);
        if (aceito) {
            QCOMPARE(resposta, QStringLiteral("Arquivo recebido com sucesso, em 02/04/2026, ás 09:05:07. "
                                              "O Hash calculado foi '%1'").arg(hash));
            // The quoted hash of ANVISA's sentence is what the row keeps.
            QCOMPARE(ExtraiHash(resposta), hash);
            // The fake keeps what it received by hash; the stored XML is the unzipped one-line
            // text.
            QCOMPARE(m_anvisa->recebidos().value(hash), texto);
            // Queried by the sample's issuer CNPJ and the hash: the record exists but its
            // validation date is still empty.
            const QString consulta = ws->ConsultaDadosArquivoSNGPC(QStringLiteral("rt@farmacia.test"), senha,
                                                                   QStringLiteral("00000000000000"), hash);
            QVERIFY(consulta.contains(QStringLiteral("<CODIGOHASH>") + hash));
            QVERIFY(consulta.contains(QStringLiteral("<DATAVALIDACAO></DATAVALIDACAO>")));
        } else {
            QVERIFY2(resposta.contains(recusa), qPrintable(resposta));
            // A refused sending leaves nothing stored.
            QVERIFY(m_anvisa->recebidos().isEmpty());
        }
        // Whatever the outcome, the archive's bytes reached the fake unchanged, the wrong-password
        // row included.
        QCOMPARE(m_anvisa->chamadas().first().arq, arq);
    }

    void scriptedFaultsReachTheCaller()
    {
        const sngpcSoapPtr ws = GetsngpcSoap(false, Anvisa::enderecoProducao());
        // The next request's connection is dropped, which the binding raises as NetError.
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        QVERIFY_THROWS_EXCEPTION(NetError, ws->ValidarUsuario(QStringLiteral("a"), QStringLiteral("b")));
        // A queued reply is returned to the next call as it stands, in place of the fake's own
        // answer.
        m_anvisa->enfileiraResposta(QStringLiteral("Serviço indisponível"));
        QCOMPARE(ws->ValidarUsuario(QStringLiteral("rt@farmacia.test"), QStringLiteral("segredo")),
                 QStringLiteral("Serviço indisponível"));
        // Two calls recorded: the dropped one and the scripted one.
        QCOMPARE(m_anvisa->chamadas().size(), 2);

        // A wrong SOAPAction is a fault, as ANVISA's server answers it.
        IniFile ini = Configuracao::abre();
        // A different namespace in the settings changes the SOAPAction a newly built binding
        // sends; the fake answers it with a SOAP fault, which surfaces as NetError.
        ini.writeString(Configuracao::SecAnvisa, Configuracao::KeyNamespace, QStringLiteral("http://outro.org/"));
        QVERIFY_THROWS_EXCEPTION(NetError, GetsngpcSoap(false, Anvisa::enderecoProducao())
                                               ->ValidarUsuario(QStringLiteral("a"), QStringLiteral("b")));
    }
};

QTEST_MAIN(TestWsAnvisa)
#include "tst_ws_anvisa.moc"
