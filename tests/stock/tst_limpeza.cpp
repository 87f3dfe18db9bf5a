/*
 * Tests the clearing of movements: which people may authorize it, how a chosen person's password
 * is checked, and what the side-bar command deletes and rebuilds. Before each test, init builds a
 * fixture database with an inventory of 10 and two losses, one on the clock's day and one on the
 * next day, and then recalculates the ledger. The comando helper runs the menu command with a
 * scripted answer to its first confirmation. It passes the clearing window to a test callback
 * through the modal driver, and the callback picks a person and a password and clicks the execute
 * button. Tests then check the texts shown, the loss rows left and the rebuilt ledger lines.
 */
#include "LedgerTestSupport.h"

#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "app/windows/uMenu.h"
#include "platform/Clock.h"
#include "stock/Estoque.h"
#include "stock/LimpezaMovimentacoes.h"
#include "stock/windows/uLimpar_movimentacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QtTest>
#include <memory>

// The clearing of the movements: who may run it, what it deletes, and the rebuild of the ledger that
// the side-bar command runs after it whatever happened.
class TestLimpeza : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Queues the answers to confirmations and records the text of each dialog shown; it is reset
    // in cleanup before the database.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Keys returned by the fixture; m_produto prefixes every expected ledger line.
    int m_ana = 0, m_produto = 0;

    Database &db() { return m_fx->db(); }
    // init creates two loss rows, so 2 means nothing was deleted and 1 means only the loss on the
    // clock's day went.
    int perdas() { return db().scalar("SELECT count(*) FROM SAIDA_PRODUTO_PERDA").toInt(); }

    // Runs the side-bar command; `janela` drives the clearing window once it is shown.
    void comando(bool prosseguir, const std::function<void(TfLimpar_movimentacao *)> &janela)
    {
        // The menu is built fresh for each run so the command starts from a new main window state.
        TfMenu menu;
        ModalDriver modais;
        // The driver runs `janela` when a window with this object name is shown modally and
        // records the names it saw.
        modais.on<TfLimpar_movimentacao>("fLimpar_movimentacao", janela);
        // Queued before the command runs, because the command asks this confirmation before it
        // opens the window.
        m_dialogs->answerConfirm(prosseguir);
        menu.executaComando("btnApagarMovimentacoes");
        // A refused first confirmation must never open the clearing window, so the seen list is
        // then empty.
        QCOMPARE(modais.seen(), prosseguir ? QStringList{"fLimpar_movimentacao"} : QStringList{});
    }
    static void escolhe(TfLimpar_movimentacao *w, const QString &nome, const QString &senha)
    {
        // findText returns -1 for a name that is not listed, which leaves nobody selected.
        w->cbResponsavel->setCurrentIndex(w->cbResponsavel->findText(nome));
        w->edtSenha->setText(senha);
    }

private slots:
    void initTestCase()
    {
        // Every ping answers false, so no test depends on a reachable server.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
    }
    void init()
    {
        // The fixed clock decides which loss counts as up to now: the one dated on this day goes,
        // the one on the next day stays.
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
        m_fx = std::make_unique<FixtureDb>();
        // The inventory date is the start of the books that RecalculaEstoque rebuilds.
        m_fx->estabelecimento({.datInventario = QDate(2026, 1, 31)});
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        // The logged-in user the windows read from the global Usuario.
        Usuario.NomPessoa = "Ana";
        Usuario.CodCategoriaPessoa = "RET";
        // Only this person has a CPF; the email is stored in mixed case and the password sealed,
        // which responsaveisComCpf and conferencia rely on.
        m_ana = m_fx->pessoa("RET", "Ana Souza", "52998224725",
                             {{"DES_EMAIL", "Ana@Farmacia.com.BR"}, {"DES_SENHA_ANVISA", SecretBox::seal("Abc 1")}});
        // Without a CPF this person must be left out of the list of responsibles.
        m_fx->pessoa("RET", "Bruno Sem Cpf", {}, {{"DES_SENHA_ANVISA", SecretBox::seal("x")}});
        m_produto = m_fx->produto("Clonazepam 2mg");
        m_fx->inventario(m_produto, "L1", 10);
        m_fx->perda(m_produto, "L1", 3, QDate(2026, 3, 10));   // today: goes
        m_fx->perda(m_produto, "L1", 1, QDate(2026, 3, 11));   // tomorrow: stays
        // Books the inventory and both losses into the ledger before each test.
        RecalculaEstoque(0);
    }
    void cleanup()
    {
        // Dialogs go before the fixture database, and the clock is restored last.
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    void responsaveisComCpf()
    {
        const QVector<limpeza::Responsavel> lista = limpeza::responsaveis(db());
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].nome, QString("Ana Souza"));
        // The email comes back lower-cased.
        QCOMPARE(lista[0].email, QString("ana@farmacia.com.br"));
    }

    void conferencia_data()
    {
        QTest::addColumn<qint64>("pessoa");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<int>("esperado");
        // Person 1 is the sealed password in the list built by conferencia; the comparison is
        // exact, so case and a trailing blank both fail.
        QTest::newRow("exata") << qint64(1) << "Abc 1" << int(limpeza::Conferencia::Ok);
        QTest::newRow("outra caixa") << qint64(1) << "abc 1" << int(limpeza::Conferencia::SenhaInvalida);
        QTest::newRow("brancos contam") << qint64(1) << "Abc 1 " << int(limpeza::Conferencia::SenhaInvalida);
        // Person 2 stores the password unsealed, so the match is refused.
        QTest::newRow("guardada aberta") << qint64(2) << "Abc 1" << int(limpeza::Conferencia::SenhaInvalida);
        // Key 0 means nobody was picked, 9 is a key absent from the list, and 3 has an empty
        // stored password.
        QTest::newRow("nenhum") << qint64(0) << "Abc 1" << int(limpeza::Conferencia::NaoSelecionado);
        QTest::newRow("fora da lista") << qint64(9) << "Abc 1" << int(limpeza::Conferencia::NaoCadastrado);
        QTest::newRow("nenhuma guardada") << qint64(3) << "Abc 1" << int(limpeza::Conferencia::SemSenhaGuardada);
    }
    void conferencia()
    {
        QFETCH(qint64, pessoa);
        QFETCH(QString, senha);
        QFETCH(int, esperado);
        // The second one's stored password is plain text, as a damaged or foreign row would hold.
        const QVector<limpeza::Responsavel> lista{
            {1, "Ana", "", SecretBox::seal("Abc 1")}, {2, "Bia", "", "Abc 1"}, {3, "Cris", "", ""}};
        QCOMPARE(int(limpeza::confere(lista, pessoa, senha)), esperado);
    }

    void limpaAteAgoraEReconstroi()
    {
        // Inside the window only one responsible is offered, because the second person has no CPF.
        comando(true, [this](TfLimpar_movimentacao *w) {
            QCOMPARE(w->cbResponsavel->count(), 1);
            escolhe(w, "Ana Souza", "Abc 1");
            // The window asks its own confirmation before deleting, so a second answer is queued
            // here.
            m_dialogs->answerConfirm(true);
            w->btnExecutar->click();
        });
        // Three texts in order: the command's backup warning, the window's confirmation and the
        // report that the movements were deleted.
        QCOMPARE(m_dialogs->texts(),
                 (QStringList{"Antes de realizar este procedimento, faça uma cópia de segurança. \n\r\n\r"
                              "Deseja prosseguir com a LIMPEZA das MOVIMENTAÇÕES ?",
                              limpeza::MsgConfirma, limpeza::MsgExcluidas}));
        // Only the loss of the clock's day went; the inventory row stays, and the last ledger line
        // is 10 minus the remaining loss of 1, which gives 9.
        QCOMPARE(perdas(), 1);
        QCOMPARE(db().scalar("SELECT count(*) FROM INVENTARIO").toInt(), 1);
        const QStringList livro = ledgerLines(db());
        QCOMPARE(livro, (QStringList{QString("%1|L1|2025-12|10").arg(m_produto), QString("%1|L1|2026-03|9").arg(m_produto)}));
    }

    void recusasNaoApagamMasReconstroem_data()
    {
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("senha em outra caixa") << "abc 1" << true << limpeza::MsgSenhaInvalida;
        QTest::newRow("Não") << "Abc 1" << false << limpeza::MsgConfirma;
    }
    void recusasNaoApagamMasReconstroem()
    {
        QFETCH(QString, senha);
        QFETCH(bool, confirma);
        QFETCH(QString, mensagem);
        // Emptying ESTOQUE first makes any rebuild visible in the dump, so the test can prove that
        // the command rebuilds even when the clearing is refused.
        db().exec("DELETE FROM ESTOQUE");
        const QStringList antes = booksDump(db());
        comando(true, [&](TfLimpar_movimentacao *w) {
            escolhe(w, "Ana Souza", senha);
            m_dialogs->answerConfirm(confirma);
            w->btnExecutar->click();
            QCOMPARE(m_dialogs->lastText(), mensagem);
            // A refusal may leave the window open, and closing it lets the command return and run
            // its rebuild.
            if (w->isVisible())
                w->Sair();
        });
        // Both losses remain, so the rebuilt balance is 10 − 3 − 1 = 6.
        QCOMPARE(perdas(), 2);
        QVERIFY(booksDump(db()) != antes);   // the ledger came back
        QCOMPARE(ledgerLines(db()).last(), QString("%1|L1|2026-03|6").arg(m_produto));
    }

    void outrasJanelasAbertasRecusam()
    {
        // One other MDI subwindow is enough for the clearing to refuse.
        QMdiArea area;
        auto *outra = new QWidget;
        area.addSubWindow(outra);
        Tform_modelo::janelaPrincipal().areaMdi = &area;
        TfLimpar_movimentacao w;
        escolhe(&w, "Ana Souza", "Abc 1");
        // Calls the slot directly, without the side-bar command, so no rebuild and no first
        // confirmation are involved.
        w.btnExecutarClick();
        // Cleared before the checks, because a failing QCOMPARE returns early and would otherwise
        // leave the main window pointing at the destroyed local area.
        Tform_modelo::janelaPrincipal().areaMdi = nullptr;
        QCOMPARE(m_dialogs->texts(), QStringList{limpeza::MsgFecheJanelas});
        QCOMPARE(perdas(), 2);
    }

    void executarSegueASenha()
    {
        TfLimpar_movimentacao w;
        // The button starts enabled with an empty password, a lone space disables it, and adding a
        // letter enables it again.
        QVERIFY(w.btnExecutar->isEnabled());
        QTest::keyClick(w.edtSenha, Qt::Key_Space);
        QVERIFY(!w.btnExecutar->isEnabled());
        QTest::keyClick(w.edtSenha, Qt::Key_A);
        QVERIFY(w.btnExecutar->isEnabled());
        // Nobody chosen.
        w.btnExecutarClick();
        // With a password but nobody picked, the refusal asks for a selection.
        QCOMPARE(m_dialogs->lastText(), limpeza::MsgSelecione);
    }
};

// QTEST_MAIN creates a full application, which the widget tests need.
QTEST_MAIN(TestLimpeza)
#include "tst_limpeza.moc"
