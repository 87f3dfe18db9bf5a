/*
 * Tests drive the login window, the permission window, the municipality picker and whole program
 * start-ups, each against a fixture database that `init` builds fresh and `cleanup` drops. The
 * start-up tests hand each modal window to a `ModalDriver` handler as it opens, answer message
 * boxes through `ScriptedDialogs`, and point the maker's services at a `FakeHttpServer` that drops
 * every call. Each then waits for one `inicializacaoConcluida` signal before checking the globals
 * `Usuario`, `Estabelecimento` and `Sistema` and the menu's outcome.
 */
#include "access/Login.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/Configuracao.h"
#include "app/Inicializacao.h"
#include "app/MenuLateral.h"
#include "access/Permissoes.h"
#include "access/RegrasPessoas.h"
#include "access/windows/uCad_Permissao.h"
#include "frame/windows/uLocalizarMunicipio.h"
#include "maintenance/Esquema.h"
#include "app/windows/Programa.h"
#include "access/windows/uCad_Estabelecimento.h"
#include "access/windows/uCad_Responsavel_Tecnico.h"
#include "access/windows/uTermo_Uso.h"
#include "platform/db/Dataset.h"
#include "platform/Paths.h"
#include "access/windows/uLogin.h"
#include "app/windows/uMenu.h"
#include "platform/db/Database.h"
#include "platform/widgets/PintaLinhaGrid.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The windows of login, permissions and the registers of the persons who log in.
class TestLoginJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Points into `m_fx`, so it is valid only between `init` and `cleanup`;
    // `freshStartLeadsToTheLogin` resets `m_fx` and must not use it.
    Database *m_db = nullptr;

    // A distributor's installation (no inventory question after the login) with its technical
    // responsible (password "rt") and the terms accepted.
    void instalacaoPronta()
    {
        DadosEstabelecimento distribuidor;
        distribuidor.distribuidor = true;
        m_fx->estabelecimento(distribuidor);
        // This CPF with password "rt" is the technical responsible that
        // `lostPermissionsAreReviewedAtTheNextLogin` logs in as.
        m_fx->pessoa("RET", "Farmacêutica", "52998224725", {{"DES_SENHA_OPERADOR", PasswordHash::hash("rt")}});
        // Only the file's existence matters here: opening it for writing creates it empty, and the
        // `QFile` closes it when it leaves scope.
        QFile termo(m_fx->pasta().file(Inicializacao::ArquivoTermoUso));
        QVERIFY(termo.open(QIODevice::WriteOnly));
    }

private slots:
    void init()
    {
        // Every test starts with this operator, CPF "22222222222" and password "abc", which the
        // login and permission tests log in as.
        m_fx = std::make_unique<FixtureDb>();
        m_db = &m_fx->db();
        m_fx->pessoa("OPE", "Operador", "22222222222", {{"DES_SENHA_OPERADOR", PasswordHash::hash("abc")}});
    }
    void cleanup() { m_fx.reset(); }

    void loginWindow()
    {
        ScriptedDialogs dialogs;
        TfLogin w;
        QCOMPARE(w.windowTitle(), QString("QUIVAREL"));
        QCOMPARE(w.lblVersao->text(), QString("Versão 5.58"));
        QVERIFY(!w.imgLogin->pixmap().isNull()); // the picture on the left
        // The edit may carry a mask, so only its digits are checked; none means no CPF is
        // remembered yet in a fresh fixture.
        QVERIFY(w.edtCpf->text().remove(QRegularExpression("[^0-9]")).isEmpty());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.edtCpf->hasFocus());

        // Unknown CPF: told, and the window stays for another try.
        w.edtCpf->setText("99999999999");
        w.edtSenha->setText("abc");
        w.btnEntrar->click();
        QCOMPARE(dialogs.lastText(), QString("C.P.F. não cadastrado!"));
        QVERIFY(w.isVisible());
        QVERIFY(w.edtCpf->hasFocus());

        // Wrong password, then Enter in the password edit with the right one.
        w.edtCpf->setText("22222222222");
        QCOMPARE(w.cpf(), QString("22222222222"));
        w.edtSenha->setText("abd");
        w.btnEntrar->click();
        QCOMPARE(dialogs.lastText(), QString("Senha Inválida!"));
        QCOMPARE(dialogs.shown().last().caption, QString("Informação"));
        QVERIFY(w.edtSenha->hasFocus());
        // The hash was made from "abc", yet " ABC " is expected to log in, so the check must
        // ignore surrounding spaces and letter case; `freshStartLeadsToTheLogin` relies on the
        // same with "SEGREDO".
        w.edtSenha->setText(" ABC ");
        QTest::keyClick(w.edtSenha, Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(Usuario.NomPessoa, QString("Operador"));
        QCOMPARE(Usuario.CodCategoriaPessoa, QString("OPE"));

        // The CPF is remembered: next time the password edit gets the focus.
        QCOMPARE(CpfLembrado(), QString("22222222222"));
        // A second window, built after the accepted login, must read the CPF saved by the first.
        TfLogin again;
        QCOMPARE(again.cpf(), QString("22222222222"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_VERIFY(again.edtSenha->hasFocus());
        // Return in the CPF edit only moves on to the password; the window is neither accepted nor
        // closed, as the `Rejected` result after "Fechar" shows.
        QTest::keyClick(again.edtCpf, Qt::Key_Return);
        QVERIFY(again.edtSenha->hasFocus());
        again.btnFechar->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }

    void permissionWindowSavesEachSwitch()
    {
        const QVector<GrupoMenuLateral> menu{
            {"gpCadastroPessoa", "Cadastro de Pessoas", 0, {{"btnCadCliente", "Cliente"}, {"btnCadOperador", "Operador"}}}};
        // A one-group menu yields three rows: the group, then its two buttons, so row 2 is
        // "Operador".
        MontarTabelaPermissoes(menu);
        // With every person made "RET" there is no operator to deny, so the pending permissions
        // resolve as allowed ("SIM").
        m_db->exec("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = 'RET'");   // nobody to deny: settles as allowed
        ResolvePermissoesPendentes(*m_db);

        auto *w = new TfCad_Permissao;
        QCOMPARE(w->windowTitle(), QString("Permissões de Acesso"));
        QCOMPARE(w->lblTitulo->text(), QString("Permissão de Acesso - Operador"));
        QAbstractItemModel *m = w->grdModulos->model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Menu"));
        QVERIFY(w->grdModulos->isColumnHidden(3));
        const QModelIndex operador = m->index(2, 2);
        QCOMPARE(m->index(2, 1).data().toString(), QString("Operador"));
        QCOMPARE(operador.data().toString(), QString("SIM"));
        // Allowed rows are painted this green; after the switch below the row turns the pink
        // checked next.
        QCOMPARE(m->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(230, 245, 226));

        // The check state of column 2 is the switch: unchecking writes "NÃO" and saves the file at
        // once, which is read back without the window.
        QVERIFY(m->setData(operador, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(operador.data().toString(), QString("NÃO"));
        QCOMPARE(m->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 234, 236));
        QVERIFY(!m->setData(m->index(2, 1), Qt::Unchecked, Qt::CheckStateRole));   // names are read-only
        // Saved at once.
        QVERIFY(!TabelaModulos::carrega(Sistema.ArquivoPermissao).localiza("btncadoperador")->SitOperador);
        delete w;

        // The operator who logs in next cannot use it: the button is disabled and the command refused.
        Usuario = TUsuario{"Operador", "22222222222", "OPE", {}};
        // Denied names come back in lower case, while `ComandoPermitido` is asked with the menu's
        // mixed-case names.
        const PermissoesNegadas n = AplicarPermissoesUsuario(menu);
        QVERIFY(n.botoes.contains("btncadoperador"));
        QVERIFY(!ComandoPermitido("btnCadOperador"));
        QVERIFY(ComandoPermitido("btnCadCliente"));
    }

    void municipalityPicker()
    {
        TfLocalizarMunicipio p;
        QCOMPARE(p.windowTitle(), QString("QUIVAREL"));
        QCOMPARE(p.lblTitulo->text(), QString("Consultar Município"));
        QCOMPARE(p.cbxUf->itemText(0), QString("AC"));      // states by their letters
        QCOMPARE(p.cbxUf->count(), 27);
        // 2 is the result before anything is chosen; Return in the search edit sets 1 and hides
        // the picker.
        QCOMPARE(p.Resultado, 2);

        // Positioning by code selects the state that holds the municipality, then the municipality
        // itself.
        p.PosicionaMunicipio(3509502);
        QCOMPARE(p.cbxUf->currentText(), QString("SP"));
        QCOMPARE(p.CodMunicipio(), 3509502);

        p.PosicionaMunicipio(999);                            // unknown: first state, nothing chosen
        QCOMPARE(p.cbxUf->currentIndex(), 0);
        QCOMPARE(p.CodMunicipio(), 0);

        // A code of 0 falls back to the establishment's municipality, so that global is set first.
        Estabelecimento.CodMunicipio = 5208707;
        p.PosicionaMunicipio(0);                              // the establishment's own
        QCOMPARE(p.cbxUf->currentText(), QString("GO"));
        QCOMPARE(p.CodMunicipio(), 5208707);
        // Names sorted without regard to accents; a letter searches from the start of the name.
        QCOMPARE(p.grdMunicipios->item(0, 0)->text(), QString("Abadia de Goiás"));
        QVERIFY(qobject_cast<PintaLinhaGrid *>(p.grdMunicipios->itemDelegate())); // focused cell yellow, blue text
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        p.edtPesquisa->setFocus();
        // A typed letter selects the first name that starts with the search text, compared without
        // accents.
        QTest::keyClick(p.edtPesquisa, Qt::Key_A);
        QCOMPARE(p.edtPesquisa->text(), QString("a"));
        QCOMPARE(p.CodMunicipio(), 5200050);
        QTest::keyClick(p.edtPesquisa, Qt::Key_G);
        QCOMPARE(p.CodMunicipio(), 5200175);                  // "Água Fria de Goiás": accents ignored
        // `setText` fills the edit without searching; the key that follows makes the search text
        // "ana".
        p.edtPesquisa->setText("an");
        QTest::keyClick(p.edtPesquisa, Qt::Key_A);
        QCOMPARE(p.CodMunicipio(), 5201108);                  // "Anápolis"
        // Digits and accented letters do not search.
        p.edtPesquisa->clear();
        QTest::keyClick(p.edtPesquisa, Qt::Key_5);
        // Sent as a raw event so that it carries the text "ó"; the selection must stay where "ana"
        // left it.
        QKeyEvent acento(QEvent::KeyPress, Qt::Key_Oacute, Qt::NoModifier, QString::fromUtf8("ó"));
        QCoreApplication::sendEvent(p.edtPesquisa, &acento);
        QCOMPARE(p.CodMunicipio(), 5201108);

        QTest::keyClick(p.edtPesquisa, Qt::Key_Return);
        QCOMPARE(p.Resultado, 1);
        QVERIFY(!p.isVisible());
    }

    void operatorLogsInAndSeesOnlyWhatIsAllowed()
    {
        ScriptedDialogs dialogs;
        instalacaoPronta();
        // Built from the real side menu; two entries are denied to operators, and `pendente` is
        // cleared so this login does not open a review.
        TabelaModulos t = MontarTabelaPermissoes(MenuLateral::paraPermissoes());
        t.localiza("btnanvisanoticias")->SitOperador = false;
        t.localiza("gpcadastroproduto")->SitOperador = false;
        t.pendente = false;
        t.grava(Sistema.ArquivoPermissao);

        // The maker's services answer on this machine only.
        FakeHttpServer servidor;
        // Every request is dropped, so the program runs off line and no remote answer can change
        // the outcome.
        servidor.setDefaultReply(FakeHttpServer::dropped());
        servidor.apontaServicos();

        ModalDriver janelas;
        janelas.on<TfLogin>("fLogin", [](TfLogin *login) {
            login->edtCpf->setText("22222222222");
            login->edtSenha->setText("abc");
            login->btnEntrar->click();
        });
        Programa programa = IniciaPrograma();
        TfMenu *menu = programa.menu.get();
        SignalWaiter fim(menu, &TfMenu::inicializacaoConcluida);
        // Blocks until the start-up signals its end once; `stop` then keeps the driver from
        // handling any later window.
        fim.waitUntil(1);
        janelas.stop();

        // Only the login appeared: the terms file exists and a distributor is not asked about its
        // inventory.
        QCOMPARE(janelas.seen(), QStringList{"fLogin"});
        QCOMPARE(menu->desfecho(), Inicializacao::Desfecho::Pronto);
        QCOMPARE(Usuario.CodCategoriaPessoa, QString("OPE"));
        QVERIFY(menu->componenteMenu("btnCriarAtalho")->isEnabled());
        QVERIFY(!menu->componenteMenu("btnAnvisaNoticias")->isEnabled());
        QVERIFY(!menu->componenteMenu("gpCadastroProduto")->isEnabled());
        // Checked against the side menu, since the permission window is hidden from operators
        // rather than disabled.
        QVERIFY(!menu->componenteMenu("btnCad_Permissao_Acesso")->isVisibleTo(menu->mxMenuLateral));
        // Refused also when the command is run some other way.
        dialogs.clear();
        menu->executaComando("btnAnvisaNoticias");
        QCOMPARE(dialogs.texts(), QStringList{MsgAcessoNegado});
    }

    // The permission file went missing while operators exist: the technical responsible's next login
    // says so and opens the permission window, which settles the table.
    void lostPermissionsAreReviewedAtTheNextLogin()
    {
        ScriptedDialogs dialogs;
        instalacaoPronta();
        // Removing the file while an operator exists is what makes the next login report the
        // permissions as redefined.
        QFile::remove(m_fx->pasta().file(NomeArquivoPermissao));
        FakeHttpServer servidor;
        servidor.setDefaultReply(FakeHttpServer::dropped());
        servidor.apontaServicos();

        ModalDriver janelas;
        janelas.on<TfLogin>("fLogin", [](TfLogin *login) {
            login->edtCpf->setText("52998224725");
            login->edtSenha->setText("rt");
            login->btnEntrar->click();
        });
        // Closing the permission window is enough to settle the table, as the final check of
        // `redefinida` shows.
        janelas.on("fCad_Permissao", [](QWidget *w) { w->close(); });
        Programa programa = IniciaPrograma();
        SignalWaiter fim(programa.menu.get(), &TfMenu::inicializacaoConcluida);
        fim.waitUntil(1);
        janelas.stop();

        QCOMPARE(janelas.seen(), QStringList({"fLogin", "fCad_Permissao"}));
        QVERIFY(dialogs.texts().contains(MsgPermissoesRedefinidas));
        QVERIFY(!TabelaModulos::carrega(Sistema.ArquivoPermissao).redefinida);
    }

    void freshStartLeadsToTheLogin()
    {
        // The shared fixture is dropped so the program finds only what a first run would: an
        // installed database with no establishment or people.
        m_fx.reset();                              // a folder of its own, installed the way a first run is
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        QVERIFY(QDir(pasta.configPath()).removeRecursively());   // a fresh account: no ~/.config yet
        QVERIFY(QDir().mkpath(Paths::pastaSistema()));
        Esquema::criaBancoInstalado(Paths::join(Paths::pastaSistema(), "quivarel.dat"));
        FakeHttpServer servidor;
        servidor.setDefaultReply(FakeHttpServer::dropped());
        servidor.apontaServicos(1000);
        dialogs.answerChoose(1);                   // the empty database: "Prosseguir"

        ModalDriver janelas;
        // `btnConcordo` accepts the terms, which lets the establishment register open next.
        janelas.on("fTermo_Uso", ModalDriver::click("btnConcordo"));
        janelas.on<TfCad_Estabelecimento>("fCad_Estabelecimento", [](TfCad_Estabelecimento *est) {
            auto valores = FixtureDb::estabelecimentoValido();
            valores["NUM_CPF_CNPJ"] = "12ABC34501DE35"; // an alphanumeric CNPJ goes through
            FixtureDb::preenche(est, valores);
            est->actGravarExecute();
        });
        janelas.on<TfCad_Responsavel_Tecnico>("fCad_Responsavel_Tecnico", [](TfCad_Responsavel_Tecnico *rt) {
            rt->actNovoExecute();
            FixtureDb::preenche(rt, {{"NUM_CPF_CNPJ", "52998224725"}, {"NOM_PESSOA", "Farmacêutica"},
                                     {"DES_EMAIL", "rt@central.com.br"}, {"COD_UF_ORGAO_EMISSOR", 52},
                                     {"NUM_DOCUMENTO", "1234"}});
            // The password and its confirmation differ only in case and are still accepted; the
            // login below uses a third casing.
            rt->fldSenha->setText("Segredo");
            rt->edtConfirmaSenha->setText("segredo");
            rt->actGravarExecute();
        });
        janelas.on<TfLogin>("fLogin", [](TfLogin *login) {
            login->edtCpf->setText("52998224725");
            login->edtSenha->setText("SEGREDO");
            login->btnEntrar->click();
        });
        Programa programa = IniciaPrograma();
        TfMenu *menu = programa.menu.get();
        SignalWaiter fim(menu, &TfMenu::inicializacaoConcluida);
        fim.waitUntil(1);
        janelas.stop();

        // Only the first four windows are compared, in the order a first run opens them; any
        // window after the login is not checked.
        QCOMPARE(janelas.seen().mid(0, 4), QStringList({"fTermo_Uso", "fCad_Estabelecimento", "fCad_Responsavel_Tecnico", "fLogin"}));
        QCOMPARE(menu->desfecho(), Inicializacao::Desfecho::Pronto);
        QCOMPARE(Usuario.NomPessoa, QString("Farmacêutica"));
        QCOMPARE(Usuario.CodCategoriaPessoa, QString("RET"));
        QCOMPARE(Estabelecimento.NumCpfCnpj, QString("12ABC34501DE35"));
        QCOMPARE(CpfLembrado(), QString("52998224725"));
        QVERIFY(TempPastaSistema::soDoUsuario(pasta.configPath()));
        // The data folder (made 0755 above) and everything the program wrote are the user's only.
        QVERIFY(TempPastaSistema::soDoUsuario(Paths::pastaSistema()));
        // Walks every entry below the data folder, subfolders included, so that each file the
        // program wrote is checked.
        QDirIterator arquivos(Paths::pastaSistema(), QDir::AllEntries | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
        while (arquivos.hasNext()) {
            const QString caminho = arquivos.next();
            QVERIFY2(TempPastaSistema::soDoUsuario(caminho), qPrintable(caminho));
        }
        // The report to the maker failed (the service drops every call, so the program is off line):
        // the establishment stays and nothing is said of the remote update.
        QVERIFY(!dialogs.texts().contains(MsgFalhaAtualizarRemoto));
    }
};

// Builds the application and runs each private slot in turn, calling `init` before it and
// `cleanup` after it.
QTEST_MAIN(TestLoginJanelas)
#include "tst_login_janelas.moc"
