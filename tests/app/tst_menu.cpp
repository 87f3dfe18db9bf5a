/*
 * Qt Test suite for the main window TfMenu and the services it starts: the connectivity monitor,
 * the web and text panels, the side bar, the exception filter, the progress panel, child-window
 * handling, command dispatch guards, operator permissions, shutdown and the database upgrade after
 * a restore. Each test creates its own temporary system folder or fixture database and a
 * ScriptedDialogs, which records messages and answers confirmations from a queue, and then builds
 * a TfMenu on top of them. The globals Usuario, Sistema and Estabelecimento are shared between
 * tests, so tests that raise Sistema.Online lower it again. initTestCase replaces the ping once
 * with a function that reads m_online, and tests switch the machine on- or off-line by writing
 * that flag.
 */
#include "app/MenuLateral.h"
#include "frame/global.h"
#include "app/windows/uMenu.h"
#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "access/Permissoes.h"
#include "frame/uThreadPing.h"
#include "support/windows/Navegador.h"
#include "stock/Estoque.h"
#include "access/windows/uCad_Estabelecimento.h"
#include "access/windows/uCad_Operador.h"
#include "access/windows/uCad_Responsavel_Tecnico.h"
#include "access/windows/uTermo_Uso.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QFile>
#include <QTextBrowser>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWheelEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <atomic>

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The connectivity thread never leaves this machine in tests.
        TThreadPing::setFuncaoPing([this](const net::Cancellation &) { return m_online.load(); });
        // A 50 ms interval keeps the waits for status changes short.
        TThreadPing::setIntervaloMs(50);
    }

    void conexaoPublicaEDisparaTarefas()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        Usuario.NomPessoa = "Farmacêutica";
        m_online = false;
        // Both waiters are attached before inicia, so neither the first status signal nor the task
        // signal can fire before anyone is listening.
        SignalWaiter status(menu.conectividade(), &ConnectivityMonitor::statusAlterado);
        SignalWaiter tarefas(menu.conectividade(), &ConnectivityMonitor::tarefasAposConexao);
        menu.conectividade()->inicia();
        // The first status arrives while m_online is false, so the panel must show off-line before
        // any version marker has been written.
        status.waitUntil(1);
        QCOMPARE(menu.pnlConexao->text(), QString("Off-line"));
        QVERIFY(menu.pnlConexao->styleSheet().contains("red"));
        QVERIFY(!Configuracao::abre().valueExists("ULTIMA_VEZ", "VERSAO"));
        m_online = true;
        // Waiting on tarefasAposConexao rather than on the status signal makes sure the tasks run
        // after the switch to on-line has been reported.
        tarefas.waitUntil(1); // they follow the news of the connection
        QCOMPARE(menu.pnlConexao->text(), QString("On-line"));
        QVERIFY(menu.pnlConexao->styleSheet().contains("green"));
        QVERIFY(Sistema.Online);
        // The post-connection tasks ran once: the news of this version are marked as shown and the
        // status check becomes visible.
        QCOMPARE(tarefas.count(), 1);
        // The tasks write the current version under ULTIMA_VEZ/VERSAO. Before the connection that
        // key did not exist.
        QCOMPARE(Configuracao::abre().readString("ULTIMA_VEZ", "VERSAO"), QString("5.58"));
        QVERIFY(!menu.findChild<QWidget *>("btnVerificarStatusTransmissao")->isHidden());
        // Stops the monitor before the menu is destroyed at the end of the scope.
        menu.conectividade()->encerra();
    }

    // A page a server answered with (the remote restore's) is shown in the web panel as plain
    // text, in front of the web view: nothing of it is rendered or run, and it is not hidden.
    void paginaDoServidorEmTextoSimples()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        Navegador &navegador = Navegador::instancia();
        // The shared Navegador is copied so the scope guard can put back its real functions, and
        // reset Sistema.Online, even when a failing check returns early.
        const Navegador antes = navegador;
        QStringList navegados;
        // The fake view avoids creating a web engine, and navega only records the addresses it is
        // asked to open.
        navegador.criaVisao = [](QWidget *pai) { return new QWidget(pai); };
        navegador.navega = [&](QWidget *, const QString &endereco) { navegados << endereco; };
        const auto restaura = qScopeGuard([&] {
            navegador = antes;
            Sistema.Online = false;
        });
        Sistema.Online = true;
        {
            TfMenu menu;
            menu.show();
            QWidget *visao = menu.findChild<QWidget *>("wbMenuWeb");
            QVERIFY(visao);
            const QString arquivo = pasta.file("restaurar_bkp.zip.html");
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The saved page contains markup and a script. Getting the exact bytes back from
            // toPlainText shows they were put in as text, not interpreted.
            f.write("<html><body><b>Senha inválida</b><script>alert(1)</script></body></html>");
            f.close();
            menu.MostrarPaginaArquivo(arquivo, "QUIVAREL - Backup Remoto");
            QVERIFY(menu.wbMenu->isVisible());
            QVERIFY(!visao->isVisible());
            QCOMPARE(menu.wbMenu->toPlainText(),
                     QString("<html><body><b>Senha inválida</b><script>alert(1)</script></body></html>"));
            // Opening an address switches back: the web view becomes visible, the text panel
            // hides, and exactly one navigation is recorded.
            menu.AbrirPaginaWeb("https://www.exemplo.test/", "Outra");
            QVERIFY(visao->isVisible());
            QVERIFY(!menu.wbMenu->isVisible());
            QCOMPARE(navegados, QStringList{"https://www.exemplo.test/"});
        }
    }

    void menuLateralMostraCadaComandoNoSeuLugar()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        // Constructing TfMenu sets the global fMenu to this window.
        QCOMPARE(fMenu, &menu);
        QVERIFY(!menu.mxMenuLateral->isEnabled());

        // Every header and button exists, named and captioned, in the table's order.
        int ultimoY = -1;
        for (const MenuLateral::Grupo &g : MenuLateral::grupos()) {
            auto *cabecalho = menu.findChild<QPushButton *>(g.nome);
            QVERIFY2(cabecalho, qPrintable(g.nome));
            // Captions store a literal ampersand as "&&" so it is not taken as a shortcut marker;
            // the replacement turns it back before comparing with the table label.
            QCOMPARE(cabecalho->text().replace("&&", "&"), g.rotulo);
            QVERIFY(cabecalho->parentWidget() == menu.mxMenuLateral);
            for (const MenuLateral::Comando &c : g.botoes) {
                auto *botao = menu.findChild<QToolButton *>(c.nome);
                QVERIFY2(botao, qPrintable(c.nome));
                QCOMPARE(botao->text().replace("&&", "&"), c.rotulo);
            }
            const int indice = menu.mxMenuLateral->layout()->indexOf(cabecalho);
            QVERIFY(indice > ultimoY);
            ultimoY = indice;
        }
        // Mode decides visibility (checked on the widgets' own flags: the bar is still hidden).
        auto oculto = [&](const char *nome) { return menu.findChild<QWidget *>(nome)->isHidden(); };
        QVERIFY(oculto("btnQryAnalyzer"));
        QVERIFY(oculto("btnCadDevolucao"));
        QVERIFY(!oculto("btnRelBMPO"));
        QVERIFY(oculto("btnCad_Lista_Substancia"));
        // (the bar itself is disabled until login: a button's own state is its ForceDisabled flag)
        auto habilitado = [&](const char *nome) {
            // Qt sets WA_ForceDisabled only on a widget disabled in its own right, not on one
            // disabled through its parent. That lets the test read each button's state while the
            // whole bar is still disabled.
            return !menu.findChild<QWidget *>(nome)->testAttribute(Qt::WA_ForceDisabled);
        };
        QVERIFY(!habilitado("btnFaleConosco"));
        QVERIFY(habilitado("btnRelSaidaVenda"));
        QVERIFY(habilitado("btnRelnventario"));
        QVERIFY(habilitado("btn_importar_inventario_atual"));
        QVERIFY(habilitado("btnImportar_Nfe"));
        QVERIFY(habilitado("btnCadCliente"));
        QVERIFY(habilitado("btnCriarAtalho"));
        QVERIFY(habilitado("btnFCad_Produto"));
        QVERIFY(habilitado("btnCad_DCB"));

        // Status bar panels, left to right.
        const QList<QLabel *> paineis = menu.barraStatus->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList textos;
        for (QLabel *p : paineis)
            textos << p->text();
        QCOMPARE(textos.mid(0, 4), (QStringList{"Iniciando...", "5.58", "Usuário", "Não Logado"}));
        QCOMPARE(menu.windowTitle(), QString("Sistema Nacional de Gerenciamento de Produtos Controlados - QUIVAREL v. 5.58"));
        // Building the menu also creates the processed-NF-e folder and the quivarel.seg file in
        // the system folder.
        QVERIFY(QFileInfo(pasta.file("nfe/processadas")).isDir());
        QVERIFY(QFileInfo(pasta.file("quivarel.seg")).exists());
    }

    void filtroDeExcecoesInstalado()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        // guarded wraps each lambda so the exception goes through the installed filter instead of
        // escaping. Three throws give only two messages because Abort is handled silently. The
        // duplicate key becomes "Já Cadastrado" under the caption "Erro", and the generic error
        // becomes the inconsistency warning.
        guarded([] { throw DbError(DbError::Kind::DuplicateKey, "UNIQUE constraint failed"); })();
        guarded([] { throw Abort(); })();
        guarded([] { throw std::runtime_error("Erro no provedor"); })();
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(0).caption, QString("Erro"));
        QCOMPARE(dialogs.shown().at(0).text, QString("Já Cadastrado"));
        QVERIFY(dialogs.shown().at(1).text.startsWith("Atenção.\n\r\n\rForam encontradas inconsistências"));
    }

    void painelDeEsperaSegueOProgresso()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        // The callback shows the waiting panel and sets the label, the maximum and the value from
        // its three arguments.
        ProgressCallback progresso = menu.progresso();
        progresso("Recalculando estoque...", 3, 10);
        QVERIFY(!menu.pnlInicializando->isHidden());
        QCOMPARE(menu.lblMensagem->text(), QString("Recalculando estoque..."));
        QCOMPARE(menu.progressBD->maximum(), 10);
        QCOMPARE(menu.progressBD->value(), 3);
        // AvancarProgresso moves the bar by one step: 3 becomes 4 with the maximum still at 10.
        menu.AvancarProgresso();
        QCOMPARE(menu.progressBD->value(), 4);
        menu.escondeAguarde();
        QVERIFY(menu.pnlInicializando->isHidden());
    }

    void formatosDoProcesso()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        // A German default is set before the window is built. The checks below show that the
        // constructor replaces it with a format of comma thousands, dot decimals and
        // day/month/year dates.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TfMenu menu;
        QCOMPARE(QLocale().toString(1234567.5, 'f', 2), QString("1,234,567.50"));
        QCOMPARE(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat), QString("05/03/2024"));
    }

    void recalculoMostraCadaTextoNoSeuRotulo()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        menu.lblMensagem->setText("Pronto");
        // The recalculation callback splits its texts. The first message goes to lblMensagem, the
        // per-movement messages go to lblAguarde, and an empty message hides the panel and
        // restores the label texts that were there before ("Pronto" and "Aguarde...").
        ProgressCallback progresso = menu.progressoRecalculo();
        progresso(MsgRecalculandoEstoque, 0, 0);
        QVERIFY(!menu.pnlInicializando->isHidden());
        QCOMPARE(menu.lblMensagem->text(), MsgRecalculandoEstoque);
        // The "reading movements" message with a total of 20 leaves lblMensagem unchanged. The
        // next call shows item 5 of 20 in lblAguarde and sets the bar to 5.
        progresso(MsgLendoMovimentacoes, 0, 20);
        progresso(MsgProcessandoMovimentacao(5, 20), 5, 20);
        QCOMPARE(menu.lblMensagem->text(), MsgRecalculandoEstoque);
        QCOMPARE(menu.lblAguarde->text(), QString("Processando movimentação 5 / 20. Aguarde..."));
        QCOMPARE(menu.progressBD->value(), 5);
        progresso(QString(), 0, 0);
        QVERIFY(menu.pnlInicializando->isHidden());
        QCOMPARE(menu.lblMensagem->text(), QString("Pronto"));
        QCOMPARE(menu.lblAguarde->text(), QString("Aguarde..."));
    }

    void ativarJanelaTrazAFilhaAberta()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        auto *janela = new QWidget;
        janela->setObjectName("fCad_Cliente");
        // abreFilha places the widget in the MDI area as a subwindow.
        menu.abreFilha(janela);
        // Matching ignores case and underscores: "FCADCLIENTE" finds "fCad_Cliente", while a name
        // with no open window returns false.
        QVERIFY(menu.AtivarJanela("FCADCLIENTE"));
        QVERIFY(menu.AtivarJanela("fCad_Cliente"));
        QVERIFY(!menu.AtivarJanela("fCad_Medico"));
    }

    void rodaDoMouseViraSeta()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        menu.show();
        auto *lista = new QListWidget;
        lista->setObjectName("fLista");
        lista->addItems({"a", "b", "c"});
        menu.abreFilha(lista);
        lista->setCurrentRow(0);
        lista->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), lista);
        // roda sends one vertical wheel notch of the given delta to the list viewport, which is
        // where real wheel events arrive. A negative delta (-120) moves the current row down one
        // and +120 moves it up one, so rows go 0, 1, 2, 1.
        auto roda = [&](int passo) {
            QWheelEvent e(QPointF(5, 5), lista->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, passo), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(lista->viewport(), &e);
        };
        roda(-120);
        QCOMPARE(lista->currentRow(), 1);
        roda(-120);
        QCOMPARE(lista->currentRow(), 2);
        roda(120);
        QCOMPARE(lista->currentRow(), 1);
        // The child windows are closed before the menu is destroyed at the end of the scope.
        menu.findChild<QMdiArea *>()->closeAllSubWindows();
    }

    void guardasDoDespacho()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        // An operator whose permissions allow the command is still refused the technical
        // responsible's register, with its own message.
        TabelaModulos tabela = TabelaModulos::carrega(ArquivoPermissao());
        tabela.pendente = false;
        tabela.localiza("btncadresponsaveltecnico")->SitOperador = true;
        tabela.grava(ArquivoPermissao());
        Usuario.NomPessoa = "Operador";
        Usuario.NumCpfCnpj = "11144477735";
        Usuario.CodCategoriaPessoa = "OPE";
        // Reapplies the saved table for the user who was just set.
        menu.aplicaPermissoesOperador();
        menu.executaComando("btnCadResponsavelTecnico");
        QCOMPARE(dialogs.texts(), QStringList{MenuLateral::MsgAcessoRestrito});
        dialogs.clear();
        Usuario.CodCategoriaPessoa = "RET";
        // An invalid inventory date makes the balance report refuse with
        // MsgInventarioNaoConfirmado.
        Estabelecimento.DatInventario = QDateTime();
        menu.executaComando("btnRelBalancete");
        QCOMPARE(dialogs.texts(), QStringList{MenuLateral::MsgInventarioNaoConfirmado});
        dialogs.clear();
        // Without a connection the remote copy is refused with MsgSemConexao.
        menu.executaComando("btnFazerCopiaRemota");
        QCOMPARE(dialogs.texts(), QStringList{MenuLateral::MsgSemConexao});
    }

    // ANVISA's pages and the manual do not depend on the maker answering; off line they end
    // without a word and without an empty panel.
    void paginasAbremSemOFabricante()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        menu.show();
        Usuario.NomPessoa = "Farmacêutica";
        Usuario.CodCategoriaPessoa = "RET";
        // abertos gathers the texts of the recorded dialogs of kind "external", which are the
        // addresses handed to the desktop.
        auto abertos = [&] {
            QStringList a;
            for (const ScriptedDialogs::Shown &s : dialogs.shown())
                if (s.kind == "external")
                    a << s.text;
            return a;
        };
        // Off-line, both commands end without any dialog and leave the browser panel hidden.
        Sistema.Online = false;
        menu.executaComando("btnAnvisaNoticias");
        menu.executaComando("gpManualSistema");
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(!menu.pnlBrowser->isVisible());

        Sistema.Online = true;
        // On-line with remote services down, both pages still open: the ANVISA address and the
        // manual's address ending in "site/".
        Sistema.ServicosRemotosIndisponiveis = true;
        menu.executaComando("btnAnvisaNoticias");
        menu.executaComando("gpManualSistema");
        QCOMPARE(abertos().size(), 2);
        QVERIFY(abertos()[0].contains("anvisa"));
        QVERIFY(abertos()[1].endsWith("site/"));
        QVERIFY(menu.pnlBrowser->isVisible());
        // Reset because Sistema is shared with the tests that follow.
        Sistema.Online = false;
        Sistema.ServicosRemotosIndisponiveis = false;
    }

    // A page for the desktop's browser on a desktop that has none: the user is given the address.
    void paginaSemNavegadorDizOEndereco_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("fimDoEndereco");
        QTest::newRow("S.N.G.P.C") << QString("btnAnvisaSngpc") << QString("anvisa.gov.br/");
        QTest::newRow("Site para Enviar o XML") << QString("btnAnvisaSiteUploadXml") << QString("/upload.aspx");
        QTest::newRow("Notícias Anvisa") << QString("btnAnvisaNoticias") << QString("/anvisa/pt-br");
    }

    void paginaSemNavegadorDizOEndereco()
    {
        QFETCH(QString, comando);
        QFETCH(QString, fimDoEndereco);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        // setOpensExternally(false) makes the desktop fail to open the address. The command then
        // has to fall back to a message that contains it.
        dialogs.setOpensExternally(false);
        const auto restaura = qScopeGuard([] { Sistema.Online = false; });
        Sistema.Online = true;
        TfMenu menu;
        menu.show();
        // The login timer is stopped so it does not fire while the command runs.
        menu.timerLogin->stop();
        Usuario.NomPessoa = "Farmacêutica";
        Usuario.CodCategoriaPessoa = "RET";

        menu.executaComando(comando);
        const QList<ScriptedDialogs::Shown> &vistos = dialogs.shown();
        QCOMPARE(vistos.size(), 2);
        QCOMPARE(vistos[0].kind, QString("external"));
        QVERIFY2(vistos[0].text.endsWith(fimDoEndereco), qPrintable(vistos[0].text));
        QCOMPARE(vistos[1].kind, QString("message"));
        // The message repeats the exact address recorded in the first, external entry.
        QCOMPARE(vistos[1].text, "Não foi possível abrir o navegador.\n\rAcesse o endereço:\n\r" + vistos[0].text);
        // Information, as its caption says: no warning icon.
        QCOMPARE(vistos[1].caption, QString("Informação"));
        QCOMPARE(vistos[1].icon, Dialogs::Icon::Information);
    }

    // The windows of the first start (the terms of use and the registers it forces open) stand on
    // their own in the middle of the screen, not at the side bar's place of a main window that
    // shows nothing yet.
    void janelasDaPrimeiraExecucaoAbremCentradas_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::newRow("termo de uso") << "fTermo_Uso";
        QTest::newRow("estabelecimento") << "fCad_Estabelecimento";
        QTest::newRow("responsável técnico") << "fCad_Responsavel_Tecnico";
        QTest::newRow("operador") << "fCad_Operador";
    }

    void janelasDaPrimeiraExecucaoAbremCentradas()
    {
        QFETCH(QString, janela);
        FixtureDb fx;
        ScriptedDialogs dialogs;
        TfMenu menu;
        menu.show();
        menu.timerLogin->stop();
        QRect lugar;
        QRect tela;
        ModalDriver janelas;
        // When the named window appears, the handler records its frame geometry and its screen's
        // available area, then closes it so its exec or Abre call returns.
        janelas.on(janela, [&](QWidget *w) {
            lugar = w->frameGeometry();
            tela = w->screen()->availableGeometry();
            w->close();
        });
        // The terms of use are run with exec directly, while the registers open through Abre with
        // true, as the first start opens them.
        if (janela == "fTermo_Uso")
            (new TfTermo_Uso(&menu))->exec();
        else if (janela == "fCad_Estabelecimento")
            TfCad_Estabelecimento::Abre(&menu, true);
        else if (janela == "fCad_Responsavel_Tecnico")
            TfCad_Responsavel_Tecnico::Abre(&menu, true);
        else
            TfCad_Operador::Abre(&menu, true);
        QCOMPARE(janelas.seen(), QStringList{janela});
        QVERIFY(!lugar.isEmpty());
        // The window counts as centred when its frame centre equals the centre of the screen's
        // available area.
        QCOMPARE(lugar.center(), tela.center());
    }

    // Leaving a register the start-up forces open, with data typed, ends the program (the next start
    // opens it again): its question says so. The same register opened from the side bar asks as any.
    void sairDoCadastroObrigatorio_data()
    {
        QTest::addColumn<bool>("naPartida");
        QTest::newRow("na partida") << true;
        QTest::newRow("pela barra lateral") << false;
    }
    void sairDoCadastroObrigatorio()
    {
        QFETCH(bool, naPartida);
        FixtureDb fx;
        fx.estabelecimento();
        ScriptedDialogs dialogs;
        // Answers yes to the question raised when leaving with data typed, so the window closes.
        dialogs.answerConfirm(true);
        TfMenu menu;
        menu.show();
        menu.timerLogin->stop();
        ModalDriver janelas;
        // Clicking Novo, when it is enabled, puts the form into insert mode. Typing a name leaves
        // unsaved data, so Sair has to ask before it discards them.
        janelas.on<TfCad_Responsavel_Tecnico>("fCad_Responsavel_Tecnico", [](TfCad_Responsavel_Tecnico *w) {
            if (w->btnNovo->isEnabled())
                QTest::mouseClick(w->btnNovo, Qt::LeftButton);
            QTest::keyClicks(w->fldNome, "Ana Souza");
            QTest::mouseClick(w->btnSair, Qt::LeftButton);
        });
        if (naPartida)
            TfCad_Modelo::AbreNaPartida<TfCad_Responsavel_Tecnico>(&menu); // as the start-up opens it
        else
            TfCad_Responsavel_Tecnico::Abre(&menu, true);
        QCOMPARE(janelas.seen(), QStringList{"fCad_Responsavel_Tecnico"});
        // Opened at start-up, leaving ends the program and the question says so; opened from the
        // side bar, the ordinary discard question is asked.
        const QString &pergunta =
            naPartida ? CadastroModelo::MsgDescartaEncerraPrograma : CadastroModelo::MsgDescartaAlteracoes;
        QCOMPARE(dialogs.texts(), QStringList{pergunta});
    }

    void ferramentasDoEstoque()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        DadosEstabelecimento dados;
        dados.datInventario = QDate(2026, 1, 31);
        fx.estabelecimento(dados);
        // An inventory of 10 units of lot L1 is the starting point from which the recalculation
        // rebuilds the stock.
        fx.inventario(fx.produto("Clonazepam 2mg"), "L1", 10);
        TfMenu menu;
        Usuario.NomPessoa = "Farmacêutica";
        Usuario.CodCategoriaPessoa = "RET";

        dialogs.answerConfirm(true);
        menu.executaComando("btnRecalcularEstoque");
        // The recalculation asks for confirmation and then reports its end. It leaves the "5.58-b"
        // marker, the window enabled and the panel hidden, and it rebuilds a stock of 10 from the
        // inventory.
        QCOMPARE(dialogs.texts(), (QStringList{"Confirma o recálculo do estoque?", "Fim da atualização do estoque"}));
        QCOMPARE(Configuracao::abre().readString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO"), QString("5.58-b"));
        QVERIFY(menu.isEnabled());
        QVERIFY(menu.pnlInicializando->isHidden());
        QCOMPARE(fx.db().scalar("select QTD_ESTOQUE from ESTOQUE").toInt(), 10);

        dialogs.clear();
        // Two yes answers are queued because deleting the inventory asks twice.
        dialogs.answerConfirm(true);
        dialogs.answerConfirm(true);
        menu.executaComando("btnApagarInventario");
        QCOMPARE(dialogs.lastText(), QString("Inventário foi apagado!"));
        QCOMPARE(fx.db().scalar("select count(*) from INVENTARIO").toInt(), 0);
        // The current inventory date is cleared and the old one, 2026-01-31, is kept in
        // DatInventarioAntiga.
        QVERIFY(!Estabelecimento.DatInventario.isValid());
        QCOMPARE(Estabelecimento.DatInventarioAntiga.date(), QDate(2026, 1, 31));
    }

    void registroAbertoVemParaFrente()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        fx.estabelecimento();
        TfMenu menu;
        Usuario.NomPessoa = "Farmacêutica";
        Usuario.CodCategoriaPessoa = "RET";
        menu.executaComando("btnCad_DCB");
        menu.executaComando("btnFCad_Produto");
        QCOMPARE(menu.mdiArea->subWindowList().size(), 2);
        // A second command brings the open register to the front instead of opening another.
        menu.executaComando("btnCad_DCB");
        QCOMPARE(menu.mdiArea->subWindowList().size(), 2);
        QCOMPARE(menu.mdiArea->activeSubWindow()->widget()->objectName(), QString("fCad_DCB"));
        for (QMdiSubWindow *sub : menu.mdiArea->subWindowList())
            sub->close();
        // Closing a subwindow only schedules its deletion. Delivering the DeferredDelete events
        // removes it from the MDI list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed windows go
        QVERIFY(menu.mdiArea->subWindowList().isEmpty());
    }

    void permissoesDoOperador()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        TabelaModulos tabela = TabelaModulos::carrega(ArquivoPermissao());
        tabela.pendente = false;
        // The shortcut command and the news group are denied, and pendente is false so the saved
        // table is used as it is.
        tabela.localiza("btncriaratalho")->SitOperador = false;
        tabela.localiza("gpnoticias")->SitOperador = false;
        tabela.grava(ArquivoPermissao());
        Usuario.NomPessoa = "Operador";
        Usuario.NumCpfCnpj = "11144477735";
        Usuario.CodCategoriaPessoa = "OPE";
        menu.aplicaPermissoesOperador();
        auto habilitado = [&](const char *nome) {
            return !menu.findChild<QWidget *>(nome)->testAttribute(Qt::WA_ForceDisabled);
        };
        QVERIFY(!habilitado("btnCriarAtalho"));
        QVERIFY(!habilitado("gpNoticias"));
        // Denying the gpNoticias group also disables btnAnvisaNoticias, while commands that were
        // not denied stay enabled.
        QVERIFY(!habilitado("btnAnvisaNoticias"));
        QVERIFY(habilitado("btnVerificarConexaoWeb"));
        QVERIFY(habilitado("bntSair"));
        // The denied button carries its mark; the others none.
        QVERIFY(!menu.findChild<QToolButton *>("btnCriarAtalho")->icon().isNull());
        QVERIFY(menu.findChild<QToolButton *>("btnVerificarConexaoWeb")->icon().isNull());
        // For an operator the permission register is hidden, not just disabled.
        QVERIFY(menu.findChild<QWidget *>("btnCad_Permissao_Acesso")->isHidden());
        menu.executaComando("btnCriarAtalho");
        QCOMPARE(dialogs.texts(), QStringList{"Acesso não permitido para este usuário!"});
    }

    void encerramento()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        bool copiou = false;
        // The backup is replaced by a flag so the test can see whether closing runs it.
        menu.fazerCopiaSeguranca = [&] { copiou = true; };

        // A child window open: refused.
        auto *janela = new QWidget;
        janela->setObjectName("fCad_Cliente");
        QMdiSubWindow *sub = menu.abreFilha(janela);
        // close is refused while any child window is open, and the message asks for all forms to
        // be closed first.
        QVERIFY(!menu.close());
        QCOMPARE(dialogs.texts(), QStringList{"Para encerrar com segurança, feche todos os formulários!"});

        // "Não": stays, the transmission-status timer runs again.
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed windows go
        QVERIFY(menu.mdiArea->subWindowList().isEmpty());
        dialogs.clear();
        // Choice 2 is "Não". The timer is stopped beforehand, so finding it active afterwards
        // proves that the refused close restarted it.
        dialogs.answerChoose(2);
        menu.timerStatusTransmissao->stop();
        QVERIFY(!menu.close());
        QCOMPARE(dialogs.shown().last().caption, QString("Encerrar o Programa"));
        QCOMPARE(dialogs.lastText(), QString("Deseja Encerrar o QUIVAREL ?"));
        QVERIFY(menu.timerStatusTransmissao->isActive());

        // "Sim" with data changed: the automatic backup runs.
        Sistema.DadosAlterados = true;
        // Choice 1 is "Sim". With DadosAlterados set, closing runs the backup and leaves the
        // window marked as closing.
        dialogs.answerChoose(1);
        QVERIFY(menu.close());
        QVERIFY(menu.fechando());
        QVERIFY(copiou);
    }

    // After a restore the connection is closed: the upgrade opens it, rebuilds the ledger the
    // marker "x" asks for, and leaves it open as the program's connection.
    void atualizacaoAposRestauracao()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        DadosEstabelecimento dados;
        dados.datInventario = QDate(2026, 1, 31);
        fx.estabelecimento(dados);
        fx.inventario(fx.produto("Clonazepam 2mg"), "L1", 10);
        // The "x" marker makes the upgrade rebuild the stock, after which the marker holds
        // "5.58-b".
        Configuracao::abre().writeString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO", "x");
        TfMenu menu;
        menu.AtualizarBancoDados();
        // The upgrade opens its own connection to the same file and leaves it as the current
        // database, not the fixture's connection.
        QVERIFY(Database::current() != &fx.db());
        QCOMPARE(Database::current()->path(), fx.arquivoBanco());
        QCOMPARE(dialogs.texts(), QStringList{"Fim da atualização do estoque."});
        QCOMPARE(Configuracao::abre().readString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO"), QString("5.58-b"));
        QCOMPARE(fx.db().scalar("select QTD_ESTOQUE from ESTOQUE").toInt(), 10);
        QVERIFY(menu.pnlInicializando->isHidden());
        QCOMPARE(menu.lblMensagem->text(), QString("Validando Banco de Dados"));
    }

    // A restored file that is not a database: "Sim" runs the local restore, "Não" ends the program.
    void atualizacaoDeArquivoNaoReconhecido()
    {
        // Each pass uses a new folder, dialog script and menu, so the "Sim" pass cannot affect the
        // "Não" pass.
        for (const bool sim : {true, false}) {
            TempPastaSistema pasta;
            ScriptedDialogs dialogs;
            QFile arquivo(pasta.file("quivarel.dat"));
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x' make a file that cannot be recognised as a database.
            arquivo.write(QByteArray(4096, 'x'));
            arquivo.close();
            TfMenu menu;
            int restauracoes = 0;
            menu.restaurarCopiaLocal = [&] { ++restauracoes; };
            // inicializacaoConcluida is emitted only on "Não", which ends the program with the
            // outcome BancoNaoReconhecido. "Sim" runs the local restore once and reaches Pronto.
            QSignalSpy fim(&menu, &TfMenu::inicializacaoConcluida);
            dialogs.answerConfirm(sim);
            menu.AtualizarBancoDados();
            QCOMPARE(dialogs.shown().last().text, QString("Deseja recuperar cópia de segurança ?"));
            QCOMPARE(restauracoes, sim ? 1 : 0);
            QCOMPARE(fim.size(), sim ? 0 : 1);
            QCOMPARE(menu.desfecho(), sim ? Inicializacao::Desfecho::Pronto : Inicializacao::Desfecho::BancoNaoReconhecido);
        }
    }

private:
    // Written by the tests and read by the ping function on its own thread.
    std::atomic<bool> m_online{false};
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
