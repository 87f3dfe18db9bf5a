/*
 * Drives the loss window through a fixture database in which one product holds batch L1 with 5
 * units and batch L2 with 8, both inventoried on 31 January 2026. Before each test, init fixes the
 * clock, seeds that stock and recalculates it. cleanup closes every window before the dialogs and
 * database go. The helpers nova and preenche open a new loss, reject the product picker that opens
 * by itself, and fill the record. rebuilt, saldo and booksDump then compare the incremental ledger
 * with a full recalculation, or check that nothing changed. Scripted dialog answers must be queued
 * before the action that asks for them.
 */
#include "LedgerTestSupport.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "stock/Estoque.h"
#include "stock/RegrasSaida.h"
#include "stock/windows/uCad_Perda.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

// The loss window driven as the pharmacist drives it; every save and delete leaves the ledger
// equal to a rebuild, and every refusal leaves the books untouched.
class TestPerda : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    int m_produto = 0;

    Database &db() { return m_fx->db(); }
    // Recalculates every product from scratch inside a Transaction kept for this scope, then reads
    // the ledger lines, giving the reference each incremental save is compared against.
    QStringList rebuilt()
    {
        Transaction probe(db());
        RecalculaEstoque(0);
        return ledgerLines(db());
    }
    // Expected ledger line, product|batch|year-month|balance with a two-digit month, e.g. product
    // 7, "L1", 2026, 3, 0 gives "7|L1|2026-03|0".
    QString linha(const QString &lote, int ano, int mes, int qtd)
    {
        return QStringLiteral("%1|%2|%3-%4|%5").arg(m_produto).arg(lote).arg(ano).arg(mes, 2, 10, QLatin1Char('0')).arg(qtd);
    }

    // A window on a new loss (the picker that opens at once is closed, as a user would) filled in.
    TfCad_Perda *nova(const QString &lote, int qtd, const QDate &lancamento, const QDate &perda)
    {
        auto *w = TfCad_Perda::Abre(nullptr);
        // Its handlers apply only while it lives; actNovoExecute opens fLocalizarProduto at once,
        // and rejecting it leaves SEQ_PRODUTO to preenche.
        ModalDriver modais;
        modais.on("fLocalizarProduto", ModalDriver::reject());
        w->actNovoExecute();
        preenche(w, lote, qtd, lancamento, perda);
        return w;
    }
    void preenche(TfCad_Perda *w, const QString &lote, int qtd, const QDate &lancamento, const QDate &perda)
    {
        FixtureDb::preenche(w, {{"SEQ_PRODUTO", m_produto}, {"NUM_LOTE_PRODUTO", lote}, {"QTD_PRODUTO_PERDA", qtd},
                                {"SEQ_TIPO_PERDA_PRODUTO", 2}, {"DAT_OPERACAO", lancamento}, {"DAT_PERDA_PRODUTO", perda}});
        // Chooses the unit whose item data is 1; gravaEditaRedataExclui later finds that unit
        // written onto the product.
        w->cbxUnidade->setCurrentIndex(w->cbxUnidade->findData(1));
    }
    // Balance at December 2026, so every March and April movement in these tests is already
    // counted.
    int saldo(const QString &lote) { return ledger::balanceAt(db(), m_produto, lote, ledger::monthIndex(2026, 12)); }
    int perdas() { return db().scalar("SELECT count(*) FROM SAIDA_PRODUTO_PERDA").toInt(); }

private slots:
    void init()
    {
        // Fixed at 20 April 2026; semProduto expects a new loss to default its DAT_OPERACAO to
        // this day.
        Clock::set(QDateTime(QDate(2026, 4, 20), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.datInventario = QDate(2026, 1, 31)});
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        Usuario.NomPessoa = "Ana";
        m_produto = m_fx->produto("Clonazepam 2mg");
        // The "6 de 5" refusal depends on L1 holding exactly 5.
        m_fx->inventario(m_produto, "L1", 5);
        m_fx->inventario(m_produto, "L2", 8);
        // Without this the ledger would lack the inventory lines and every balance would read
        // zero.
        RecalculaEstoque(0);
    }
    void cleanup()
    {
        // Windows are closed first so none is left referring to the dialogs or database released
        // below.
        fechaJanelasAbertas();
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    void quantidade_data()
    {
        QTest::addColumn<int>("qtd");
        QTest::addColumn<int>("esperado");
        // Zero and negative quantities fall in the same class; 99 passes silently and 100 is the
        // first that asks for confirmation.
        QTest::newRow("zero") << 0 << int(saida::Quantidade::Zero);
        QTest::newRow("99") << 99 << int(saida::Quantidade::Aceita);
        QTest::newRow("100") << 100 << int(saida::Quantidade::Confirmar);
        QTest::newRow("negativa") << -3 << int(saida::Quantidade::Zero);
    }
    void quantidade()
    {
        QFETCH(int, qtd);
        QFETCH(int, esperado);
        QCOMPARE(int(saida::avaliaQuantidade(qtd)), esperado);
    }

    // Typed into the real editor: what it keeps, and the books after each save or refusal.
    void quantidadeDigitada_data() { linhasDeDigitacao(); }
    void quantidadeDigitada()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        QFETCH(int, guardada);
        // A batch large enough that any quantity the typing table can keep fits without an
        // insufficient-stock refusal.
        m_fx->inventario(m_produto, "L9", 999999);
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        TfCad_Perda *w = nova("L9", 1, QDate(2026, 3, 10), QDate(2026, 3, 10));
        QCOMPARE(digita(w->fldQuantidade, digitado), mostrado);
        // Queued for the confirmation a quantity above 99 raises; option 1 accepts it.
        m_dialogs->answerChoose(1);
        QCOMPARE(w->actGravarExecute(), guardada > 0);
        if (guardada)
            QCOMPARE(saldo("L9"), 999999 - guardada);
        else
            QCOMPARE(booksDump(db()), antes);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // Refusals: the message, and nothing written.
    void recusas_data()
    {
        QTest::addColumn<int>("qtd");
        QTest::addColumn<QDate>("lancamento");
        QTest::addColumn<QDate>("perda");
        QTest::addColumn<bool>("semUnidade");
        QTest::addColumn<QString>("mensagem");
        // The insufficient-stock text ends with the batch's available balance, here L1's 5.
        QTest::newRow("6 de 5") << 6 << QDate(2026, 3, 10) << QDate(2026, 3, 10) << false
                                << (MsgEstoqueInsuficiente + "5");
        QTest::newRow("zero") << 0 << QDate(2026, 3, 10) << QDate(2026, 3, 10) << false << saida::MsgInformeQuantidade;
        // A loss dated after its launch date is refused; tipoDezMostraANota shows that the day
        // before is accepted.
        QTest::newRow("perda um dia depois") << 2 << QDate(2026, 3, 10) << QDate(2026, 3, 11) << false
                                             << saida::MsgDataPerda;
        QTest::newRow("sem unidade") << 2 << QDate(2026, 3, 10) << QDate(2026, 3, 10) << true << saida::MsgInformeUnidade;
    }
    void recusas()
    {
        QFETCH(int, qtd);
        QFETCH(QDate, lancamento);
        QFETCH(QDate, perda);
        QFETCH(bool, semUnidade);
        QFETCH(QString, mensagem);
        const QStringList antes = booksDump(db());
        TfCad_Perda *w = nova("L1", qtd, lancamento, perda);
        if (semUnidade)
            w->cbxUnidade->setCurrentIndex(-1);
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), mensagem);
        // A refusal keeps the record in edit so the user can correct it.
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(booksDump(db()), antes);
    }

    void semProduto()
    {
        auto *w = TfCad_Perda::Abre(nullptr);
        ModalDriver modais;
        modais.on("fLocalizarProduto", ModalDriver::reject());
        w->actNovoExecute();
        QCOMPARE(w->qryEdicao->fieldByName("DAT_OPERACAO").toDate(), QDate(2026, 4, 20));
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), saida::MsgNenhumProduto);
    }

    // 5 of a batch holding 5, then 5 -> 7 in another batch's month move and back: every step equals
    // a rebuild.
    void gravaEditaRedataExclui()
    {
        // Takes all 5 of L1, so its March line must read 0.
        TfCad_Perda *w = nova("L1", 5, QDate(2026, 3, 10), QDate(2026, 3, 10));
        QVERIFY(w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), QString("Dados Gravados com Sucesso!!"));
        QCOMPARE(ledgerLines(db()), rebuilt());
        QVERIFY(ledgerLines(db()).contains(linha("L1", 2026, 3, 0)));
        // Whole units, in the box and in the list.
        QCOMPARE(w->fldQuantidade->text(), QString("5"));
        w->findChild<QComboBox *>("udDAT_OPERACAO")->setCurrentIndex(0);
        w->actPesquisarExecute();
        // Position of the quantity column in the search list, found by field name so that
        // reordering the columns does not break the check.
        const int qtd = int(std::find_if(w->ColunasPesquisa.cbegin(), w->ColunasPesquisa.cend(),
                                         [](const auto &c) { return c.campo == "QTD_PRODUTO_PERDA"; })
                            - w->ColunasPesquisa.cbegin());
        QCOMPARE(w->modeloPesquisa->index(0, qtd).data().toString(), QString("5"));
        // The product had no unit: the one chosen is now its own.
        QCOMPARE(db().scalar("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_produto}).toInt(), 1);

        // 5 -> 7 in batch L2 (holding 8): the old quantity goes back to L1.
        w->actAlterarExecute();
        // Changing batch returns the old 5 to L1, which is back to 5, and takes 7 from L2's 8,
        // leaving 1.
        FixtureDb::preenche(w, {{"NUM_LOTE_PRODUTO", "L2"}, {"QTD_PRODUTO_PERDA", 7}});
        QVERIFY(w->actGravarExecute());
        QCOMPARE(ledgerLines(db()), rebuilt());
        QVERIFY(ledgerLines(db()).contains(linha("L2", 2026, 3, 1)));
        QCOMPARE(saldo("L1"), 5);

        // 7 -> 8 in the same batch: 1 + 7 - 8 >= 0 passes and takes one more.
        w->actAlterarExecute();
        // Same batch: the old 7 counts as available, so 1 + 7 - 8 = 0 passes and L2 ends March at
        // 0.
        FixtureDb::preenche(w, {{"QTD_PRODUTO_PERDA", 8}});
        QVERIFY(w->actGravarExecute());
        QVERIFY(ledgerLines(db()).contains(linha("L2", 2026, 3, 0)));

        // March -> April: the 8 come back from March on and leave again from April on.
        w->actAlterarExecute();
        // From 10 March to 2 April: March gets its 8 back and April's line drops to 0.
        FixtureDb::preenche(w, {{"DAT_OPERACAO", QDate(2026, 4, 2)}});
        QVERIFY(w->actGravarExecute());
        QCOMPARE(ledgerLines(db()), rebuilt());
        QVERIFY(ledgerLines(db()).contains(linha("L2", 2026, 4, 0)));
        QCOMPARE(ledger::balanceAt(db(), m_produto, "L2", ledger::monthIndex(2026, 3)), 8);

        // Deleting asks twice and gives the quantity back.
        m_dialogs->answerConfirm(true);
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(perdas(), 0);
        QCOMPARE(ledgerLines(db()), rebuilt());
        QCOMPARE(saldo("L2"), 8);
    }

    void exclusaoRecusadaNaoMexe()
    {
        // A saved loss of 2 from L1, inserted through the fixture rather than the window.
        m_fx->perda(m_produto, "L1", 2, QDate(2026, 3, 10));
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        auto *w = TfCad_Perda::Abre(nullptr);
        w->EditarRegistro(db().scalar("SELECT SEQ_SAIDA_PRODUTO_PERDA FROM SAIDA_PRODUTO_PERDA"));
        // Leaves edit mode so the deletion starts from a browsed record.
        w->actCancelarExecute();
        m_dialogs->answerConfirm(true);
        // The second question is answered no, so the deletion must stop before touching the books.
        m_dialogs->answerConfirm(false);
        w->actExcluirExecute();
        QCOMPARE(booksDump(db()), antes);
    }

    void semEstabelecimentoFecha()
    {
        // Removes the establishment, so opening the window shows the message and closes it.
        db().exec("DELETE FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'EST'");
        // QPointer turns null once the window is deleted, which waitForDeletion waits for.
        QPointer<TfCad_Perda> w = TfCad_Perda::Abre(nullptr);
        QCOMPARE(m_dialogs->texts(), QStringList{"Necessário cadastrar o estabelecimento!"});
        waitForDeletion(w);
    }

    void tipoDezMostraANota()
    {
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora Sul", "11444777000161");
        // Loss dated the day before its launch, which is accepted.
        TfCad_Perda *w = nova("L1", 2, QDate(2026, 3, 10), QDate(2026, 3, 9));
        w->show();
        QVERIFY(!w->gbNotaFiscal->isVisible());
        w->cbxTipoPerda->setCurrentIndex(w->cbxTipoPerda->findData(10));
        // setCurrentIndex does not emit activated, a signal only user interaction raises, so it is
        // emitted by hand to run the window's handler.
        emit w->cbxTipoPerda->activated(w->cbxTipoPerda->currentIndex());
        QVERIFY(w->gbNotaFiscal->isVisible());
        // Supplier and invoice stay optional.
        QVERIFY(w->actGravarExecute());
        w->actAlterarExecute();
        FixtureDb::preenche(w, {{"NUM_PESSOA", fornecedor}, {"NUM_NF", "123"}});
        // Setting NUM_PESSOA fills the supplier's name from the person record.
        QCOMPARE(w->fldNomeFornecedor->text(), QString("Distribuidora Sul"));
        QVERIFY(w->actGravarExecute());
        // Another type hides the group and keeps its values.
        w->actAlterarExecute();
        w->cbxTipoPerda->setCurrentIndex(w->cbxTipoPerda->findData(2));
        emit w->cbxTipoPerda->activated(w->cbxTipoPerda->currentIndex());
        QVERIFY(!w->gbNotaFiscal->isVisible());
        // Hiding the invoice group keeps the values already in NUM_NF.
        QCOMPARE(w->qryEdicao->fieldByName("NUM_NF").toString(), QString("123"));
    }
};

// Creates the application and runs each private slot, with init before and cleanup after every
// test and once per data row.
QTEST_MAIN(TestPerda)
#include "tst_perda.moc"
