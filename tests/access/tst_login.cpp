/*
 * Qt Test suite for login, for the permission table built from the side menu, and for the rules of
 * the person registers. Each test gets a fresh FixtureDb, created in init and dropped in cleanup.
 * Helper members insert people with hashed passwords, describe a fixed side menu and set the
 * global Usuario directly to simulate a session. Many tests read or write the permission file
 * named by Sistema.ArquivoPermissao, which is expected in the fixture's folder. ScriptedDialogs
 * captures the message boxes the code under test shows. The last test points the web services at a
 * FakeHttpServer and then calls ReiniciaServicos.
 */
#include "frame/Configuracao.h"
#include "access/Login.h"
#include "access/Permissoes.h"
#include "access/RegrasPessoas.h"
#include "frame/Municipio.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/db/Database.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"

#include <QFile>
#include <QtTest>

// Login, permissions and the rules of the person registers that log in.
class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    Database *m_db = nullptr;
    QHash<QString, QString> m_hashes;     // hashing is slow on purpose: once per password

    // The cache is keyed by plain text and, unlike the fixture, lives for the whole test object. A
    // password is therefore hashed once, and its hash is identical across rows and tests.
    QString hashDe(const QString &senha)
    {
        if (!m_hashes.contains(senha))
            m_hashes.insert(senha, PasswordHash::hash(senha));
        return m_hashes.value(senha);
    }

    qint64 pessoa(const QString &categoria, const QString &cpf, const QString &nome, const QString &senha = {},
                  const QString &logradouro = {})
    {
        return m_fx->pessoa(categoria, nome, cpf,
                            {{"DES_EMAIL", nome.toLower() + "@exemplo.com.br"},
                             {"DES_SENHA_OPERADOR", senha.isEmpty() ? QVariant() : QVariant(hashDe(senha))},
                             {"DES_LOGRADOURO", logradouro.isEmpty() ? QVariant() : QVariant(logradouro)}});
    }

    // Three groups plus a Sair header. The permission-access button and Sair carry
    // TagSemPermissao, and the Fale Conosco button is disabled; the tests expect these to be kept
    // out of the table. " Cliente " keeps its blanks so that caption trimming is exercised.
    static QVector<GrupoMenuLateral> menu()
    {
        return {
            {"gpCadastroPessoa", "Cadastro de Pessoas", 0,
             {{"btnCadResponsavelTecnico", "Responsável Técnico"}, {"btnCadCliente", " Cliente "},
              {"btnCadOperador", "Operador"}, {"btnCad_Permissao_Acesso", "Permissão de Acesso", TagSemPermissao}}},
            {"gpCadastroProduto", "Cadastro de Medicamento", 0,
             {{"btnFCad_Produto", "Medicamento"}, {"btnCad_DCB", "DCB"}}},
            {"gpFaleConosco", "Fale Conosco", 0, {{"btnFaleConosco", "Enviar E-mail", 0, false}}},
            {"bntSair", "Sair", TagSemPermissao, {}},
        };
    }

    // Sets the session user directly, without a password check and without applying permissions.
    // Tests call AplicarPermissoesUsuario themselves when they need permissions applied.
    void loginComo(const QString &categoria, const QString &cpf)
    {
        Usuario = TUsuario{"Fulano", cpf, categoria, {}};
    }

private slots:
    void init()
    {
        // A new fixture for every test function and every data row, so no people or files leak
        // from one test to the next.
        m_fx = std::make_unique<FixtureDb>();
        m_db = &m_fx->db();
    }
    void cleanup() { m_fx.reset(); }

    // --- permission table ---

    void numOrdem_data()
    {
        QTest::addColumn<int>("cabecalho");
        // A header numbered n gets (n+1)*100, and its button b adds b+1. For example, header 12,
        // button 2 gives 1300 + 3 = 1303.
        QTest::addColumn<int>("botao");   // -1: the header itself
        QTest::addColumn<int>("esperado");
        QTest::newRow("first header") << 0 << -1 << 100;
        QTest::newRow("its first button") << 0 << 0 << 101;
        QTest::newRow("its eighth button") << 0 << 7 << 108;
        QTest::newRow("second header") << 1 << -1 << 200;
        QTest::newRow("last header") << 12 << -1 << 1300;
        QTest::newRow("button of the last header") << 12 << 2 << 1303;
    }
    void numOrdem()
    {
        QFETCH(int, cabecalho);
        QFETCH(int, botao);
        QFETCH(int, esperado);
        // botao -1 selects NumOrdemCabecalho; any other value selects NumOrdemBotao.
        QCOMPARE(botao < 0 ? NumOrdemCabecalho(cabecalho) : NumOrdemBotao(cabecalho, botao), esperado);
    }

    void buildFromSideBar()
    {
        const TabelaModulos t = MontarTabelaPermissoes(menu());
        QStringList nomes;
        for (const TModulo &m : t.linhas)
            nomes << QString("%1:%2").arg(m.NomBotao).arg(m.NumOrdem);
        // Tagged and disabled components stay out; rows follow NUM_ORDEM.
        QCOMPARE(nomes, QStringList({"gpcadastropessoa:100", "btncadresponsaveltecnico:101", "btncadcliente:102",
                                     "btncadoperador:103", "gpcadastroproduto:200", "btnfcad_produto:201",
                                     "btncad_dcb:202", "gpfaleconosco:300"}));
        // localiza takes the lower-case name. The group caption gains three leading spaces, and
        // the button caption loses the menu's blanks.
        const TModulo *cliente = t.localiza("btncadcliente");
        QCOMPARE(cliente->NomGrupo, QString("   Cadastro de Pessoas"));
        QCOMPARE(cliente->NomModulo, QString("Cliente"));
        // A freshly built row allows both operators and technical responsibles.
        QVERIFY(cliente->SitOperador && cliente->SitResponsavelTecnico);
        QVERIFY(t.localiza("gpcadastropessoa")->cabecalho());

        // Saved, private, and read back identically.
        QCOMPARE(Sistema.ArquivoPermissao, m_fx->pasta().file("quivarel.seg"));
        // Only owner bits may be set on the file: no read or write for group or others.
        const auto perms = QFile::permissions(Sistema.ArquivoPermissao);
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
        // What carrega reads back must equal the table just built, which shows that
        // MontarTabelaPermissoes also wrote it.
        QCOMPARE(TabelaModulos::carrega(Sistema.ArquivoPermissao).linhas, t.linhas);
    }

    void rebuildKeepsSettingsAndDropsGoneCommands()
    {
        TabelaModulos t = MontarTabelaPermissoes(menu());
        t.localiza("btncad_dcb")->SitOperador = false;
        t.localiza("btncadcliente")->SitOperador = false;
        // Clearing pendente before grava makes the saved table count as already configured.
        t.pendente = false;
        t.grava(Sistema.ArquivoPermissao);

        auto semCliente = menu();
        // Index [0].botoes[1] is btnCadCliente in the first group.
        semCliente[0].botoes[1].habilitado = false;       // disabled: loses its row and its setting
        t = MontarTabelaPermissoes(semCliente);
        QVERIFY(!t.localiza("btncadcliente"));
        // Rows that survive the rebuild take their settings from the saved file, and the table
        // stays settled.
        QVERIFY(!t.localiza("btncad_dcb")->SitOperador);
        QVERIFY(!t.pendente);

        t = MontarTabelaPermissoes(menu());                // back again: allowed
        // The row returns at its default, allowed, and at its old position 102, instead of with
        // the false saved before it was dropped.
        QVERIFY(t.localiza("btncadcliente")->SitOperador);
        QCOMPARE(t.localiza("btncadcliente")->NumOrdem, 102);

        // A file written while a caption was misspelt shows the mended caption; its setting stays.
        t.localiza("btncad_dcb")->NomModulo = "Cadastro de DBC";
        t.grava(Sistema.ArquivoPermissao);
        t = MontarTabelaPermissoes(menu());
        // The caption comes from the menu, while SitOperador still comes from the file.
        QCOMPARE(t.localiza("btncad_dcb")->NomModulo, QString("DCB"));
        QVERIFY(!t.localiza("btncad_dcb")->SitOperador);
    }

    void lostTableDeniesOperatorsWhoAlreadyExist_data()
    {
        QTest::addColumn<bool>("corrompido");
        QTest::addColumn<bool>("comOperador");
        QTest::newRow("first start, nobody yet") << false << false;
        QTest::newRow("missing file, operators exist") << false << true;
        QTest::newRow("damaged file, operators exist") << true << true;
    }
    void lostTableDeniesOperatorsWhoAlreadyExist()
    {
        QFETCH(bool, corrompido);
        QFETCH(bool, comOperador);
        // A damaged file must be handled like a missing one.
        if (corrompido) {
            QFile f(m_fx->pasta().file("quivarel.seg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a table");
        }
        // A technical responsible always exists, so that someone can log in and settle the table.
        pessoa("RET", "11111111111", "Farmacêutica", "segredo");
        if (comOperador)
            pessoa("OPE", "22222222222", "Operador", "abc");
        // With no usable file the rebuilt table is pending until someone logs in.
        QVERIFY(MontarTabelaPermissoes(menu()).pendente);

        ScriptedDialogs dialogs;
        // Logging in as the technical responsible settles the pending table. On a first start
        // every row allows operators; when operators already exist every row denies them.
        QCOMPARE(EfetuaLogin(*m_db, "11111111111", "segredo"), ResultadoLogin::Entrou);
        const TabelaModulos t = TabelaModulos::carrega(Sistema.ArquivoPermissao);
        QVERIFY(!t.pendente);
        for (const TModulo &m : t.linhas)
            QCOMPARE(m.SitOperador, !comOperador);
        // Reset, not silently: the technical responsible is told, an operator learns why.
        QCOMPARE(t.redefinida, comOperador);
        // AvisaPermissoesRedefinidas reports whether it showed the reset notice, and it shows that
        // notice only for a table that was redefined.
        QCOMPARE(AvisaPermissoesRedefinidas(), comOperador);
        QCOMPARE(dialogs.texts(), comOperador ? QStringList{MsgPermissoesRedefinidas} : QStringList{});
        if (comOperador) {
            loginComo("OPE", "22222222222");
            AplicarPermissoesUsuario(menu());
            QVERIFY(!VerificaComandoPermitido("btnCadCliente"));
            // An operator refused under a reset table gets the specific explanation rather than
            // the generic denial.
            QCOMPARE(dialogs.lastText(), MsgPermissoesRedefinidasOperador);
        }
    }

    // --- login ---

    void login_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("suporte");     // support password configured ("" none)
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QString>("categoria");
        // Short names for the four results keep the data rows compact.
        const int ok = int(ResultadoLogin::Entrou), sup = int(ResultadoLogin::EntrouSuporte),
                  cpf = int(ResultadoLogin::CpfNaoCadastrado), senha = int(ResultadoLogin::SenhaInvalida);
        QTest::newRow("technical responsible") << "11111111111" << "Senha1" << "" << ok << "RET";
        QTest::newRow("operator") << "22222222222" << "abc" << "" << ok << "OPE";
        // The password check ignores case and surrounding blanks, so the stored "senha1" matches "
        // sENHA1 ".
        QTest::newRow("case and blanks ignored") << "11111111111" << "  sENHA1 " << "" << ok << "RET";
        // Case folding also covers accented letters: the stored "ação" matches "  AÇÃO".
        QTest::newRow("accented capitals") << "33333333333" << "  AÇÃO" << "" << ok << "OPE";
        // Dots and dashes are removed from the CPF before lookup.
        QTest::newRow("masked CPF text") << "222.222.222-22" << "abc" << "" << ok << "OPE";
        QTest::newRow("wrong password") << "11111111111" << "senha2" << "" << senha << "";
        QTest::newRow("empty password") << "11111111111" << "" << "" << senha << "";
        QTest::newRow("unknown CPF") << "99999999999" << "Senha1" << "" << cpf << "";
        // The CPF lookup is exact, not by prefix.
        QTest::newRow("prefix of a CPF") << "1111111" << "Senha1" << "" << cpf << "";
        // A client's CPF counts as not registered for login.
        QTest::newRow("client cannot log in") << "44444444444" << "x" << "" << cpf << "";
        QTest::newRow("empty CPF, no support password") << "" << "Senha1" << "" << cpf << "";
        // A blank CPF with the support password, matched ignoring blanks and case, enters support
        // mode under category RET.
        QTest::newRow("empty CPF, support password") << " " << " Suporte! " << "suporte!" << sup << "RET";
        // A blank CPF with any other password is just an unknown CPF.
        QTest::newRow("empty CPF, other password") << "" << "Senha1" << "suporte!" << cpf << "";
    }
    void login()
    {
        QFETCH(QString, cpf);
        QFETCH(QString, senha);
        QFETCH(QString, suporte);
        QFETCH(int, resultado);
        QFETCH(QString, categoria);
        pessoa("RET", "11111111111", "Farmacêutica", "senha1");
        pessoa("OPE", "22222222222", "Operador", "ABC");
        pessoa("OPE", "33333333333", "Acentuado", "ação");
        pessoa("CLI", "44444444444", "Cliente", "x");
        // The support password is stored as a hash in the services section of the configuration.
        if (!suporte.isEmpty())
            Configuracao::abre().writeString(Configuracao::SecServicos, Configuracao::KeySenhaSuporte,
                                            hashDe(suporte));

        QCOMPARE(int(EfetuaLogin(*m_db, cpf, senha)), resultado);
        QCOMPARE(Usuario.CodCategoriaPessoa, categoria);
        // ModoAdministrador must be true exactly for a support login, and false after every other
        // outcome.
        QCOMPARE(Sistema.ModoAdministrador, resultado == int(ResultadoLogin::EntrouSuporte));
        if (resultado == int(ResultadoLogin::Entrou)) {
            // The session keeps the CPF digits only, so "222.222.222-22" is stored as
            // "22222222222".
            QCOMPARE(Usuario.NumCpfCnpj, QString(cpf).remove('.').remove('-'));
            QVERIFY(Usuario.DesEmail.endsWith("@exemplo.com.br"));
        }
        if (resultado == int(ResultadoLogin::EntrouSuporte))
            QCOMPARE(Usuario.NomPessoa, QString("Administrador"));
    }

    void rememberedCpfIsPerMachine()
    {
        LembraCpf("11111111111");
        QCOMPARE(CpfLembrado(), QString("11111111111"));
        // The remembered CPF goes to the INI file in the fixture's configuration path, not to the
        // database.
        QVERIFY(QFile::exists(m_fx->pasta().configPath() + "QUIVAREL.INI"));
    }

    // --- applying permissions ---

    void operatorSeesOnlyWhatTheTableAllows()
    {
        TabelaModulos t = MontarTabelaPermissoes(menu());
        // Denying a header denies every button under it.
        t.localiza("gpcadastroproduto")->SitOperador = false;   // a whole header
        t.localiza("btncadoperador")->SitOperador = false;      // one button
        t.pendente = false;
        t.grava(Sistema.ArquivoPermissao);

        loginComo("OPE", "22222222222");
        // Until AplicarPermissoesUsuario runs in this session, the operator is refused even
        // commands the table allows.
        QVERIFY(!ComandoPermitido("btnCadCliente"));           // not applied in this session yet
        const PermissoesNegadas n = AplicarPermissoesUsuario(menu());
        QCOMPARE(n.grupos, QSet<QString>({"gpcadastroproduto"}));
        // The tagged btncad_permissao_acesso is denied to operators even though the table has no
        // row for it.
        QCOMPARE(n.botoes, QSet<QString>({"btncadoperador", "btnfcad_produto", "btncad_dcb", "btncad_permissao_acesso"}));
        QVERIFY(ComandoPermitido("btnCadCliente"));
        QVERIFY(!ComandoPermitido("btnCadOperador"));
        QVERIFY(!ComandoPermitido("btnCad_DCB"));                // under the denied header
        QVERIFY(!ComandoPermitido("btnCad_Permissao_Acesso"));
        // ComandoPermitido accepts mixed-case names, and the tagged Sair stays allowed.
        QVERIFY(ComandoPermitido("bntSair"));

        ScriptedDialogs dialogs;
        QVERIFY(!VerificaComandoPermitido("btnCadOperador"));
        // VerificaComandoPermitido shows MsgAcessoNegado when it refuses.
        QCOMPARE(dialogs.lastText(), MsgAcessoNegado);

        // A change made now takes effect at the next login only.
        t.localiza("btncadoperador")->SitOperador = true;
        t.grava(Sistema.ArquivoPermissao);
        // Changing the saved file does not alter the permissions already applied in this session.
        QVERIFY(!ComandoPermitido("btnCadOperador"));

        loginComo("OPE", "33333333333");                         // another operator, not applied yet
        // Switching user discards the applied permissions, so the new operator is refused until
        // they are applied again.
        QVERIFY(!ComandoPermitido("btnCadCliente"));
        loginComo("RET", "11111111111");
        // A technical responsible gets no denied buttons, the tagged one included.
        QVERIFY(AplicarPermissoesUsuario(menu()).botoes.isEmpty());
        QVERIFY(ComandoPermitido("btnCad_Permissao_Acesso"));
        Usuario = TUsuario{};
        // With an empty Usuario every command is refused.
        QVERIFY(!ComandoPermitido("btnCadCliente"));             // nobody logged in
    }

    void operatorWithoutTableGetsNothing()
    {
        // A fresh fixture has no permission file, so an operator is denied every group, and Sair
        // stays allowed.
        loginComo("OPE", "22222222222");
        const PermissoesNegadas n = AplicarPermissoesUsuario(menu());
        QVERIFY(n.grupos.contains("gpcadastropessoa") && n.grupos.contains("gpfaleconosco"));
        QVERIFY(!ComandoPermitido("btnCadCliente"));
        QVERIFY(ComandoPermitido("bntSair"));
    }

    void acessoResponsavelTecnico()
    {
        ScriptedDialogs dialogs;
        loginComo("RET", "1");
        // The argument only decides whether a refusal is announced. false refuses silently, and
        // true shows one Informação box.
        QVERIFY(AcessoResponsavelTecnico(true));
        loginComo("OPE", "2");
        QVERIFY(!AcessoResponsavelTecnico(false));
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(!AcessoResponsavelTecnico(true));
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown()[0].caption, QString("Informação"));
        QCOMPARE(dialogs.shown()[0].text, QString("Acesso Restrito a Responsável Técnico!"));
    }

    // --- person registers ---

    void cpfTypedInARegister()
    {
        const qint64 rt = pessoa("RET", "11111111111", "Farmacêutica", "senha1");
        const qint64 op = pessoa("OPE", "22222222222", "Operador", "abc");
        pessoa("CLI", "33333333333", "Cliente");

        // A CPF typed in the RET register that belongs to an operator leads to an offer to convert
        // that operator's record.
        AcaoCpf a = AnalisaCpfLogin(*m_db, "RET", "22222222222", 0);
        QCOMPARE(a.tipo, AcaoCpf::PerguntarConversao);
        QCOMPARE(a.numPessoa, op);
        QCOMPARE(a.mensagem, QString("CPF já cadastrado como operador.\n\r\n\rDeseja alterá-lo para Responsável Técnico ?"));
        a = AnalisaCpfLogin(*m_db, "OPE", "11111111111", 0);
        QCOMPARE(a.tipo, AcaoCpf::PerguntarConversao);
        QCOMPARE(a.numPessoa, rt);
        QCOMPARE(a.mensagem, QString("CPF já cadastrado como Responsável Técnico.\n\r\n\rDeseja alterá-lo para Operador ?"));

        // The two "already registered" messages differ by a final period between the RET and OPE
        // registers.
        a = AnalisaCpfLogin(*m_db, "RET", "11111111111", 0);
        QCOMPARE(a.tipo, AcaoCpf::AbrirExistente);
        QCOMPARE(a.mensagem, QString("CPF já cadastrado."));
        a = AnalisaCpfLogin(*m_db, "OPE", "22222222222", 0);
        QCOMPARE(a.tipo, AcaoCpf::AbrirExistente);
        QCOMPARE(a.mensagem, QString("CPF já cadastrado"));

        // Passing the record's own number excludes that record, so editing it reports nothing.
        QCOMPARE(AnalisaCpfLogin(*m_db, "RET", "11111111111", rt).tipo, AcaoCpf::Nenhuma);   // itself
        QCOMPARE(AnalisaCpfLogin(*m_db, "OPE", "33333333333", 0).tipo, AcaoCpf::Nenhuma);    // a client
        // A nine-digit prefix of an existing CPF matches nobody.
        QCOMPARE(AnalisaCpfLogin(*m_db, "OPE", "2222222222", 0).tipo, AcaoCpf::Nenhuma);     // a prefix
    }

    void technicalResponsibleKeptFromOperators_data()
    {
        QTest::addColumn<QString>("quem");        // OPE, RET or support mode
        QTest::addColumn<bool>("outroRt");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("operator") << "OPE" << true << MsgSomenteResponsavelAltera;
        QTest::newRow("operator, last one") << "OPE" << false << MsgSomenteResponsavelAltera;
        QTest::newRow("technical responsible") << "RET" << true << "";
        QTest::newRow("technical responsible, last one") << "RET" << false << MsgUltimoResponsavel;
        QTest::newRow("support mode") << "SUP" << true << "";
        QTest::newRow("support mode, last one") << "SUP" << false << MsgUltimoResponsavel;
    }
    void technicalResponsibleKeptFromOperators()
    {
        QFETCH(QString, quem);
        QFETCH(bool, outroRt);
        QFETCH(QString, mensagem);
        const qint64 rt = pessoa("RET", "11111111111", "Farmacêutica", "senha1");
        if (outroRt)
            pessoa("RET", "52998224725", "Outra", "senha2");
        pessoa("OPE", "22222222222", "Operador", "abc");
        // AtivaUsuarioAdministrador stands for support mode. The other rows log in as the
        // operator, or as the second RET, who exists only when outroRt is set.
        if (quem == "SUP")
            AtivaUsuarioAdministrador();
        else
            loginComo(quem, quem == "OPE" ? "22222222222" : "52998224725");
        // An operator is refused before the count is considered. RET and support are refused only
        // when rt is the last technical responsible, with MsgUltimoResponsavel.
        QCOMPARE(RecusaMudancaResponsavel(*m_db, Usuario, rt), mensagem);
    }

    void convertedPersonKeepsPassword_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::newRow("operator to technical responsible") << "OPE" << "RET";
        QTest::newRow("technical responsible to operator") << "RET" << "OPE";
    }
    void convertedPersonKeepsPassword()
    {
        QFETCH(QString, de);
        QFETCH(QString, para);
        const qint64 id = pessoa(de, "22222222222", "Convertido", "minha");
        const AcaoCpf a = AnalisaCpfLogin(*m_db, para, "22222222222", 0);
        QCOMPARE(a.tipo, AcaoCpf::PerguntarConversao);
        // Opened for editing and saved with the password fields left empty.
        loginComo("RET", "11111111111");
        const QString atual = m_db->scalar("SELECT DES_SENHA_OPERADOR FROM PESSOA WHERE NUM_PESSOA = ?", {a.numPessoa}).toString();
        // Empty password fields on an existing record keep the current hash, so the converted
        // person still logs in with the old password.
        const QString gravar = SenhaParaGravar("", "", atual, false, PodeAlterarSenha(Usuario, "22222222222"));
        m_db->exec("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = ?, DES_SENHA_OPERADOR = ? WHERE NUM_PESSOA = ?",
                   {para, gravar, a.numPessoa});
        // The conversion updates the same row; no second person is created.
        QCOMPARE(m_db->scalar("SELECT count(*) FROM PESSOA").toInt(), 1);
        QCOMPARE(a.numPessoa, id);
        Usuario = TUsuario{};
        QCOMPARE(EfetuaLogin(*m_db, "22222222222", "MINHA"), ResultadoLogin::Entrou);
        QCOMPARE(Usuario.CodCategoriaPessoa, para);
    }

    void addressCopyFillsOnlyWhatIsFree()
    {
        // The older client record is inserted with raw SQL so that it carries a full address and a
        // municipality code.
        m_db->exec("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NUM_CPF_CNPJ, NOM_PESSOA, DES_LOGRADOURO, DES_NUMERO,"
                   " NUM_CEP, NUM_FONE, DES_EMAIL, COD_MUNICIPIO) VALUES ('CLI', '55555555555', 'Cliente Antigo',"
                   " 'Rua A', '10', '74000000', '6233334444', 'cli@x.com', 5208707)");
        pessoa("MED", "55555555555", "Sem endereço");

        // A new record: everything still empty or at its default is filled.
        QVariantMap atuais{{"COD_MUNICIPIO", 1}, {"NUM_FONE", "62999990000"}};
        // Current values that equal the given defaults, here COD_MUNICIPIO 1, count as free. The
        // stored 5208707 therefore replaces them, while the typed NUM_FONE is kept.
        QVariantMap c = EnderecoParaCopiar(*m_db, "55555555555", 0, atuais, {{"COD_MUNICIPIO", 1}});
        QCOMPARE(c.value("NOM_PESSOA").toString(), QString("Cliente Antigo"));
        QCOMPARE(c.value("DES_LOGRADOURO").toString(), QString("Rua A"));
        QCOMPARE(c.value("COD_MUNICIPIO").toInt(), 5208707);
        QVERIFY(!c.contains("NUM_FONE"));          // typed by the user
        QVERIFY(!c.contains("DES_BAIRRO"));        // never copied

        // An existing record keeps what it has.
        atuais = {{"NOM_PESSOA", "Meu Nome"}, {"DES_LOGRADOURO", "Rua B"}};
        // A non-zero record number marks an existing record. Its filled fields are kept, and only
        // empty ones such as DES_NUMERO are copied.
        c = EnderecoParaCopiar(*m_db, "55555555555", 99, atuais);
        QVERIFY(!c.contains("NOM_PESSOA") && !c.contains("DES_LOGRADOURO"));
        QCOMPARE(c.value("DES_NUMERO").toString(), QString("10"));

        // An unknown CPF gives an empty map.
        QVERIFY(EnderecoParaCopiar(*m_db, "66666666666", 0, {}).isEmpty());
    }

    void whoMayChangeWhichPassword_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("cpfUsuario");
        QTest::addColumn<QString>("cpfRegistro");
        QTest::addColumn<bool>("pode");
        QTest::newRow("operator, own") << "OPE" << "22222222222" << "22222222222" << true;
        // The record's CPF mask is ignored when it is compared with the operator's own CPF.
        QTest::newRow("operator, own masked") << "OPE" << "22222222222" << "222.222.222-22" << true;
        QTest::newRow("operator, another") << "OPE" << "22222222222" << "33333333333" << false;
        QTest::newRow("technical responsible, any") << "RET" << "11111111111" << "33333333333" << true;
        // With nobody logged in, no password may be changed.
        QTest::newRow("nobody logged in") << "" << "" << "" << false;
    }
    void whoMayChangeWhichPassword()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, cpfUsuario);
        QFETCH(QString, cpfRegistro);
        QFETCH(bool, pode);
        QCOMPARE(PodeAlterarSenha(TUsuario{"x", cpfUsuario, categoria, {}}, cpfRegistro), pode);
    }

    void passwordToStore_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<bool>("novo");
        QTest::addColumn<bool>("pode");
        QTest::addColumn<QString>("erro");      // "" stores; "=" keeps the current hash
        // The confirmation matches ignoring case and blanks, as at login.
        QTest::newRow("new, typed twice") << "Nova" << " nova" << true << true << "";
        QTest::newRow("new, empty") << "" << "" << true << true << MsgSenhaObrigatoria;
        QTest::newRow("new, different") << "a" << "b" << true << true << MsgSenhasNaoConferem;
        // When a record is changed, leaving both fields empty keeps the stored hash.
        QTest::newRow("change, empty keeps") << "" << "" << false << true << "=";
        QTest::newRow("change, typed twice") << "outra" << "OUTRA" << false << true << "";
        QTest::newRow("change, confirmation missing") << "outra" << "" << false << true << MsgSenhasNaoConferem;
        QTest::newRow("another operator's, untouched") << "" << "" << false << false << "=";
        // Typing a password for another operator's record raises MsgSenhaDeOutroOperador, while
        // leaving it untouched keeps the hash.
        QTest::newRow("another operator's, typed") << "x" << "x" << false << false << MsgSenhaDeOutroOperador;
    }
    void passwordToStore()
    {
        QFETCH(QString, senha);
        QFETCH(QString, confirmacao);
        QFETCH(bool, novo);
        QFETCH(bool, pode);
        QFETCH(QString, erro);
        // Each row starts from a hash of "antiga", so a kept hash can be compared exactly.
        const QString atual = PasswordHash::hash("antiga");
        try {
            const QString gravar = SenhaParaGravar(senha, confirmacao, atual, novo, pode);
            // If no exception is thrown, the row fails unless it expected storing or keeping, and
            // the expected message is printed.
            QVERIFY2(erro.isEmpty() || erro == "=", qPrintable(erro));
            if (erro == "=")
                QCOMPARE(gravar, atual);
            else
                QVERIFY(PasswordHash::verify(senha, gravar));
        } catch (const Error &e) {
            // Rows that expect an error pass only when the thrown message is exactly that one.
            QCOMPARE(e.message(), erro);
        }
    }

    // --- establishment ---

    void establishmentSaveChecks_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("mensagem");
        // Mask characters in the CEP are ignored, so "74000-000" is valid.
        QTest::newRow("valid") << "11222333000181" << "74000-000" << "";
        // Letters are accepted in the CNPJ, along with its mask.
        QTest::newRow("alphanumeric CNPJ") << "12.ABC.345/01DE-35" << "74000000" << "";
        QTest::newRow("invalid CNPJ") << "11222333000182" << "74000000" << MsgCnpjInvalido;
        QTest::newRow("empty CNPJ") << "" << "74000000" << MsgCnpjInvalido;
        // Blanks are trimmed before the CEP's length is checked, so " 7400000 " has seven digits
        // and is too short.
        QTest::newRow("short CEP") << "11222333000181" << " 7400000 " << MsgCepCurto;
        QTest::newRow("empty CEP") << "11222333000181" << "" << MsgCepCurto;
    }
    void establishmentSaveChecks()
    {
        QFETCH(QString, cnpj);
        QFETCH(QString, cep);
        QFETCH(QString, mensagem);
        QCOMPARE(ValidaGravacaoEstabelecimento(cnpj, cep), mensagem);
    }

    void municipalityDisplayAndMakerData()
    {
        // A null, zero or unknown municipality shows placeholders instead of failing.
        QCOMPARE(DescreveMunicipio(*m_db, QVariant()).municipio, QString("???"));
        QCOMPARE(DescreveMunicipio(*m_db, 0).uf, QString("??"));
        QCOMPARE(DescreveMunicipio(*m_db, 123).municipio, QString("???"));
        const DescricaoMunicipio d = DescreveMunicipio(*m_db, 5208707);
        QCOMPARE(d.municipio, QString("Goiânia"));
        QCOMPARE(d.uf, QString("GO"));

        QVERIFY(!EstabelecimentoCadastrado(*m_db));
        pessoa("EST", "11222333000181", "Farmácia");
        // The establishment counts as registered once a person of category EST exists.
        QVERIFY(EstabelecimentoCadastrado(*m_db));

        const QVariantMap r{{"NOM_PESSOA", "Razão"}, {"DES_LOGRADOURO", "Rua"}, {"DES_NUMERO", "1"},
                            {"DES_BAIRRO", "Centro"}, {"NUM_CEP", "74000000"}, {"COD_MUNICIPIO", 5208707},
                            {"NOM_FANTASIA", "Fantasia"}, {"NOM_SIGLA", "FS"}};
        // The field order is fixed. Fields missing from the map become empty strings, at the fifth
        // and at the eighth to tenth places.
        QCOMPARE(DadosEmpresaParaEnvio("11222333000181", r),
                 QStringList({"11222333000181", "Razão", "Rua", "1", "", "Centro", "74000000", "", "", "",
                              "5208707", "Fantasia", "FS"}));
    }

    void makerServiceReceivesTheEstablishment()
    {
        FakeHttpServer servidor;
        // Port 3000 becomes the services' address, and both configuration loads below read it
        // again.
        servidor.apontaServicos(3000);
        Configuracao::carregaServicos();
        CarregaConfiguracaoServicos();
        // A canned SOAP reply is queued so that the call can finish.
        servidor.enqueue(FakeHttpServer::ok(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<ns1:setDadosEmpressaResponse xmlns:ns1=\"urn:quivarelwsdl\"><return>ok</return>"
            "</ns1:setDadosEmpressaResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
        EnviaDadosEmpresa({"11222333000181", "Razão & Cia", "5208707"});
        QCOMPARE(servidor.requestCount(), 1);
        const FakeHttpServer::Request r = servidor.requests().first();
        QVERIFY(r.path.endsWith("webservice/quivarelwsdl.php"));
        QCOMPARE(r.soapOperation(), QString("setDadosEmpressa"));
        const QString corpo = QString::fromLatin1(r.body);
        // Parameters are sent in order and XML-escaped, so "&" arrives as "&amp;".
        QVERIFY(corpo.indexOf("11222333000181") < corpo.indexOf("Raz\u00e3o &amp; Cia"));
        QVERIFY(corpo.indexOf("Raz\u00e3o &amp; Cia") < corpo.indexOf("5208707"));

        servidor.enqueue(FakeHttpServer::dropped());
        // A dropped connection must raise an exception rather than return quietly.
        QVERIFY_THROWS_EXCEPTION(std::exception, EnviaDadosEmpresa({"x"}));
        // Resets the service state that this test pointed at the fake server.
        ReiniciaServicos();
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
