#include "app/MenuLateral.h"
#include "app/global.h"
#include "app/windows/uMenu.h"
#include "app/Configuracao.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "app/Permissoes.h"
#include "app/uThreadPing.h"
#include "support/FixtureDb.h"
#include "support/ScriptedDialogs.h"
#include "support/TempPastaSistema.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QWheelEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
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
        TThreadPing::setIntervaloMs(50);
    }

    void conexaoPublicaEDisparaTarefas()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        Usuario.NomPessoa = "Farmacêutica";
        m_online = false;
        menu.conectividade()->inicia();
        QTRY_COMPARE(menu.pnlConexao->text(), QString("Off-line"));
        QVERIFY(menu.pnlConexao->styleSheet().contains("red"));
        QVERIFY(!Configuracao::abre().valueExists("ULTIMA_VEZ", "VERSAO"));
        m_online = true;
        QTRY_COMPARE(menu.pnlConexao->text(), QString("On-line"));
        QVERIFY(menu.pnlConexao->styleSheet().contains("green"));
        QVERIFY(Sistema.Online);
        // The post-connection tasks ran once: the news of this version are marked as shown and the
        // status check becomes visible.
        QTRY_COMPARE(Configuracao::abre().readString("ULTIMA_VEZ", "VERSAO"), QString("5.58"));
        QVERIFY(!menu.findChild<QWidget *>("btnVerificarStatusTransmissao")->isHidden());
        menu.conectividade()->encerra();
    }

    void menuLateralMostraCadaComandoNoSeuLugar()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        QCOMPARE(fMenu, &menu);
        QVERIFY(!menu.mxMenuLateral->isEnabled());

        // Every header and button exists, named and captioned, in the table's order.
        int ultimoY = -1;
        for (const MenuLateral::Grupo &g : MenuLateral::grupos()) {
            auto *cabecalho = menu.findChild<QPushButton *>(g.nome);
            QVERIFY2(cabecalho, qPrintable(g.nome));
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
            return !menu.findChild<QWidget *>(nome)->testAttribute(Qt::WA_ForceDisabled);
        };
        QVERIFY(!habilitado("btnFaleConosco"));
        // Commands whose windows are not part of the program yet stay visible but disabled.
        QVERIFY(!oculto("btnCadSaidaVenda"));
        QVERIFY(!habilitado("btnCadSaidaVenda"));
        QVERIFY(habilitado("btnCadCliente"));
        QVERIFY(habilitado("btnCriarAtalho"));

        // Status bar panels, left to right.
        const QList<QLabel *> paineis = menu.barraStatus->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList textos;
        for (QLabel *p : paineis)
            textos << p->text();
        QCOMPARE(textos.mid(0, 4), (QStringList{"Iniciando...", "5.58", "Usuário", "Não Logado"}));
        QCOMPARE(menu.windowTitle(), QString("Sistema Nacional de Gerenciamento de Produtos Controlados - QUIVAREL v. 5.58"));
        QVERIFY(QFileInfo(pasta.file("nfe/processadas")).isDir());
        QVERIFY(QFileInfo(pasta.file("quivarel.seg")).exists());
    }

    void filtroDeExcecoesInstalado()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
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
        ProgressCallback progresso = menu.progresso();
        progresso("Recalculando estoque...", 3, 10);
        QVERIFY(!menu.pnlInicializando->isHidden());
        QCOMPARE(menu.lblMensagem->text(), QString("Recalculando estoque..."));
        QCOMPARE(menu.progressBD->maximum(), 10);
        QCOMPARE(menu.progressBD->value(), 3);
        menu.AvancarProgresso();
        QCOMPARE(menu.progressBD->value(), 4);
        menu.escondeAguarde();
        QVERIFY(menu.pnlInicializando->isHidden());
    }

    void ativarJanelaTrazAFilhaAberta()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        auto *janela = new QWidget;
        janela->setObjectName("fCad_Cliente");
        menu.abreFilha(janela);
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
        menu.findChild<QMdiArea *>()->closeAllSubWindows();
    }

    void guardasDoDespacho()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        Usuario.NomPessoa = "Operador";
        Usuario.CodCategoriaPessoa = "OPE";
        menu.executaComando("btnCadResponsavelTecnico");
        QVERIFY(dialogs.texts().contains(MenuLateral::MsgAcessoRestrito)
                || dialogs.texts().contains("Acesso não permitido para este usuário!"));
        dialogs.clear();
        Usuario.CodCategoriaPessoa = "RET";
        Estabelecimento.DatInventario = QDateTime();
        menu.executaComando("btnRelBalancete");
        QCOMPARE(dialogs.texts(), QStringList{MenuLateral::MsgInventarioNaoConfirmado});
        dialogs.clear();
        menu.executaComando("btnFazerCopiaRemota");
        QCOMPARE(dialogs.texts(), QStringList{MenuLateral::MsgSemConexao});
    }

    void ferramentasDoEstoque()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        DadosEstabelecimento dados;
        dados.datInventario = QDate(2026, 1, 31);
        fx.estabelecimento(dados);
        fx.inventario(fx.produto("Clonazepam 2mg"), "L1", 10);
        TfMenu menu;
        Usuario.NomPessoa = "Farmacêutica";
        Usuario.CodCategoriaPessoa = "RET";

        dialogs.answerConfirm(true);
        menu.executaComando("btnRecalcularEstoque");
        QCOMPARE(dialogs.texts(), (QStringList{"Confirma o recalculo do estoque?", "Fim da atualização do estoque"}));
        QCOMPARE(Configuracao::abre().readString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO"), QString("5.58-a"));
        QVERIFY(menu.isEnabled());
        QVERIFY(menu.pnlInicializando->isHidden());
        QCOMPARE(fx.db().scalar("select QTD_ESTOQUE from ESTOQUE").toInt(), 10);

        dialogs.clear();
        dialogs.answerConfirm(true);
        dialogs.answerConfirm(true);
        menu.executaComando("btnApagarInventario");
        QCOMPARE(dialogs.lastText(), QString("Inventário foi apagado!"));
        QCOMPARE(fx.db().scalar("select count(*) from INVENTARIO").toInt(), 0);
        QVERIFY(!Estabelecimento.DatInventario.isValid());
        QCOMPARE(Estabelecimento.DatInventarioAntiga.date(), QDate(2026, 1, 31));
    }

    void permissoesDoOperador()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        TfMenu menu;
        TabelaModulos tabela = TabelaModulos::carrega(ArquivoPermissao());
        tabela.pendente = false;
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
        QVERIFY(!habilitado("btnAnvisaNoticias"));
        QVERIFY(habilitado("btnVerificarConexaoWeb"));
        QVERIFY(habilitado("bntSair"));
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
        menu.fazerCopiaSeguranca = [&] { copiou = true; };

        // A child window open: refused.
        auto *janela = new QWidget;
        janela->setObjectName("fCad_Cliente");
        QMdiSubWindow *sub = menu.abreFilha(janela);
        QVERIFY(!menu.close());
        QCOMPARE(dialogs.texts(), QStringList{"Para encerrar com segurança, feche todos os formulários!"});

        // "Não": stays, the transmission-status timer runs again.
        sub->close();
        QTRY_VERIFY(menu.mdiArea->subWindowList().isEmpty());
        dialogs.clear();
        dialogs.answerChoose(2);
        menu.timerStatusTransmissao->stop();
        QVERIFY(!menu.close());
        QCOMPARE(dialogs.shown().last().caption, QString("Encerrar o Programa"));
        QCOMPARE(dialogs.lastText(), QString("Deseja Encerrar o QUIVAREL ?"));
        QVERIFY(menu.timerStatusTransmissao->isActive());

        // "Sim" with data changed: the automatic backup runs.
        Sistema.DadosAlterados = true;
        dialogs.answerChoose(1);
        QVERIFY(menu.close());
        QVERIFY(menu.fechando());
        QVERIFY(copiou);
    }

private:
    std::atomic<bool> m_online{false};
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
