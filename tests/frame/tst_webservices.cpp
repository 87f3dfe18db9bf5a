/*
 * Exercises the web-service layer (base-address rotation, the SOAP operations, the remote support
 * SQL and the relay registration check) against two loopback FakeHttpServer instances that stand
 * for the national and international hosts. initTestCase creates the test certificate once and, if
 * that succeeds, installs it as the trusted authority; tests that need TLS are skipped otherwise.
 * init creates a fresh home folder, a database with the tables the operations read, new servers
 * and scripted dialogs. It then resets the services, writes the hosts and wait into the settings
 * through configura, and fills the global Sistema, Estabelecimento and Usuario records; cleanup
 * undoes this in reverse. Each test queues canned replies in order, calls an operation, then
 * inspects the recorded requests (method, path, headers, body, tls) and the dialogs shown.
 */
#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/Errors.h"
#include "platform/net/NetError.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

namespace {
QString body(const FakeHttpServer::Request &r) { return QString::fromLatin1(r.body); }
} // namespace

// The maker's services against the fake server: national and international hosts are two fake
// servers on 127.0.0.1 that answer http and https (with the tests' own trusted certificate).
class TestWebServices : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCertificate> m_certs;
    // True only when the test certificate could be made; it decides whether the servers accept TLS
    // and whether the https tests run.
    bool m_tls = false;
    std::unique_ptr<TempPastaSistema> m_home;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<FakeHttpServer> m_nacional;
    std::unique_ptr<FakeHttpServer> m_internacional;
    std::unique_ptr<ScriptedDialogs> m_dialogs;

    // Host and port without a scheme, the form written to the host keys; rotationOrder substitutes
    // it for N and I.
    QString host(const FakeHttpServer &s) { return QStringLiteral("127.0.0.1:%1").arg(s.serverPort()); }

    // Points both host keys at the fake servers and the relay and site addresses at the national
    // https base. carregaServicos must follow the writes, or the new values are not the ones used.
    // esperaMs is the service wait in milliseconds; the timeout test lowers it to 400.
    void configura(int esperaMs = 3000)
    {
        IniFile ini = Configuracao::abre();
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostNacional, host(*m_nacional));
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostInternacional, host(*m_internacional));
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlRelay, m_nacional->secureBaseUrl());
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlSite, m_nacional->secureBaseUrl());
        ini.writeInteger(Configuracao::SecServicos, Configuracao::KeyTempoEsperaServicos, esperaMs);
        Configuracao::carregaServicos();
    }

    // The last request of the national server; checks call it only after an operation has sent
    // something there.
    FakeHttpServer::Request ultimo() const { return m_nacional->requests().last(); }

private slots:
    void initTestCase()
    {
        m_certs = std::make_unique<TestCertificate>();
        m_tls = m_certs->ok();
        if (m_tls)
            net::setCertificateAuthorities(m_certs->certificate());
        DefinePausasValidacao(0, 0);
    }

    void init()
    {
        m_home = std::make_unique<TempPastaSistema>();
        // The database lives in the temporary home and becomes current for the operations. The row
        // of vw_estabelecimento matches the Estabelecimento.NumCpfCnpj set below.
        m_db = Database::open(m_home->file("quivarel.dat"), Database::OpenMode::CreateIfMissing);
        Database::setCurrent(m_db.get());
        m_db->execScript(
            "CREATE TABLE PRODUTO (SEQ_PRODUTO INTEGER PRIMARY KEY, DES_PRODUTO TEXT, NUM_REG_MIN_SAUDE TEXT, "
            "SIT_ANVISA TEXT DEFAULT 'P');\n"
            "CREATE TABLE TRANSMISSAO (SEQ_TRANSMISSAO INTEGER PRIMARY KEY, DAT_INICIO_PERIODO TEXT, "
            "DAT_FIM_PERIODO TEXT, DAT_TRANSMISSAO TEXT, DES_RESULTADO_TRANSMISSAO TEXT);\n"
            "CREATE TABLE vw_estabelecimento (NUM_CPF_CNPJ TEXT);\n"
            "INSERT INTO vw_estabelecimento VALUES ('12345678000190');\n");
        m_nacional = std::make_unique<FakeHttpServer>();
        m_internacional = std::make_unique<FakeHttpServer>();
        if (m_tls) {
            m_nacional->acceptTls(m_certs->certificate(), m_certs->key());
            m_internacional->acceptTls(m_certs->certificate(), m_certs->key());
        }
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // Service state is reset before the settings are loaded, so a rotated address from an
        // earlier test does not carry over.
        ReiniciaServicos();
        configura();
        // On-line, because with Online false the wrappers answer empty without sending anything
        // (see initialDataAndOnlyOnline).
        Sistema.Online = true;
        Estabelecimento.NumCpfCnpj = "12345678000190";
        Estabelecimento.NomFantasia = "Farmácia Boa Saúde";
        Estabelecimento.DesEmail = "contato@boasaude.test";
        Estabelecimento.NumFone = "1133334444";
        Usuario.NomPessoa = "Maria Farmacêutica";
        Usuario.NumCpfCnpj = "11122233396";
        Usuario.DesEmail = "maria@boasaude.test";
    }

    void cleanup()
    {
        m_dialogs.reset();
        m_nacional.reset();
        m_internacional.reset();
        // The current database is cleared before the object is destroyed, so no current pointer is
        // left dangling.
        Database::setCurrent(nullptr);
        m_db.reset();
        m_home.reset();
        ReiniciaServicos();
    }

    // Removes the test authority installed in initTestCase.
    void cleanupTestCase() { net::setCertificateAuthorities(QString()); }

    // ---- Base address ----

    void rotationOrder_data()
    {
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("proxima");
        // Only https, between the two domains; anything else goes back to the national one.
        QTest::newRow("national https") << "https://N/" << "https://I/";
        QTest::newRow("international https") << "https://I/" << "https://N/";
        QTest::newRow("without the final bar") << "https://I" << "https://N/";
        QTest::newRow("national http (older settings)") << "http://N/" << "https://N/";
        QTest::newRow("international http (older settings)") << "http://I/" << "https://N/";
        QTest::newRow("anything else") << "http://outro/" << "https://N/";
        QTest::newRow("empty") << "" << "https://N/";
    }
    void rotationOrder()
    {
        QFETCH(QString, atual);
        QFETCH(QString, proxima);
        const QString n = host(*m_nacional);
        const QString i = host(*m_internacional);
        const auto expand = [&](QString url) { return url.replace("//N/", "//" + n + "/").replace("//I", "//" + i); };
        QCOMPARE(ProximaUrlSite(expand(atual)), expand(proxima));
    }

    // Both servers drop every connection, so each ping fails and moves the address. Starting from
    // the national site, the four attempts visit international, national, international, national,
    // two requests per server, all over TLS even though the settings name http.
    void failedPingsRotateOverHttpsOnly()
    {
        if (!m_tls)
            QSKIP("openssl is not available");
        // Settings of an older version name the site over http: it is still called over https.
        IniFile(Configuracao::abre()).writeString(Configuracao::SecServicos, Configuracao::KeyUrlSite,
                                                  m_nacional->baseUrl());
        Configuracao::carregaServicos();
        Sistema.ModoAdministrador = true;
        m_nacional->setDefaultReply(FakeHttpServer::dropped());
        m_internacional->setDefaultReply(FakeHttpServer::dropped());
        const QStringList esperado{m_internacional->secureBaseUrl(), m_nacional->secureBaseUrl(),
                                   m_internacional->secureBaseUrl(), m_nacional->secureBaseUrl()};
        QStringList visitados;
        for (int i = 0; i < 4; ++i) {
            // Each failed ping advances UrlSiteAtual to the next address, and that value is
            // recorded.
            QVERIFY(!PingServidor());
            visitados << UrlSiteAtual();
        }
        QCOMPARE(visitados, esperado);
        // After an even number of failures the global site address is back on the national https
        // base.
        QCOMPARE(Sistema.UrlSite, m_nacional->secureBaseUrl());
        QCOMPARE(m_nacional->requestCount(), 2);
        QCOMPARE(m_internacional->requestCount(), 2);
        for (const auto *s : {m_nacional.get(), m_internacional.get()})
            for (const auto &r : s->requests())
                QVERIFY(r.tls); // never a request in clear text
        // In support mode the move away from the national address is reported, once a round.
        QCOMPARE(m_dialogs->shown().size(), 2);
        QVERIFY(m_dialogs->lastText().startsWith("Erro ao acessar o Web Service do QUIVAREL.\n\r\n\r"));
    }

    void pingAnswersOkWithoutMovingTheAddress()
    {
        // The first fixture answers true and the second false; a false answer still leaves the
        // address on the national host.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getPing.xml"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getPing_falso.xml"));
        QVERIFY(PingServidor());
        QVERIFY(!PingServidor());
        QCOMPARE(UrlSiteAtual(), m_nacional->secureBaseUrl());
        // The first request shows the SOAP form: a POST to the service path, with a quoted
        // SOAPAction of urn plus operation and a Latin-1 XML content type.
        const auto r = m_nacional->requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/quivarelweb/webservice/quivarelWS.php"));
        QCOMPARE(r.header("SOAPAction"), QByteArray("\"urn:quivarelWS#getPing\""));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/xml; charset=ISO-8859-1"));
        QVERIFY(body(r).contains("<tns:getPing></tns:getPing>"));
    }

    // ---- Operations ----

    void initialDataAndOnlyOnline()
    {
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getDadosIniciais.xml"));
        const auto dados = ObtemDadosIniciais();
        QVERIFY(dados);
        // Version, survey number, link and log are parsed from the reply; the request carries the
        // establishment's CNPJ.
        QCOMPARE(dados->num_versao, 5.59f);
        QCOMPARE(dados->seq_enquete, 12);
        QCOMPARE(dados->link_versao, QString("http://www.quivarel.com.br/download/quivarel-5.59.exe"));
        QCOMPARE(dados->log_versao, QString("Correções na transmissão"));
        QVERIFY(body(ultimo()).contains("<num_cpf_cnpj xsi:type=\"xsd:string\">12345678000190</num_cpf_cnpj>"));

        // Off-line, each wrapper returns an empty result or empty string without any request, so
        // the count stays at the single earlier call.
        Sistema.Online = false;
        QVERIFY(!ObtemDadosIniciais());
        QVERIFY(!ObtemInformativo(1, "P"));
        QVERIFY(!ObtemMedicamento("1049712340019"));
        QVERIFY(!ObtemListaBackups("11", "2026", "N"));
        QCOMPARE(ObtemSenhaBackup("12345678000190"), QString());
        QCOMPARE(EnviaMensagemServidor("a", "b", "c", "d", 1), QString());
        QCOMPARE(m_nacional->requestCount(), 1);
    }

    void transportErrorsAndFaultsReachTheCallersThatWantThem()
    {
        // A 400 ms wait keeps the silent server's timeout short; ObtemDadosIniciais lets the
        // NetError of kind Timeout through.
        configura(400);
        FakeHttpServer::Reply lenta = FakeHttpServer::fixture("servicos/getDadosIniciais.xml");
        lenta.silent = true;
        m_nacional->enqueue(lenta);
        try {
            ObtemDadosIniciais();
            QFAIL("a silent server must time out");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::Timeout);
        }
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/fault.xml", 500));
        // A 500 reply with a SOAP fault reaches the ObtemMedicamento caller as soap::Fault.
        QVERIFY_THROWS_EXCEPTION(soap::Fault, ObtemMedicamento("1.0497.1234.001-9"));
        // Wrappers whose errors are ignored answer empty.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/fault.xml", 500));
        // The same fault is swallowed by ObtemInformativo, which answers empty;
        // InformaVersaoCliente also ignores a dropped connection and shows no dialog.
        QVERIFY(!ObtemInformativo(3, "A"));
        m_nacional->enqueue(FakeHttpServer::dropped());
        InformaVersaoCliente();
        QVERIFY(m_dialogs->shown().isEmpty());
    }

    void transmissionRecordIsSent()
    {
        // Period 7 holds year-month-day dates and a result text padded with spaces; the body sends
        // the dates as day/month/year and the text trimmed.
        m_db->exec("INSERT INTO TRANSMISSAO VALUES (7, '2026-10-01', '2026-10-31', '2026-11-02 10:15:00', "
                   "'  Arquivo recebido com sucesso  ')");
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setTransmissao.xml"));
        // With an empty third argument the stored result text is sent; the last call shows that a
        // non-empty one is sent in its place.
        QVERIFY(EnviaTransmissaoServidor(7, "111.222.333-96", QString()));
        const QString b = body(ultimo());
        QVERIFY(b.contains("<entrada xsi:type=\"tns:ctTransmissao\"><num_cnpj xsi:type=\"xsd:string\">12345678000190"
                           "</num_cnpj><num_cpf_rt xsi:type=\"xsd:string\">11122233396</num_cpf_rt>"
                           "<dat_inicio xsi:type=\"xsd:string\">01/10/2026</dat_inicio>"
                           "<dat_fim xsi:type=\"xsd:string\">31/10/2026</dat_fim>"
                           "<dat_transmissao xsi:type=\"xsd:string\">02/11/2026</dat_transmissao>"
                           "<des_retorno_anvisa xsi:type=\"xsd:string\">Arquivo recebido com sucesso</des_retorno_anvisa>"
                           "<xml xsi:type=\"xsd:string\"></xml></entrada>"));

        // An unknown period counts as success but sends nothing, so the request count stays at
        // one.
        QVERIFY(EnviaTransmissaoServidor(99, "1", "x")); // no such period: nothing sent
        QCOMPARE(m_nacional->requestCount(), 1);
        m_nacional->enqueue(FakeHttpServer::dropped());
        // A dropped connection makes the call return false with no dialog.
        QVERIFY(!EnviaTransmissaoServidor(7, "1", "Aceito"));
        QVERIFY(body(ultimo()).contains(">Aceito</des_retorno_anvisa>"));
        QVERIFY(m_dialogs->shown().isEmpty());
    }

    void newsItem()
    {
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getInformativo.xml"));
        const auto r = ObtemInformativo(40, "P");
        QVERIFY(r);
        // The reply describes item 41 while the request asked from item 40 with direction P.
        QCOMPARE(r->seq_informativo, 41);
        QCOMPARE(r->des_titulo, QString("Nova versão do SNGPC"));
        QCOMPARE(r->des_informativo, QString("<p>A ANVISA publicou…</p>"));
        QVERIFY(body(ultimo()).contains("<seq_informativo xsi:type=\"xsd:int\">40</seq_informativo>"
                                        "<sit_proximo_anterior xsi:type=\"xsd:string\">P</sit_proximo_anterior>"));
    }

    void backupRegistrationAndListTravelAsExpected()
    {
        if (!m_tls)
            QSKIP("openssl is not available");
        // A fixed clock makes the last-backup date written to the settings predictable, in
        // day/month/year hour:minute:second form.
        Clock::set(QDateTime(QDate(2026, 11, 3), QTime(18, 2, 11)));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setBackup.xml"));
        // The request carries the CNPJ, an empty base64 file field and the file name, and goes
        // over TLS.
        QVERIFY(RegistraBackupServidor("bkp_20261103.zip").ok);
        QVERIFY(ultimo().tls); // a file's record never goes over plain http
        QVERIFY(body(ultimo()).contains("<num_cnpj xsi:type=\"xsd:string\">12345678000190</num_cnpj>"
                                        "<bin_arquivo xsi:type=\"xsd:base64Binary\"></bin_arquivo>"
                                        "<nom_arquivo xsi:type=\"xsd:string\">bkp_20261103.zip</nom_arquivo>"));
        QCOMPARE(Configuracao::abre().readString(Configuracao::SecUltimoBkp, Configuracao::KeyData),
                 QString("03/11/2026 18:02:11"));

        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setBackup_recusado.xml"));
        // A refusal returns ok false and shows the server's message text.
        QVERIFY(!RegistraBackupServidor("b.zip").ok);
        QCOMPARE(m_dialogs->lastText(), QString("Cota de armazenamento excedida."));

        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getBackupLista.xml"));
        const auto lista = ObtemListaBackups("11", "2026", "S");
        QVERIFY(lista);
        // Three entries are parsed from the list reply; the request sends month, year and the
        // authenticated flag as strings.
        QCOMPARE(lista->aBackups.size(), 3);
        QCOMPARE(lista->aBackups.at(0).nom_arquivo, QString("bkp_20261103.zip"));
        QCOMPARE(lista->aBackups.at(2).dat_backup, QString("01/11/2026 17:59:02"));
        QVERIFY(body(ultimo()).contains("<num_mes xsi:type=\"xsd:string\">11</num_mes><num_ano xsi:type=\"xsd:string\">"
                                        "2026</num_ano><sit_autenticado xsi:type=\"xsd:string\">S</sit_autenticado>"));
        QVERIFY(ultimo().tls);   // the list of backups neither
        m_nacional->enqueue(FakeHttpServer::dropped());
        // Unlike most wrappers, a transport failure while registering a backup reaches the caller
        // as NetError.
        QVERIFY_THROWS_EXCEPTION(NetError, RegistraBackupServidor("c.zip"));
    }

    void medicineFromTheCatalogue()
    {
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getMedicamento.xml"));
        const auto m = ObtemMedicamento("1049712340019");
        QVERIFY(m);
        // A bare 13-digit registration, 1049712340019, is sent punctuated as 1.0497.1234.001-9, in
        // the num_cpf_cnpj field.
        QVERIFY(body(ultimo()).contains("<num_cpf_cnpj xsi:type=\"xsd:string\">1.0497.1234.001-9</num_cpf_cnpj>"));
        QCOMPARE(m->des_medicamento, QString("CLONAZEPAM"));
        QCOMPARE(m->cod_dcb, QString("02378"));
        QCOMPARE(m->tip_classe_terapeutica, QString("2"));
        QCOMPARE(m->sit_validado_anvisa, QString("S"));
    }

    void backupPasswordGoesOnlyOverHttps()
    {
        if (!m_tls)
            QSKIP("openssl is not available");
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSenhaBackup.xml"));
        // The punctuated CNPJ is sent as digits only; the password text from the reply comes back
        // unchanged.
        QCOMPARE(ObtemSenhaBackup("12.345.678/0001-90"), QString("0cc175b9c0f1b6a831c399e269772661"));
        QVERIFY(ultimo().tls);
        QVERIFY(body(ultimo()).contains("<entrada xsi:type=\"tns:ctGetSenhaBackup\"><num_cnpj xsi:type=\"xsd:string\">"
                                        "12345678000190</num_cnpj></entrada>"));
        // A reply without a password gives an empty string and an information dialog with the
        // server's text.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSenhaBackup_sem_senha.xml"));
        QCOMPARE(ObtemSenhaBackup("12345678000190"), QString());
        QCOMPARE(m_dialogs->shown().last().caption, QString("Informação"));
        QCOMPARE(m_dialogs->lastText(), QString("Nenhuma senha cadastrada para este CNPJ."));

        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setSenhaBackup.xml"));
        // An alphanumeric CNPJ loses its punctuation and keeps its letters: 12.ABC.345/01DE-35
        // becomes 12ABC34501DE35.
        QVERIFY(GravaSenhaBackup("12.ABC.345/01DE-35", "abc"));
        QVERIFY(body(ultimo()).contains("<num_cnpj xsi:type=\"xsd:string\">12ABC34501DE35</num_cnpj>"));
        QVERIFY(ultimo().tls);
        QCOMPARE(m_dialogs->lastText(), QString("Senha do backup alterada com SUCESSO!"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setSenhaBackup_recusado.xml"));
        // A refusal and a dropped connection both return false without throwing; the five requests
        // were all made over TLS.
        QVERIFY(!GravaSenhaBackup("12345678000190", "abc"));
        QCOMPARE(m_dialogs->lastText(), QString("CNPJ sem cadastro no servidor."));
        m_nacional->enqueue(FakeHttpServer::dropped());
        QVERIFY(!GravaSenhaBackup("12345678000190", "abc"));
        QCOMPARE(m_nacional->requestCount(), 5);
        for (const auto &r : m_nacional->requests())
            QVERIFY(r.tls);
    }

    void supportMessage()
    {
        // A message of only blanks sends nothing.
        EnviaMensagemSuporte("  \t ", "Envio", 3);
        QCOMPARE(m_nacional->requestCount(), 0);

        Sistema.ModoAdministrador = true;
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setMensagemSuporte.xml"));
        // In support mode the message is trimmed and the parts are joined with carriage returns,
        // sent as &#13;. The CNPJ field carries name, email and phone, the administrator field
        // carries Sim and the version, and the user field carries CPF, name and email.
        EnviaMensagemSuporte("  Falha no envio  ", "Envio do arquivo", 3);
        const QString b = body(ultimo());
        QVERIFY(b.contains("<cod_mensagem xsi:type=\"xsd:int\">3</cod_mensagem>"));
        QVERIFY(b.contains("&#13;Opera\u00e7\u00e3o: Envio do arquivo&#13;&#13;Falha no envio</des_mensagem>"));
        QVERIFY(b.contains("<num_cnpj xsi:type=\"xsd:string\">12345678000190-Farm\u00e1cia Boa Sa\u00fade&#13;"
                           "Email:contato@boasaude.test&#13;Telefone:1133334444</num_cnpj>"));
        QVERIFY(b.contains(">Sim&#13;Vers\u00e3o: 5.58</sit_administrador>"));
        QVERIFY(b.contains(">11122233396-Maria Farmac\u00eautica - Email: maria@boasaude.test</nom_usuario>"));
        QVERIFY(b.contains("<des_mensagem xsi:type=\"xsd:string\">IP: "));

        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setMensagemSuporte.xml"));
        // EnviaMensagemServidor returns the text of the server's answer.
        QCOMPARE(EnviaMensagemServidor("c", "m", "N\u00e3o", "u", 1), QString("Mensagem recebida. Protocolo 5521."));
    }

    void clientNeedsAnAbsoluteAddress()
    {
        // The client endpoint is built on the site address. With that address empty no client is
        // built, and a relative path given explicitly still raises Error.
        QVERIFY(GetquivarelWSPortType()->endpoint().startsWith(m_nacional->secureBaseUrl()));
        Sistema.UrlSite.clear();
        QVERIFY_THROWS_EXCEPTION(Error, GetquivarelWSPortType());
        QVERIFY_THROWS_EXCEPTION(Error, GetquivarelWSPortType(false, "quivarel/ws/server.php"));
    }

    void clientVersion()
    {
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setPessoaVersao.xml"));
        InformaVersaoCliente();
        QVERIFY(body(ultimo()).contains("<num_cnpj xsi:type=\"xsd:string\">12345678000190</num_cnpj>"
                                        "<num_versao xsi:type=\"xsd:string\">5.58</num_versao>"));
        // An alphanumeric CNPJ goes with its letters.
        Estabelecimento.NumCpfCnpj = "12abc34501de35";
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setPessoaVersao.xml"));
        InformaVersaoCliente();
        QVERIFY(body(ultimo()).contains("<num_cnpj xsi:type=\"xsd:string\">12ABC34501DE35</num_cnpj>"));
    }

    void secondServiceSharesTheBaseAddress()
    {
        // The reply is Latin-1 (byte E3), which the client decodes to ã.
        m_nacional->enqueue(FakeHttpServer::ok(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="
            "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ns1:getDadosCRMResponse xmlns:ns1="
            "\"urn:quivarelwsdl\"><return>Jo\xe3o</return></ns1:getDadosCRMResponse></SOAP-ENV:Body>"
            "</SOAP-ENV:Envelope>"));
        soap::Service hr = ServicoQUIVAREL();
        const soap::Node r = hr.call("getDadosCRM", {soap::Value::string("cnpj", "12345678000190")});
        QCOMPARE(r.first().text, QString("Jo\u00e3o"));
        // The second service shares the base address but uses its own path and SOAPAction
        // namespace.
        QCOMPARE(ultimo().path, QByteArray("/webservice/quivarelwsdl.php"));
        QCOMPARE(ultimo().header("SOAPAction"), QByteArray("\"urn:quivarelwsdl#getDadosCRM\""));
    }

    // ---- Support SQL ----

    void supportSqlRunsReportsAndStopsAtACriticalFailure()
    {
        if (!m_tls)
            QSKIP("openssl is not available");
        // The remote command 901 changes this row, so the final value shows that it ran.
        m_db->exec("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO) VALUES (1, 'ORIGINAL')");
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setSqlRemotoExecutado.xml"));
        // Command 902 is a critical failure: its report still goes out and then the loop stops, so
        // the fifth reply is never requested and four requests are counted.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_falha_critica.xml"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setSqlRemotoExecutado.xml"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_vazio.xml")); // never asked
        ExecutaSqlRemoto();
        QCOMPARE(m_db->scalar("SELECT DES_PRODUTO FROM PRODUTO WHERE SEQ_PRODUTO = 1").toString(), QString("CORRIGIDO"));
        const auto &r = m_nacional->requests();
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0].soapOperation(), QString("getSqlRemoto"));
        QVERIFY(body(r[0]).contains("<num_cpf_cnpj xsi:type=\"xsd:string\">12345678000190</num_cpf_cnpj>"));
        QCOMPARE(r[1].soapOperation(), QString("setSqlRemotoExecutado"));
        QVERIFY(body(r[1]).contains("<seq_sql_remoto xsi:type=\"xsd:int\">901</seq_sql_remoto><des_erro_suporte "
                                    "xsi:type=\"xsd:string\">Executado com SUCESSO por Maria Farmac\u00eautica"));
        QVERIFY(body(r[3]).contains("<seq_sql_remoto xsi:type=\"xsd:int\">902</seq_sql_remoto>"));
        QVERIFY(body(r[3]).contains("&#13;Executado por Maria Farmac\u00eautica</des_erro_suporte>"));
        for (const auto &request : r)
            QVERIFY(request.tls);
        QVERIFY(m_dialogs->shown().isEmpty());
    }

    void supportSqlStopsWhenACommandRepeatsOrCannotBeReported()
    {
        if (!m_tls)
            QSKIP("openssl is not available");
        m_db->exec("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO) VALUES (1, 'ORIGINAL')");
        // The service hands the same command again: it runs once.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/setSqlRemotoExecutado.xml"));
        // The same command handed back again is not run twice: the loop stops after the third
        // request.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        ExecutaSqlRemoto("12345678000190");
        QCOMPARE(m_nacional->requestCount(), 3);

        // The result cannot be reported: the user is told and the loop stops.
        m_nacional->clearRequests();
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        // A fault on the report stops the loop after two requests and tells the user which command
        // could not be reported.
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/fault.xml", 500));
        ExecutaSqlRemoto("12345678000190");
        QCOMPARE(m_nacional->requestCount(), 2);
        QVERIFY(m_dialogs->lastText().startsWith("Não foi possível informar ao servidor do QUIVAREL o resultado do "
                                                 "comando remoto 901."));

        // In support mode the administrator is asked first; "Não" runs nothing.
        Sistema.ModoAdministrador = true;
        // The earlier runs changed the row, so it is restored to show that nothing ran after the
        // refusal.
        m_db->exec("UPDATE PRODUTO SET DES_PRODUTO = 'ORIGINAL'");
        m_nacional->clearRequests();
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        // In support mode a confirm dialog comes first, and the scripted answer runs nothing; only
        // the fetch request is made.
        ExecutaSqlRemoto("12345678000190");
        QCOMPARE(m_dialogs->shown().last().kind, QString("confirm"));
        QCOMPARE(m_db->scalar("SELECT DES_PRODUTO FROM PRODUTO").toString(), QString("ORIGINAL"));
        QCOMPARE(m_nacional->requestCount(), 1);
    }

    void supportSqlNeedsVerifiedHttps()
    {
        // A server that speaks only plain http never gets to send commands.
        FakeHttpServer semTls;
        // The national host and site now point at a server without TLS, with a 300 ms wait.
        IniFile ini = Configuracao::abre();
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostNacional, host(semTls));
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlSite, semTls.baseUrl());
        ini.writeInteger(Configuracao::SecServicos, Configuracao::KeyTempoEsperaServicos, 300);
        Configuracao::carregaServicos();
        QString painel;
        int aguarde = 0;
        // The first hook adds 1 when the wait message is shown and the second adds 10 each time it
        // runs, so 11 means the message appeared once and the second hook ran once; the third
        // keeps the panel text.
        DefineJanelaServicos({[&](const QString &m) { aguarde += m == "Verificando Serviços WEB. Aguarde..."; },
                              [&] { aguarde += 10; }, [&](const QString &t) { painel = t; }});
        semTls.setDefaultReply(FakeHttpServer::fixture("servicos/getSqlRemoto_1.xml"));
        m_db->exec("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO) VALUES (1, 'ORIGINAL')");
        ExecutaSqlRemoto();
        // The hooks capture locals of this test, so they are cleared before it returns.
        DefineJanelaServicos({});
        QCOMPARE(m_db->scalar("SELECT DES_PRODUTO FROM PRODUTO").toString(), QString("ORIGINAL"));
        QCOMPARE(painel, QString("Off-line"));
        // The command never ran, the panel reads Off-line, and the remote services are marked
        // unavailable with an explanatory dialog.
        QCOMPARE(aguarde, 11);
        QVERIFY(Sistema.ServicosRemotosIndisponiveis);
        QCOMPARE(m_dialogs->lastText(),
                 QString("Não foi possível acessar os serviços remotos. O QUIVAREL será executado off-line. Verifique "
                         "sua conexão com a internet e reinicie o QUIVAREL para utilizá-lo on-line!"));
    }

    // ---- Registration check through the relay ----

    void registrationCheck_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("encontrado");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("object in brackets") << "validar_ms_lista.json" << true << "CALMAZEPAM"
                                            << "CALMAZEPAM 2 MG COM CT BL AL PLAS INC X 30";
        QTest::newRow("bare object") << "validar_ms_objeto.json" << true << "CALMAZEPAM"
                                     << "CALMAZEPAM 0,5 MG COM CT BL X 20";
        // When nothing is found, the name is empty and the description is a single space.
        QTest::newRow("not found") << "validar_ms_nao_encontrado.json" << false << "" << " ";
    }
    void registrationCheck()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, encontrado);
        QFETCH(QString, nome);
        QFETCH(QString, descricao);
        // A fixed clock makes the TIME field predictable: 09:08:07.
        Clock::set(QDateTime(QDate(2026, 11, 3), QTime(9, 8, 7)));
        m_db->exec("INSERT INTO PRODUTO (SEQ_PRODUTO, NUM_REG_MIN_SAUDE, SIT_ANVISA) VALUES "
                   "(1, '1.0497.1234.001-9', 'P'), (2, '1.0497.1234.001-9', 'I')");
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/" + fixture));
        TMedicamentoAnvisa m;
        ValidaMedicamentoAnvisa("1049712340019", m);
        QCOMPARE(m.Encontrado, encontrado);
        QCOMPARE(m.NomeComercial, nome);
        QCOMPARE(m.Descricao, descricao);
        QCOMPARE(m.NumRegMinSaude, QString("1.0497.1234.001-9"));
        const QString sit = encontrado ? "S" : "I";
        QCOMPARE(m.SitAnvisa, sit);
        QCOMPARE(m_db->scalar("SELECT COUNT(*) FROM PRODUTO WHERE SIT_ANVISA = ?", {sit}).toInt(), 2);

        const auto r = ultimo();
        QCOMPARE(r.path, QByteArray("/quivarelweb/curlAnvisa/validar_ms.php"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)"));
        // Although the header says JSON, the body is read back as url-encoded fields: the
        // punctuated registration, the CNPJ, MD5Texto of the CNPJ followed by ChaveHash, and the
        // time.
        const QUrlQuery campos(QString::fromUtf8(r.body));
        QCOMPARE(campos.queryItemValue("nu_reg", QUrl::FullyDecoded), QString("1.0497.1234.001-9"));
        QCOMPARE(campos.queryItemValue("cnpj", QUrl::FullyDecoded), QString("12345678000190"));
        QCOMPARE(campos.queryItemValue("hash", QUrl::FullyDecoded), MD5Texto("12345678000190" + Estabelecimento.ChaveHash));
        QCOMPARE(campos.queryItemValue("TIME", QUrl::FullyDecoded), QString("09:08:07"));
    }

    void registrationCheckWithoutRequestOrWithFailures()
    {
        m_db->exec("INSERT INTO PRODUTO (SEQ_PRODUTO, NUM_REG_MIN_SAUDE, SIT_ANVISA) VALUES "
                   "(1, '1.0497.1234.001-9', 'S'), (2, '2.0000.0000.000-1', 'P')");
        TMedicamentoAnvisa m;
        // Product 1 is already S for this registration, so it is found without a request; a blank
        // registration leaves SitAnvisa at P.
        ValidaMedicamentoAnvisa("1.0497.1234.001-9", m); // confirmed before: no request
        QVERIFY(m.Encontrado);
        ValidaMedicamentoAnvisa("   ", m);
        QCOMPARE(m.SitAnvisa, QString("P"));
        Sistema.Online = false;
        // Off-line the product is not found and nothing is sent, so the request count is still
        // zero.
        ValidaMedicamentoAnvisa("2000000000001", m);
        QVERIFY(!m.Encontrado);
        QCOMPARE(m_nacional->requestCount(), 0);
        Sistema.Online = true;

        // One failure is retried; two reach the caller and mark nothing.
        m_nacional->enqueue(FakeHttpServer::dropped());
        m_nacional->enqueue(FakeHttpServer::fixture("servicos/validar_ms_objeto.json"));
        ValidaMedicamentoAnvisa("2000000000001", m);
        QVERIFY(m.Encontrado);
        // The previous success marked product 2, so it is set back to P before the failure cases.
        m_db->exec("UPDATE PRODUTO SET SIT_ANVISA = 'P' WHERE SEQ_PRODUTO = 2");
        m_nacional->enqueue(FakeHttpServer::dropped());
        FakeHttpServer::Reply erro = FakeHttpServer::ok("erro");
        erro.status = 502;
        m_nacional->enqueue(erro);
        // A drop followed by a 502 makes two failures, which reach the caller as NetError; two
        // more requests.
        QVERIFY_THROWS_EXCEPTION(NetError, ValidaMedicamentoAnvisa("2000000000001", m));
        QCOMPARE(m_db->scalar("SELECT SIT_ANVISA FROM PRODUTO WHERE SEQ_PRODUTO = 2").toString(), QString("P"));

        // An answer that is not JSON is shown and marks nothing; support mode keeps a copy of it.
        Sistema.ModoAdministrador = true;
        m_nacional->enqueue(FakeHttpServer::ok("<html>manutenção</html>", "text/html"));
        // The HTML reply (the fifth request) is shown as an invalid answer and marks nothing; in
        // support mode a copy is written to the home folder under a name that includes the digits.
        ValidaMedicamentoAnvisa("2000000000001", m);
        QVERIFY(m_dialogs->lastText().startsWith("Resposta inválida da consulta à ANVISA"));
        QCOMPARE(m_db->scalar("SELECT SIT_ANVISA FROM PRODUTO WHERE SEQ_PRODUTO = 2").toString(), QString("P"));
        QVERIFY(QFile::exists(m_home->file("html_validar_produto 2000000000001.html")));
        QCOMPARE(m_nacional->requestCount(), 5);
    }

    void relayAnswers_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<bool>("valida");
        QTest::newRow("object") << QByteArray(" {\"a\":\"1\"} ") << true;
        QTest::newRow("one-element array") << QByteArray("[{\"a\":\"1\"}]") << true;
        QTest::newRow("brackets inside a value") << QByteArray("{\"a\":\"[x]\"}") << true;
        QTest::newRow("two elements") << QByteArray("[{\"a\":\"1\"},{\"a\":\"2\"}]") << false;
        QTest::newRow("not json") << QByteArray("<html/>") << false;
        // Ten brackets around the object go deeper than an accepted answer.
        QTest::newRow("nested deeper than an answer") << QByteArray(10, '[') + "{\"a\":\"1\"}" + QByteArray(10, ']')
                                                      << false;
        // The explicit length keeps the embedded NUL and what follows it: 9 bytes of the first
        // object, 1 NUL and 9 bytes of the second make 19.
        QTest::newRow("text after a NUL") << QByteArray("{\"a\":\"1\"}\0{\"b\":\"2\"}", 19) << false;
    }
    void relayAnswers()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(bool, valida);
        if (valida)
            QVERIFY(LeRespostaRelay(resposta).contains("a"));
        else
            try {
                LeRespostaRelay(resposta);
                QFAIL("the answer was taken");
            } catch (const Error &e) {
                // The reason is the program's own, in Portuguese, never the reader's English.
                QVERIFY2(e.message().startsWith("Resposta inválida da consulta à ANVISA: "), qPrintable(e.message()));
                // The message must not carry the JSON parser's English error text.
                QVERIFY2(!e.message().contains("illegal") && !e.message().contains("garbage"), qPrintable(e.message()));
            }
    }
};

QTEST_GUILESS_MAIN(TestWebServices)
#include "tst_webservices.moc"
