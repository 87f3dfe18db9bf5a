/*
 * Tests the person registers' rules and the person search without opening windows. It covers
 * building and running the search statement, finding a row by name prefix, and deciding whether
 * movements name a person. It also covers duplicate prescribers and clients, copying another
 * person's address, month/year of birth and branch CNPJ rules, and the CRM look-up against a fake
 * SOAP service. init builds a fresh fixture database with one establishment and a fixed set of
 * clients, prescribers, a supplier, a branch and a technical responsible, and cleanup drops it, so
 * each test sees the same rows.
 */
#include "frame/Configuracao.h"
#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "registers/PesquisaPessoa.h"
#include "registers/Pessoas.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"

#include <QtTest>

// The rules of the person registers and the person search, without windows.
class TestPessoas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;

    // Runs the search and keeps only the names in the order returned, so a test can compare the
    // result with an expected list.
    QStringList nomes(const CriteriosPesquisaPessoa &c)
    {
        QStringList r;
        for (const LinhaPessoa &l : PesquisaPessoas(m_fx->db(), c))
            r << l.nome;
        return r;
    }

    // Wraps the given XML members in a getDadosCRM SOAP response. The declared ISO-8859-1 encoding
    // is what lets the "found" row send a single non-ASCII byte and expect the accented name.
    static QByteArray respostaCRM(const QByteArray &membros)
    {
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="
               "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ns1:getDadosCRMResponse xmlns:ns1="
               "\"urn:quivarelwsdl\"><return>"
               + membros + "</return></ns1:getDadosCRMResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    }

private slots:
    void init()
    {
        // A new fixture per test, so rows added by one test never reach another.
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento();
        m_fx->pessoa("CLI", "Silvia Souza", "52998224725", {{"NUM_DOCUMENTO", "123"}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}});
        m_fx->pessoa("CLI", "Sílvio Araújo");
        m_fx->pessoa("CLI", "Marcos Silva");
        m_fx->pessoa("CLI", "D'Ávila Ramos");
        // A cancelled client; the "whole category" row lists four clients, so cancelled people are
        // left out of searches.
        m_fx->pessoa("CLI", "Silas Cancelado", {}, {{"SIT_CANCELADO", "S"}});
        // Three prescribers with councils CRM, CRMV and CRO: the veterinary filter must find only
        // the CRMV one, and the human filter the other two.
        m_fx->pessoa("MED", "Dr. Carlos", {}, {{"NUM_DOCUMENTO", "4567"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}});
        m_fx->pessoa("MED", "Dra. Vet", {}, {{"NUM_DOCUMENTO", "890"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRMV"}});
        m_fx->pessoa("MED", "Dr. Dente", {}, {{"NUM_DOCUMENTO", "321"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRO"}});
        m_fx->pessoa("FOR", "Distribuidora Norte", "11444777000161");
        m_fx->pessoa("FIL", "Filial Sul", "11222333000262");
        m_fx->pessoa("RET", "Farmacêutica Ana", "11144477735");
    }
    // Dropping the fixture here frees the database before the next init creates another.
    void cleanup() { m_fx.reset(); }

    // --- search ---

    void searchStatement_data()
    {
        // Each row gives the search criteria and the names expected, in the order the search
        // returns them.
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("conselho");
        QTest::addColumn<bool>("distribuidor");
        QTest::addColumn<QStringList>("esperados");
        // All four active clients in name order; the cancelled client is never among them.
        const QStringList todosClientes{"D'Ávila Ramos", "Marcos Silva", "Silvia Souza", "Sílvio Araújo"};
        QTest::newRow("whole category, by name") << "CLI" << "" << "" << "" << "" << false << todosClientes;
        // "sil" matches the names beginning with it, with or without accent, but not a surname
        // later in the name.
        QTest::newRow("prefix, accents and case ignored")
            << "CLI" << "sil" << "" << "" << "" << false << QStringList{"Silvia Souza", "Sílvio Araújo"};
        // The apostrophe is matched as an ordinary character, which only works when the value is
        // bound and not pasted into SQL.
        QTest::newRow("apostrophe is a plain character")
            << "CLI" << "D'ÁVILA" << "" << "" << "" << false << QStringList{"D'Ávila Ramos"};
        // A '%' the user types is kept as a wildcard, so "%silva" also matches the word in the
        // middle of a name.
        QTest::newRow("typed wildcard") << "CLI" << "%silva" << "" << "" << "" << false << QStringList{"Marcos Silva"};
        QTest::newRow("CPF") << "CLI" << "" << "52998224725" << "" << "" << false << QStringList{"Silvia Souza"};
        // Spaces around the identity number are trimmed before the match.
        QTest::newRow("identity") << "CLI" << "" << "" << " 123 " << "" << false << QStringList{"Silvia Souza"};
        QTest::newRow("veterinarians") << "MED" << "" << "" << "" << FiltroConselhoVeterinario << false
                                       << QStringList{"Dra. Vet"};
        QTest::newRow("human prescribers") << "MED" << "" << "" << "" << FiltroConselhoHumano << false
                                           << QStringList{"Dr. Carlos", "Dr. Dente"};
        // With the distributor flag, a client search lists suppliers and branches instead of
        // clients.
        QTest::newRow("distributor: suppliers and branches for a client")
            << "CLI" << "" << "" << "" << "" << true << QStringList{"Distribuidora Norte", "Filial Sul"};
        QTest::newRow("distributor: technical responsible as such")
            << "RET" << "" << "" << "" << "" << true << QStringList{"Farmacêutica Ana"};
        QTest::newRow("branch") << "FIL" << "fil" << "" << "" << "" << false << QStringList{"Filial Sul"};
    }
    void searchStatement()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, nome);
        QFETCH(QString, cpf);
        QFETCH(QString, documento);
        QFETCH(QString, conselho);
        QFETCH(bool, distribuidor);
        QFETCH(QStringList, esperados);
        CriteriosPesquisaPessoa c;
        c.categoria = categoria;
        c.nome = nome;
        c.cpfCnpj = cpf;
        c.documento = documento;
        c.filtroConselho = conselho;
        c.distribuidor = distribuidor;
        QCOMPARE(nomes(c), esperados);
        // Every typed value is bound.
        const ConsultaPessoa q = MontaPesquisaPessoa(c);
        // None of the typed values may appear in the SQL text, so each must reach the database as
        // a bound parameter; the document is checked trimmed because that is the form the search
        // uses.
        for (const QString &valor : {nome, cpf, documento.trimmed()})
            if (!valor.isEmpty())
                QVERIFY(!q.sql.contains(valor));
    }

    void searchRowsCarryTheDocumentColumns()
    {
        CriteriosPesquisaPessoa c;
        c.categoria = "MED";
        c.nome = "Dr. C";
        const auto linhas = PesquisaPessoas(m_fx->db(), c);
        QCOMPARE(linhas.size(), 1);
        // A prescriber's document column shows council and number joined by a colon.
        QCOMPARE(linhas[0].documento, QString("CRM:4567"));
        c.categoria = "CLI";
        c.nome = "Silvia";
        // campoDocumento chooses the column the cpfCnpj criterion searches; here 123 is found in
        // NUM_DOCUMENTO and comes back in the row's cpfCnpj field.
        c.campoDocumento = "NUM_DOCUMENTO";
        c.cpfCnpj = "123";
        const auto porDocumento = PesquisaPessoas(m_fx->db(), c);
        QCOMPARE(porDocumento.size(), 1);
        QCOMPARE(porDocumento[0].cpfCnpj, QString("123"));
        // Only the known document columns are accepted: a column name cannot be bound.
        c.campoDocumento = "NUM_PESSOA) OR (1=1";
        // A column outside the known list makes MontaPesquisaPessoa throw Error before any SQL
        // runs.
        QVERIFY_THROWS_EXCEPTION(Error, MontaPesquisaPessoa(c));
    }

    // The client list is in name order (indices 0 to 3). An empty prefix gives row 0, "SIL" gives
    // row 2, the first of two matches, and the accented prefix gives row 3. No match gives -1.
    void positionByName_data()
    {
        QTest::addColumn<QString>("prefixo");
        QTest::addColumn<int>("linha");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("first of several") << "SIL" << 2;
        QTest::newRow("accented") << "sílvio" << 3;
        QTest::newRow("none") << "Z" << -1;
    }
    void positionByName()
    {
        QFETCH(QString, prefixo);
        QFETCH(int, linha);
        CriteriosPesquisaPessoa c;
        c.categoria = "CLI";
        QCOMPARE(PosicaoPorNome(PesquisaPessoas(m_fx->db(), c), prefixo), linha);
    }

    // --- register rules ---

    void deleteRefusals_data()
    {
        // papel chooses which movement names the new person, and incluiPerdas whether losses count
        // as a reference.
        QTest::addColumn<QString>("papel");
        QTest::addColumn<bool>("incluiPerdas");
        QTest::addColumn<bool>("referenciada");
        QTest::newRow("free") << "" << false << false;
        QTest::newRow("buyer only") << "comprador" << false << true;
        QTest::newRow("partner") << "parceiro" << false << true;
        QTest::newRow("loss, client register") << "perda" << false << false;
        // A loss names the person in both loss rows, but it counts only when losses are included,
        // as on the supplier register.
        QTest::newRow("loss, supplier register") << "perda" << true << true;
    }
    void deleteRefusals()
    {
        QFETCH(QString, papel);
        QFETCH(bool, incluiPerdas);
        QFETCH(bool, referenciada);
        // Each row creates its own person and product, so only the movement added below can
        // reference them.
        const int pessoa = m_fx->pessoa("CLI", "Comprador", "11144477735");
        const int produto = m_fx->produto("REMEDIO");
        if (papel == "comprador")
            m_fx->nota("SPV", 0, QDate(2024, 3, 1), {}, {{"NUM_PESSOA_CLIENTE", pessoa}});
        else if (papel == "parceiro")
            m_fx->nota("EPC", pessoa, QDate(2024, 3, 1));
        else if (papel == "perda")
            m_fx->perda(produto, "L1", 1, QDate(2024, 3, 1), 2, {{"NUM_PESSOA", pessoa}});
        // Each branch records a different movement: a sale with the person as client, a note of
        // type EPC with the person as its second argument, or a loss naming the person.
        QCOMPARE(PessoaReferenciada(m_fx->db(), pessoa, incluiPerdas), referenciada);
    }

    void duplicates()
    {
        // The state code is read from UF, not written as a number, so the test follows whatever
        // the fixture stores.
        const QVariant sp = m_fx->db().scalar("SELECT COD_UF FROM UF WHERE SIG_UF = 'SP'");
        const int carlos = m_fx->db().scalar("SELECT NUM_PESSOA FROM PESSOA WHERE NOM_PESSOA = 'Dr. Carlos'").toInt();
        // A prescriber matches only on number, council and issuing state, so the seeded one first
        // gets a state.
        m_fx->db().exec("UPDATE PESSOA SET COD_UF_ORGAO_EMISSOR = ? WHERE NUM_PESSOA = ?", {sp, carlos});
        QCOMPARE(MedicoDuplicado(m_fx->db(), "4567", "CRM", sp, 0), qint64(carlos));
        // Passing the record's own id leaves it out, so editing a prescriber never finds itself.
        QCOMPARE(MedicoDuplicado(m_fx->db(), "4567", "CRM", sp, carlos), qint64(0));   // itself
        // A different council (CRO) or state (99) finds no duplicate for the same number.
        QCOMPARE(MedicoDuplicado(m_fx->db(), "4567", "CRO", sp, 0), qint64(0));
        QCOMPARE(MedicoDuplicado(m_fx->db(), "4567", "CRM", 99, 0), qint64(0));

        const int silvia = m_fx->db().scalar("SELECT NUM_PESSOA FROM PESSOA WHERE NOM_PESSOA = 'Silvia Souza'").toInt();
        // Document type 2 and an issuing state are added so that type, number, organ and state can
        // all match.
        m_fx->db().exec("UPDATE PESSOA SET SEQ_TIPO_DOCUMENTO = 2, COD_UF_ORGAO_EMISSOR = ? WHERE NUM_PESSOA = ?",
                        {sp, silvia});
        // Returns the matching person's id and name, or an empty result when nothing matches.
        const auto achado = ClienteDuplicado(m_fx->db(), "123", 2, "SSP", sp, 0);
        QVERIFY(achado);
        QCOMPARE(achado->numPessoa, qint64(silvia));
        QCOMPARE(MensagemClienteDuplicado(achado->nome),
                 QString("Cliente Silvia Souza já Cadastrado(a) com o mesmo:\n\r\n\r"
                         "- tipo, número, órgão e estado emissor do documento informado."));
        // Each check alters one key (own id, type 13, organ DPF, empty number), and each finds
        // nothing.
        QVERIFY(!ClienteDuplicado(m_fx->db(), "123", 2, "SSP", sp, silvia));
        QVERIFY(!ClienteDuplicado(m_fx->db(), "123", 13, "SSP", sp, 0));
        QVERIFY(!ClienteDuplicado(m_fx->db(), "123", 2, "DPF", sp, 0));
        QVERIFY(!ClienteDuplicado(m_fx->db(), "", 2, "SSP", sp, 0));
    }

    void clientBorrowsAddressAndDistrict()
    {
        // A person with street, district and city whose CPF is typed with punctuation below.
        m_fx->pessoa("MED", "Dr. Emprestado", "22233344405",
                     {{"DES_LOGRADOURO", "Rua A"}, {"DES_BAIRRO", "Centro"}, {"COD_MUNICIPIO", 5208707}});
        // This person has a district but no street, and gets nothing copied at all.
        m_fx->pessoa("MED", "Dr. Sem Rua", "33344455506", {{"DES_BAIRRO", "Vila"}});
        const QVariantMap padroes{{"COD_MUNICIPIO", 3550308}};
        const QVariantMap atuais{{"NOM_PESSOA", "Nome Digitado"}, {"COD_MUNICIPIO", 3550308}};
        // The punctuated CPF matches the stored plain digits; atuais is what the form holds and
        // padroes its defaults.
        const QVariantMap copia =
            EnderecoParaCopiar(m_fx->db(), "222.333.444-05", 0, atuais, padroes, CamposEmprestadosCliente());
        QCOMPARE(copia.value("DES_LOGRADOURO").toString(), QString("Rua A"));
        QCOMPARE(copia.value("DES_BAIRRO").toString(), QString("Centro"));
        // The city is copied because the form's value equals its default 3550308; a value the user
        // typed is kept.
        QCOMPARE(copia.value("COD_MUNICIPIO").toInt(), 5208707);
        QVERIFY(!copia.contains("NOM_PESSOA"));   // typed: kept
        QVERIFY(EnderecoParaCopiar(m_fx->db(), "33344455506", 0, {}, {}, CamposEmprestadosCliente()).isEmpty());
    }

    void monthAndYearOfBirth_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        // An empty field and a bare mask both count as "not given" and are valid; a half-typed
        // year is not.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("mask only") << "__/____" << true;
        QTest::newRow("valid") << "12/2013" << true;
        QTest::newRow("month 13") << "13/2013" << false;
        QTest::newRow("month 0") << "00/2013" << false;
        QTest::newRow("year cut") << "12/20__" << false;
    }
    void monthAndYearOfBirth()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QCOMPARE(MesAnoNascimentoValido(texto), valido);
    }

    void branchRule_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valida");
        // The establishment's CNPJ is 11222333000181; a branch must share its first eight digits,
        // punctuation or not, and have another branch number.
        QTest::newRow("branch of the root") << "FIL" << "11.222.333/0002-62" << true;
        QTest::newRow("branch of another root") << "FIL" << "11444777000161" << false;
        // The establishment's own CNPJ is not a branch of it.
        QTest::newRow("the establishment itself") << "FIL" << "11222333000181" << false;
        QTest::newRow("empty branch") << "FIL" << "" << true;
        // Only the FIL category is checked; a supplier may have any root.
        QTest::newRow("supplier of any root") << "FOR" << "11444777000161" << true;
    }
    void branchRule()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, cnpj);
        QFETCH(bool, valida);
        QCOMPARE(FilialValida(categoria, cnpj, "11222333000181"), valida);
    }

    void branchMaskFixesTheRoot()
    {
        // The root's digits are escaped literals in the mask, so only the part after the slash can
        // be typed.
        QCOMPARE(MascaraCnpjFilial("11.222.333/0001-81"), QString(">\\1\\1.\\2\\2\\2.\\3\\3\\3/aaaa-99;1; "));
    }

    // --- prescriber look-up ---

    void crmLookUp_data()
    {
        QTest::addColumn<QByteArray>("membros");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        // The byte sent is Latin-1 and must come back as the accented name.
        QTest::newRow("found") << QByteArray("<nom_pessoa>JOS\xc9 DA SILVA</nom_pessoa>") << "JOSÉ DA SILVA" << "";
        // When both a user message and an error message come, the user message is the one shown.
        QTest::newRow("user message") << QByteArray("<nom_pessoa></nom_pessoa><msg_usuario>CRM inativo</msg_usuario>"
                                                    "<msg_erro>x</msg_erro>")
                                      << "" << "CRM inativo";
        QTest::newRow("error message") << QByteArray("<msg_erro>Erro interno</msg_erro>") << "" << "Erro interno";
        // An empty reply gives the fixed "not registered" text.
        QTest::newRow("nothing") << QByteArray() << "" << "Não cadastrado em nosso banco de dados!!";
    }
    void crmLookUp()
    {
        QFETCH(QByteArray, membros);
        QFETCH(QString, nome);
        QFETCH(QString, mensagem);
        FakeHttpServer servidor;
        servidor.apontaServicos(3000);
        Configuracao::carregaServicos();
        CarregaConfiguracaoServicos();
        // One queued reply, consumed by the call below.
        servidor.enqueue(FakeHttpServer::ok(respostaCRM(membros)));
        const RespostaCRM r = ConsultaDadosCRM("11222333000181", "35", "4567");
        QCOMPARE(r.nomPessoa, nome);
        // The "found" row expects no message, so MensagemSemCadastroCRM is checked only for the
        // other rows.
        if (!mensagem.isEmpty())
            QCOMPARE(MensagemSemCadastroCRM(r), mensagem);
        const QByteArray corpo = servidor.requests().last().body;
        QCOMPARE(servidor.requests().last().soapOperation(), QString("getDadosCRM"));
        // The request carries CNPJ, state and number as element text.
        QVERIFY(corpo.contains(">11222333000181<") && corpo.contains(">35<") && corpo.contains(">4567<"));
        // A failing service raises; the window reports it in its own words.
        servidor.enqueue(FakeHttpServer::dropped());
        // A dropped connection surfaces as an exception, not as an empty answer.
        QVERIFY_THROWS_EXCEPTION(std::exception, ConsultaDadosCRM("11222333000181", "35", "4567"));
        ReiniciaServicos();
    }

    void crmLookUpNeedsNumberAndState_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<bool>("falta");
        QTest::newRow("both") << "4567" << "35" << false;
        QTest::newRow("no state") << "4567" << "" << true;
        QTest::newRow("no number") << "" << "35" << true;
    }
    void crmLookUpNeedsNumberAndState()
    {
        QFETCH(QString, numero);
        QFETCH(QString, uf);
        QFETCH(bool, falta);
        // Returns an empty text when both number and state are given, else the fixed request for
        // the CRM and state.
        const QString m = FaltaDadosConsultaCRM(numero, uf, "CRM");
        QCOMPARE(!m.isEmpty(), falta);
        if (falta)
            QCOMPARE(m, QString("Para consultar no banco de dados do Quivarel, informe o Nº do CRM e o Estado!"));
    }
};

QTEST_GUILESS_MAIN(TestPessoas)
#include "tst_pessoas.moc"
