/*
 * Qt test of the establishment, technical-responsible and operator registration windows, driven
 * through their actions and editors rather than through the database. Before each test slot, init
 * builds a fresh fixture database, a scripted dialog recorder and a fake HTTP server whose default
 * SOAP reply answers setDadosEmpressa with ok; cleanup tears them down after each slot. Tests set
 * the globals Usuario and Sistema to choose who is logged in and how the program runs. Each test
 * then checks three things: the PESSOA rows, the texts the recorder captured, and the requests the
 * fake server received.
 */
#include "frame/Funcoes.h"
#include "access/Login.h"
#include "access/RegrasPessoas.h"
#include "frame/Segredos.h"
#include "frame/Configuracao.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "frame/windows/CampoMunicipio.h"
#include "access/windows/uCad_Estabelecimento.h"
#include "access/windows/uCad_Operador.h"
#include "access/windows/uCad_Responsavel_Tecnico.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// The establishment, technical-responsible and operator registers.
class TestLoginCadastros : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Records every dialog text and kind shown, and supplies the queued answers to confirmations;
    // tests read texts(), lastText() and shown().
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Receives every web-service call, so tests can count requests or read their SOAP bodies.
    std::unique_ptr<FakeHttpServer> m_servidor;

    // The texts of the array the maker's service received, in order.
    QStringList enviados() const
    {
        // Only setDadosEmpressa calls count; any other request the windows make is skipped.
        QStringList itens;
        for (const FakeHttpServer::Request &r : m_servidor->requests()) {
            if (r.soapOperation() != "setDadosEmpressa")
                continue;
            // The second alternative matches a self-closing item, whose capture 1 is empty, so it
            // still adds an empty string and keeps positions aligned; e.g. `<item>Rua
            // 1</item><item/>` yields "Rua 1", "".
            static const QRegularExpression item("<item[^>]*>([^<]*)</item>|<item[^>]*/>");
            auto it = item.globalMatch(QString::fromLatin1(r.body));
            while (it.hasNext())
                itens << it.next().captured(1);
        }
        // Items from several matching requests are concatenated in arrival order.
        return itens;
    }

    // Counts PESSOA rows of one category code, such as EST, RET or OPE.
    int conta(const QString &categoria)
    {
        return m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = ?", {categoria}).toInt();
    }

private slots:
    // Runs before every test slot, so no test sees rows, dialogs or requests left by another.
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        m_servidor = std::make_unique<FakeHttpServer>();
        // The server is pointed at before the service configuration is loaded on the next two
        // lines.
        m_servidor->apontaServicos(3000);
        Configuracao::carregaServicos();
        CarregaConfiguracaoServicos();
        // Every call succeeds with this reply unless a test replaces it, as the failure test does
        // with dropped().
        m_servidor->setDefaultReply(FakeHttpServer::ok(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<ns1:setDadosEmpressaResponse xmlns:ns1=\"urn:quivarelwsdl\"><return>ok</return>"
            "</ns1:setDadosEmpressaResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    }
    // Runs after every slot: services are reset first, then the objects are destroyed in the
    // reverse order of their creation in init.
    void cleanup()
    {
        ReiniciaServicos();
        m_servidor.reset();
        m_dialogs.reset();
        m_fx.reset();
    }

    // --- establishment ---

    void establishmentSaveRules_data()
    {
        // campo names a field to override in the valid establishment, valor is its value, and
        // mensagem is the expected refusal text; an empty mensagem means the save must succeed.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("valid") << "" << "" << "";
        // Seven digits instead of the eight of the valid CEP used below.
        QTest::newRow("short CEP") << "NUM_CEP" << "7400000" << MsgCepCurto;
        // Same number as the valid CNPJ except its last digit.
        QTest::newRow("invalid CNPJ") << "NUM_CPF_CNPJ" << "11222333000182" << MsgCnpjInvalido;
    }
    void establishmentSaveRules()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        // Opens with no parent; each test closes the window itself.
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        // The delete button is hidden when the register opens.
        QVERIFY(!w->btnExcluir->isVisible());
        w->actNovoExecute();
        // A new record is preset to category EST and SIT_DISTRIBUIDOR "N" before any field is
        // filled.
        QCOMPARE(w->qryEdicao->fieldByName("COD_CATEGORIA_PESSOA").toString(), QString("EST"));
        QCOMPARE(w->qryEdicao->fieldByName("SIT_DISTRIBUIDOR").toString(), QString("N"));
        QVariantMap v = FixtureDb::estabelecimentoValido();
        if (!campo.isEmpty())
            v.insert(campo, valor);
        FixtureDb::preenche(w, v);
        const bool gravou = w->actGravarExecute();
        // Saving must succeed exactly when no message is expected for the row.
        QCOMPARE(gravou, mensagem.isEmpty());
        QCOMPARE(conta("EST"), gravou ? 1 : 0);
        if (!gravou) {
            QVERIFY(m_dialogs->texts().contains(mensagem));
            // A refused save leaves the record in edit and sends nothing to the maker's service.
            QVERIFY(w->qryEdicao->isEditing());
            QVERIFY(enviados().isEmpty());
        } else {
            // Reloaded and reported to the maker, in the service's order.
            QCOMPARE(Estabelecimento.NumCpfCnpj, QString("11222333000181"));
            // Thirteen values in fixed order; the empty ones come from empty or self-closing
            // items.
            QCOMPARE(enviados(), QStringList({"11222333000181", "Farmácia Central Ltda", "Rua 1", "10", "", "Centro",
                                              "74000000", "6232223333", "", "", "5208707", "Central", "FC"}));
            // The municipality editor shows the name and state for the saved code.
            QCOMPARE(w->municipio->fldMunicipio->text(), QString("Goiânia"));
            QCOMPARE(w->municipio->fldUf->text(), QString("GO"));
            // The CNPJ is fixed from now on.
            w->actAlterarExecute();
            // Once saved, the CNPJ cannot be edited on Alterar.
            QVERIFY(!w->fldCnpj->isEnabled());
            w->actCancelarExecute();
            // A second one is refused.
            m_dialogs->clear();
            w->actNovoExecute();
            // Only one establishment may exist: Novo shows only this message, returns to the
            // search tab and opens no edit.
            QCOMPARE(m_dialogs->texts(), QStringList{MsgUmEstabelecimento});
            QCOMPARE(w->pgControl->currentWidget(), w->abaPesquisa);
            QVERIFY(!w->qryEdicao->isEditing());
        }
        w->close();
    }

    // A click anywhere into an empty masked editor types from its first position; a filled one keeps
    // the position clicked.
    void maskedEditorTakesTypingFromItsStart_data()
    {
        // editor is the object name of the QLineEdit, digitado the keys typed and guardado the
        // text expected once mask characters are stripped.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("guardado");
        QTest::newRow("CNPJ") << "fldCnpj" << "11222333000181" << "11222333000181";
        // Lowercase letters typed into the CNPJ are kept as uppercase.
        QTest::newRow("alphanumeric CNPJ") << "fldCnpj" << "12abc34501de35" << "12ABC34501DE35";
        QTest::newRow("CEP") << "fldCep" << "74000000" << "74000000";
    }
    void maskedEditorTakesTypingFromItsStart()
    {
        QFETCH(QString, editor);
        QFETCH(QString, digitado);
        QFETCH(QString, guardado);
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->actNovoExecute();
        auto *edit = w->findChild<QLineEdit *>(editor);
        // Clicks near the right end of the empty editor; the cursor must still land at position 0.
        const QPoint fim(edit->width() - 4, edit->height() / 2);
        QTest::mouseClick(edit, Qt::LeftButton, {}, fim);
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->cursorPosition(), 0);
        QTest::keyClicks(edit, digitado);
        // Removing everything but digits and capitals drops the mask's punctuation and
        // placeholders.
        QCOMPARE(edit->text().remove(QRegularExpression("[^0-9A-Z]")), guardado);
        // Now filled, a click in the middle keeps a cursor position past the start.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
        QVERIFY(edit->cursorPosition() > 0);

        // Entered by the keyboard while empty: the cursor goes to the start too.
        edit->clear();
        w->fldRazaoSocial->setFocus();
        // The cursor is deliberately left at the end before focus returns by Tab.
        edit->setCursorPosition(edit->displayText().size());
        edit->setFocus(Qt::TabFocusReason);
        // QTRY_COMPARE polls until the cursor reaches 0 or the timeout expires.
        QTRY_COMPARE(edit->cursorPosition(), 0);
        w->actCancelarExecute();
        w->close();
    }

    // The first screen typed through with Tab: CNPJ, then the company name, then the trade name.
    void establishmentTabFollowsTheForm()
    {
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        w->show();
        w->activateWindow();
        // Waits until the window is active so clicks and key presses reach the focused editor.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        QTRY_VERIFY(w->fldCnpj->hasFocus());
        QTest::keyClicks(w->fldCnpj, "11222333000181");
        QTest::keyClick(w->fldCnpj, Qt::Key_Tab);
        // A single Tab from the CNPJ must reach the company name.
        QVERIFY(w->fldRazaoSocial->hasFocus());
        QTest::keyClicks(w->fldRazaoSocial, "Farmacia Central Ltda");
        QTest::keyClick(w->fldRazaoSocial, Qt::Key_Tab);
        QVERIFY(w->fldNomFantasia->hasFocus());
        QTest::keyClicks(w->fldNomFantasia, "Central");
        QCOMPARE(w->fldRazaoSocial->text(), QString("Farmacia Central Ltda"));
        QCOMPARE(w->fldNomFantasia->text(), QString("Central"));
        // Typing a valid CNPJ and tabbing on raises no dialog.
        QVERIFY(m_dialogs->texts().isEmpty());
        // A yes answer is queued before closing with the new record still in edit.
        m_dialogs->answerConfirm(true);
        w->close();
    }

    void establishmentReportFailureKeepsTheRow_data()
    {
        // suporte sets Sistema.ModoAdministrador and online sets Sistema.Online.
        QTest::addColumn<bool>("suporte");
        QTest::addColumn<bool>("online");
        // Online and not in support mode: the failed report is reported to the user.
        QTest::newRow("maker fails") << false << true;
        QTest::newRow("support mode sends nothing") << true << true;
        // Off line a failure is what the user expects: nothing is said of the remote update.
        QTest::newRow("off line, not told") << false << false;
    }
    // With every reply dropped, the local save must still succeed and keep its row.
    void establishmentReportFailureKeepsTheRow()
    {
        QFETCH(bool, suporte);
        QFETCH(bool, online);
        Sistema.ModoAdministrador = suporte;
        Sistema.Online = online;
        m_servidor->setDefaultReply(FakeHttpServer::dropped());
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        w->actNovoExecute();
        // A new establishment starts with a municipality already filled.
        QCOMPARE(w->municipio->fldMunicipio->text().isEmpty(), false);
        FixtureDb::preenche(w, FixtureDb::estabelecimentoValido());
        QVERIFY(w->actGravarExecute());
        QCOMPARE(conta("EST"), 1);
        // The failure message appears only when not in support mode and online; e.g. the first row
        // gives !false && true, which is true.
        QCOMPARE(m_dialogs->texts().contains(MsgFalhaAtualizarRemoto), !suporte && online);
        // The success message is shown in every row, even when the report fails.
        QVERIFY(m_dialogs->texts().contains(QStringLiteral("Dados Gravados com Sucesso!!")));
        // Support mode makes no request at all; the other two rows, off line included, send at
        // least one.
        QCOMPARE(m_servidor->requestCount() == 0, suporte);
        w->close();
        // Online is set back to false after the test.
        Sistema.Online = false;
    }

    void recordWithoutMunicipalityShowsQuestionMarks()
    {
        // A stored establishment whose COD_MUNICIPIO is null.
        m_fx->estabelecimento({}, {{"COD_MUNICIPIO", QVariant()}});
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        // The fixture holds a single PESSOA row, so this returns its key.
        w->EditarRegistro(m_fx->db().scalar("SELECT NUM_PESSOA FROM PESSOA").toInt());
        QCOMPARE(w->municipio->fldMunicipio->text(), QString("???"));
        QCOMPARE(w->municipio->fldUf->text(), QString("??"));
        w->actCancelarExecute();
        w->close();
    }

    // --- technical responsible and operator ---

    void operatorRegisterStoresAHash()
    {
        m_fx->estabelecimento();
        // The logged-in user is a technical responsible (category RET).
        Usuario = TUsuario{"Farmacêutica", "52998224725", "RET", {}};
        auto *w = TfCad_Operador::Abre(nullptr);
        w->actNovoExecute();
        // A new operator starts with document type 2, issuer SSP and municipality code 3550308.
        QCOMPARE(w->qryEdicao->fieldByName("SEQ_TIPO_DOCUMENTO").toInt(), 2);
        QCOMPARE(w->qryEdicao->fieldByName("DES_SIGLA_ORGAO_EMISSOR").toString(), QString("SSP"));
        QCOMPARE(w->qryEdicao->fieldByName("COD_MUNICIPIO").toInt(), 3550308);
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "11144477735"}, {"NOM_PESSOA", "Operadora"}});
        w->fldSenha->setText("Abc1");
        // "Abc1" and "abc2" differ beyond letter case, so the save is refused with the mismatch
        // message.
        w->edtConfirmaSenha->setText("abc2");
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), MsgSenhasNaoConferem);
        // "abc1" against "Abc1" is accepted, so the confirmation comparison ignores case.
        w->edtConfirmaSenha->setText("abc1");
        QVERIFY(w->actGravarExecute());
        const QString hash = m_fx->db().scalar("SELECT DES_SENHA_OPERADOR FROM PESSOA WHERE NUM_CPF_CNPJ = '11144477735'").toString();
        // The stored value is a password hash, not the typed text.
        QVERIFY(PasswordHash::isHash(hash));
        QCOMPARE(m_fx->db().scalar("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_CPF_CNPJ = '11144477735'").toString(), QString("OPE"));
        // Logging in with "ABC1" succeeds, so the password is also case-insensitive at login.
        QCOMPARE(EfetuaLogin(m_fx->db(), "11144477735", "ABC1"), ResultadoLogin::Entrou);
        w->close();
    }

    void conversionBothWays_data()
    {
        // de is the category the existing person starts in; the test opens the register of the
        // other category.
        QTest::addColumn<QString>("de");
        QTest::newRow("operator becomes technical responsible") << "OPE";
        QTest::newRow("technical responsible becomes operator") << "RET";
    }
    void conversionBothWays()
    {
        QFETCH(QString, de);
        m_fx->estabelecimento();
        // The person to convert, with password "minha".
        const int id = m_fx->pessoa(de, "Pessoa", "39053344705", {{"DES_SENHA_OPERADOR", PasswordHash::hash("minha")}});
        m_fx->pessoa("RET", "Farmacêutica", "52998224725");
        Usuario = TUsuario{"Farmacêutica", "52998224725", "RET", {}};
        // The static_cast gives both branches of the conditional the common base type.
        TfCad_PessoaLogin *w = de == "OPE"
            ? static_cast<TfCad_PessoaLogin *>(TfCad_Responsavel_Tecnico::Abre(nullptr))
            : TfCad_Operador::Abre(nullptr);
        const QString para = de == "OPE" ? "RET" : "OPE";
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "39053344705"}});
        // Yes is queued before leaving the CPF so the conversion question is accepted.
        m_dialogs->answerConfirm(true);
        w->fldCpfExit();
        // Leaving the CPF asks a confirmation, and accepting it loads the existing row into the
        // edit under its own key.
        QCOMPARE(m_dialogs->shown().last().kind, QString("confirm"));
        QVERIFY(m_dialogs->lastText().startsWith(de == "OPE" ? "CPF já cadastrado como operador." : "CPF já cadastrado como Responsável Técnico."));
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), id);
        QVERIFY(w->qryEdicao->isEditing());
        QVERIFY(w->fldSenha->text().isEmpty());          // never the stored password
        // Saving as technical responsible also needs the issuing state, document, e-mail and
        // municipality.
        if (para == "RET")
            FixtureDb::preenche(w, {{"COD_UF_ORGAO_EMISSOR", 52}, {"NUM_DOCUMENTO", "1234"}, {"DES_EMAIL", "p@x.com"},
                         {"COD_MUNICIPIO", 5208707}});
        QVERIFY(w->actGravarExecute());
        // The conversion updates the row in place instead of adding a second one.
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE NUM_CPF_CNPJ = '39053344705'").toInt(), 1);
        QCOMPARE(m_fx->db().scalar("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?", {id}).toString(), para);
        // "Minha" against the stored "minha" logs in, and the login sets Usuario to the new
        // category.
        QCOMPARE(EfetuaLogin(m_fx->db(), "39053344705", "Minha"), ResultadoLogin::Entrou);
        QCOMPARE(Usuario.CodCategoriaPessoa, para);
        w->close();
    }

    // An operator cannot demote or delete the technical responsible, nor can anyone the last one.
    void technicalResponsibleStaysOutOfOperatorsReach()
    {
        // The current user is an operator, who must not touch the technical responsible's row.
        m_fx->estabelecimento();
        const int rt = m_fx->pessoa("RET", "Farmacêutica", "52998224725", {{"DES_SENHA_OPERADOR", PasswordHash::hash("rt")}});
        m_fx->pessoa("OPE", "Eu", "11144477735", {{"DES_SENHA_OPERADOR", PasswordHash::hash("eu")}});
        Usuario = TUsuario{"Eu", "11144477735", "OPE", {}};
        auto *op = TfCad_Operador::Abre(nullptr);
        op->actNovoExecute();
        FixtureDb::preenche(op, {{"NUM_CPF_CNPJ", "52998224725"}});
        m_dialogs->answerConfirm(true);
        op->fldCpfExit();
        // The queued yes is never used: only this single message is shown.
        QCOMPARE(m_dialogs->texts(), QStringList{MsgSomenteResponsavelAltera});   // told, never asked
        // The typed CPF is cleared, so the save that follows is refused.
        QVERIFY(op->qryEdicao->fieldByName("NUM_CPF_CNPJ").isNull());
        QVERIFY(!op->actGravarExecute());
        op->actCancelarExecute();
        // Opened by its key in the operator register, the row still is not saved as an operator's.
        op->EditarRegistro(rt);
        QVERIFY(!op->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), MsgSomenteResponsavelAltera);
        op->actCancelarExecute();
        op->close();

        // The technical-responsible register refuses deletion by the operator, still the current
        // user.
        auto *w = TfCad_Responsavel_Tecnico::Abre(nullptr);
        w->EditarRegistro(rt);
        w->actCancelarExecute();
        // Two yes answers are queued for the delete confirmations.
        m_dialogs->answerConfirm(true);
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(m_dialogs->lastText(), MsgSomenteResponsavelAltera);
        // Not even the technical responsible deletes the last one.
        Usuario = TUsuario{"Farmacêutica", "52998224725", "RET", {}};
        w->actExcluirExecute();
        QCOMPARE(m_dialogs->lastText(), MsgUltimoResponsavel);
        // The single technical responsible survives both delete attempts.
        QCOMPARE(conta("RET"), 1);
        w->close();
    }

    void operatorChangesOnlyOwnPassword()
    {
        m_fx->estabelecimento();
        const int eu = m_fx->pessoa("OPE", "Eu", "11144477735", {{"DES_SENHA_OPERADOR", PasswordHash::hash("eu")}});
        const int outro = m_fx->pessoa("OPE", "Outro", "12345678909", {{"DES_SENHA_OPERADOR", PasswordHash::hash("outro")}});
        Usuario = TUsuario{"Eu", "11144477735", "OPE", {}};
        auto *w = TfCad_Operador::Abre(nullptr);

        // Another operator's row opens with the password disabled; its other fields can still be
        // saved.
        w->EditarRegistro(outro);
        QVERIFY(!w->fldSenha->isEnabled());
        FixtureDb::preenche(w, {{"NUM_FONE", "62999990000"}});
        QVERIFY(w->actGravarExecute());
        // The other operator's password is unchanged; this login also replaces Usuario with that
        // operator.
        QCOMPARE(EfetuaLogin(m_fx->db(), "12345678909", "outro"), ResultadoLogin::Entrou);

        // The current user is set back to "Eu" after the login above changed it.
        Usuario = TUsuario{"Eu", "11144477735", "OPE", {}};
        // On the operator's own row the password is enabled and the new one is saved.
        w->EditarRegistro(eu);
        QVERIFY(w->fldSenha->isEnabled());
        w->fldSenha->setText("nova");
        w->edtConfirmaSenha->setText("nova");
        QVERIFY(w->actGravarExecute());
        QCOMPARE(EfetuaLogin(m_fx->db(), "11144477735", "nova"), ResultadoLogin::Entrou);

        // A technical responsible may change anyone's.
        Usuario = TUsuario{"Farmacêutica", "52998224725", "RET", {}};
        // With a technical responsible logged in, another operator's password is enabled.
        w->EditarRegistro(outro);
        QVERIFY(w->fldSenha->isEnabled());
        w->close();
    }

    void nameEntryCopiesTheAddressOfTheSameCpf()
    {
        m_fx->estabelecimento();
        // An existing client row with the same CPF, carrying an address and a neighbourhood.
        m_fx->pessoa("CLI", "Cliente Antigo", "98765432100",
                     {{"DES_LOGRADOURO", "Rua A"}, {"DES_NUMERO", "5"}, {"NUM_CEP", "74000000"},
                      {"DES_EMAIL", "cli@x.com"}, {"COD_MUNICIPIO", 5208707}, {"DES_BAIRRO", "Setor Sul"}});
        auto *w = TfCad_Operador::Abre(nullptr);
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "98765432100"}, {"NUM_FONE", "6211112222"}});
        // Entering the name copies the name, street and municipality from that row; the phone
        // typed before is kept.
        w->fldNomeEnter();
        QCOMPARE(w->qryEdicao->fieldByName("NOM_PESSOA").toString(), QString("Cliente Antigo"));
        QCOMPARE(w->qryEdicao->fieldByName("DES_LOGRADOURO").toString(), QString("Rua A"));
        QCOMPARE(w->qryEdicao->fieldByName("COD_MUNICIPIO").toInt(), 5208707);
        QCOMPARE(w->qryEdicao->fieldByName("NUM_FONE").toString(), QString("6211112222"));
        // DES_BAIRRO is left null, not copied.
        QVERIFY(w->qryEdicao->fieldByName("DES_BAIRRO").isNull());
        w->actCancelarExecute();
        w->close();
    }

    void savingAnExistingCpfNeverAddsASecondRow()
    {
        m_fx->estabelecimento();
        const int rt = m_fx->pessoa("RET", "Farmacêutica", "52998224725", {{"DES_SENHA_OPERADOR", PasswordHash::hash("rt")}});
        m_fx->pessoa("RET", "Substituta", "11144477735");   // not the last one: the question is asked
        Usuario = TUsuario{"Farmacêutica", "52998224725", "RET", {}};
        auto *w = TfCad_Operador::Abre(nullptr);
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "52998224725"}, {"NOM_PESSOA", "Outra"}});
        // The passwords match, so only the CPF conflict can stop the save.
        w->fldSenha->setText("x");
        w->edtConfirmaSenha->setText("x");
        // Saved at once, without leaving the CPF editor; the question is declined.
        QVERIFY(!w->actGravarExecute());
        QVERIFY(m_dialogs->lastText().startsWith("CPF já cadastrado como Responsável Técnico."));
        // The declined question leaves one row for the CPF, still in category RET.
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE NUM_CPF_CNPJ = '52998224725'").toInt(), 1);
        QCOMPARE(m_fx->db().scalar("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?", {rt}).toString(), QString("RET"));
        w->actCancelarExecute();
        w->close();
    }

    // The technical responsible's Novo: the CPF typed at once goes to the CPF, not to the password.
    void technicalResponsibleNewStartsOnTheCpf()
    {
        auto *w = TfCad_Responsavel_Tecnico::Abre(nullptr);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        QTRY_VERIFY(w->fldCpf->hasFocus());
        QTRY_COMPARE(w->fldCpf->cursorPosition(), 0);
        // Types into whatever widget holds focus, so the digits land in the CPF only if focus
        // really went there.
        QTest::keyClicks(QApplication::focusWidget(), "52998224725");
        // \D strips the mask characters, leaving the eleven digits typed.
        QCOMPARE(w->fldCpf->text().remove(QRegularExpression("\\D")), QString("52998224725"));
        QVERIFY(w->fldSenha->text().isEmpty());
        // Yes is queued before cancelling the edit.
        m_dialogs->answerConfirm(true);
        w->actCancelarExecute();
        w->close();
    }

    // The base window's key preview filters the whole application through an object of its own, so
    // a register watching its own editor sees each of its events once: leaving the establishment's
    // CNPJ says "CNPJ inválido!!" once (the rule keeps the number, so a second pass would say it again).
    void leavingAnEditorRunsItsRuleOnce()
    {
        auto *w = TfCad_Estabelecimento::Abre(nullptr);
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "11222333000182"}});
        // Clears earlier dialogs so only those raised by the focus loss are counted.
        m_dialogs->clear();
        // A synthetic focus-out sent straight to the editor, as a Tab away would cause.
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w->fldCnpj, &saida);
        // Exactly one message: a second run of the rule would add a second copy.
        QCOMPARE(m_dialogs->texts(), QStringList{MsgCnpjInvalido});
        w->actCancelarExecute();
        w->close();
    }

    void invalidCpfIsCleared()
    {
        auto *w = TfCad_Responsavel_Tecnico::Abre(nullptr);
        w->actNovoExecute();
        // Eleven digits that fail the CPF check.
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", "11111111112"}});
        w->fldCpfExit();
        QCOMPARE(m_dialogs->lastText(), MsgCpfInvalido);
        // The invalid CPF is removed from the record after the message.
        QVERIFY(w->qryEdicao->fieldByName("NUM_CPF_CNPJ").isNull());
        w->actCancelarExecute();
        w->close();
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// test.
QTEST_MAIN(TestLoginCadastros)
#include "tst_login_cadastros.moc"
