/*
 * Drives the purchase and transfer entry windows as a user would, through their actions, button
 * handlers and real key and mouse events, on a fixture database with one establishment, a
 * supplier, a branch, a doctor and one medicine. ScriptedDialogs records each message shown and
 * supplies queued answers, while ModalDriver answers the person search and product picker that
 * open during an action. After each change the ledger (ESTOQUE) is compared with a full rebuild by
 * RecalculaEstoque, and a refused change must leave booksDump equal to its state before. init pins
 * the clock and the inventory date; cleanup deletes any window left open and resets the
 * administrator flag, the fixture and the clock.
 */
#include "LedgerTestSupport.h"

#include "frame/CadastroModelo.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "registers/windows/uLocalizarProdutoEntrada.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/Entrada_Compra.h"
#include "stock/Estoque.h"
#include "stock/windows/uCad_Entrada_Compra.h"
#include "stock/windows/uCad_Entrada_Transferencia.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace entrada;

// The purchase and transfer entry windows: header saves, the item flow, edits, batch changes,
// deletions and re-dating, each followed by the ledger it leaves, which must equal a rebuild.
class TestEntradaJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Cleared right before the step under test, so only that step's messages are compared.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Made in init; every ledger line embeds m_produto.
    int m_fornecedor = 0, m_filial = 0, m_medico = 0, m_produto = 0, m_unidade = 0;

    Database &db() { return m_fx->db(); }

    // The ledger as kept must be the ledger rebuilt; answers the kept one.
    QStringList ledgerConferido()
    {
        // Reads the ledger as kept before rebuilding over it.
        const QStringList mantido = ledgerLines(db());
        RecalculaEstoque(0);
        // QCOMPARE returns from the function it is in, which must be void; the lambda lets it fail
        // the test while ledgerConferido still answers the kept lines.
        [&] { QCOMPARE(ledgerLines(db()), mantido); }();
        return mantido;
    }
    QString linha(const QString &lote, int ano, int mes, int saldo)
    {
        // The shape of ledgerLines, e.g. product 5, batch A, year 2024, month 3, balance 10 gives
        // "5|A|2024-03|10"; the batch is used as given, so callers pass it in upper case.
        return QStringLiteral("%1|%2|%3-%4|%5")
            .arg(m_produto)
            .arg(lote)
            .arg(ano)
            .arg(mes, 2, 10, QLatin1Char('0'))
            .arg(saldo);
    }

    // A purchase of `quantidade` of batch `lote`, received on `recebimento`, booked through a rebuild.
    int compra(const QString &lote, int quantidade, const QDate &recebimento, const QString &numero = "500")
    {
        // A purchase invoice (EPC) from the supplier with the receipt date as both of its dates;
        // callers follow it with RecalculaEstoque to book it.
        const int nota = m_fx->nota("EPC", m_fornecedor, recebimento, recebimento, {{"NUM_NF", numero}});
        m_fx->item(nota, m_produto, lote, quantidade);
        return nota;
    }
    int saida(const QString &lote, int quantidade, const QDate &data)
    {
        // The same with the doctor as the person; the tests use it as the sale that draws stock
        // from a batch.
        const int nota = m_fx->nota("SPV", m_medico, data, data);
        m_fx->item(nota, m_produto, lote, quantidade);
        return nota;
    }

    // The window open in edit on a saved entry.
    TfCad_Entrada_Compra *editando(int nota, bool transferencia = false)
    {
        // Either window is used through the purchase window's type.
        TfCad_Entrada_Compra *w =
            transferencia ? TfCad_Entrada_Transferencia::Abre(nullptr) : TfCad_Entrada_Compra::Abre(nullptr);
        w->EditarRegistro(nota);
        // Drops what loading the record showed, so tests see only their own step's messages.
        m_dialogs->clear();
        return w;
    }
    // Opens the item on `linha` of the list, sets what is given and saves it.
    bool gravaItem(TfCad_Entrada_Compra *w, int linha, const QVariantMap &valores)
    {
        // Selects the row, then the double-click handler opens that item in qryProdutoNf; if the
        // handler refuses, the item is not in edit and the helper answers false without setting
        // anything.
        w->qryMovimentacaoProduto->setRecNo(linha);
        w->grideMovimentacaoDblClick();
        if (!w->qryProdutoNf->isEditing())
            return false;
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            w->qryProdutoNf->setFieldValue(it.key(), it.value());
        // The save handler's answer: false when a check or the ledger refused it.
        return w->btnGravarItemClick();
    }
    // Starts a new item (the picker chooses `produto`) and saves it with the batch and quantity.
    bool novoItem(TfCad_Entrada_Compra *w, const QString &lote, int quantidade)
    {
        {
            // Scoped to the click alone, so later modal windows are not answered by this driver.
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada",
                                                  [](TfLocalizarProdutoEntrada *p) { p->Escolhe(); });
            w->btnNovoItemClick();
        }
        if (!w->qryProdutoNf->isEditing())
            return false;
        w->qryProdutoNf->setFieldValue("NUM_LOTE_PRODUTO", lote);
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", quantidade);
        return w->btnGravarItemClick();
    }
    static ModalDriver::Action escolhePessoa()
    {
        // For the person search: run its search, put the first row current and press Return on the
        // grid as a user chooses. The cast assumes the window answered is a TfPesquisaPessoa.
        return [](QWidget *janela) {
            auto *p = static_cast<TfPesquisaPessoa *>(janela);
            p->btnPesquisarClick();
            p->grdPessoas->setCurrentIndex(p->grdPessoas->model()->index(0, 0));
            QTest::keyClick(p->grdPessoas, Qt::Key_Return);
        };
    }

private slots:
    void init()
    {
        // Pins today, so date checks and defaults give the same results on every run.
        Clock::set(QDateTime(QDate(2024, 6, 20), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // The inventory is dated in January; a receipt before that month is outside the books
        // (foraDosLivros), and with no date at all Novo is refused (novoRecusadoNaoGravaEmitente).
        m_fx->estabelecimento({.datInventario = QDate(2024, 1, 10)});
        m_fornecedor = m_fx->pessoa("FOR", "Distribuidora Um", "11444777000161");
        m_filial = m_fx->pessoa("FIL", "Filial Centro", "11222333000262");
        m_medico = m_fx->pessoa("MED", "Dr. Um");
        // The lowest-coded unit of type 'M'; the product is registered with it so the item's unit
        // can be checked.
        m_unidade = db().scalar("SELECT COD_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA WHERE TIP_UNIDADE_MEDIDA = 'M' "
                                "ORDER BY COD_UNIDADE_MEDIDA LIMIT 1")
                        .toInt();
        QVERIFY(m_unidade > 0);
        m_produto = m_fx->produto("Clonazepam", "1.0023.0081.002-0", "2", {{"COD_UNIDADE_MEDIDA", m_unidade}});
    }
    void cleanup()
    {
        // Gathered first, then deleted; QPointer turns null for a window already destroyed by an
        // earlier delete, and deleting null does nothing.
        QList<QPointer<TfCad_Modelo>> janelas;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *j = qobject_cast<TfCad_Modelo *>(w))
                janelas << j;
        for (const QPointer<TfCad_Modelo> &j : janelas)
            delete j.data();
        // A global some rows set; reset so it doesn't carry into the next test.
        Sistema.ModoAdministrador = false;
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    // Novo opens the supplier search; the number is saved as digits; the first item is started at
    // once, and saving it books the batch.
    void novaEntradaComPrimeiroItem()
    {
        auto *w = TfCad_Entrada_Compra::Abre(nullptr);
        {
            ModalDriver janelas;
            janelas.on("fPesquisaPessoa", escolhePessoa());
            // Novo opens the person search before anything else; the handler chooses the first
            // row, which here is the supplier.
            w->actNovoExecute();
            QCOMPARE(janelas.seen(), QStringList{"fPesquisaPessoa"});
        }
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), m_fornecedor);
        QCOMPARE(w->calc_nom_pessoa_juridica(), QString("Distribuidora Um"));
        QCOMPARE(w->calc_num_cnpj(), QString("11.444.777/0001-61"));
        // The item panel stays disabled until the header has been saved.
        QVERIFY(!w->pnlDetalhe->isEnabled());
        // The number is typed with a dash and must be saved as digits only: "12-34" becomes
        // "1234".
        FixtureDb::preenche(w,
                            {{"NUM_NF", "12-34"}, {"DAT_NF", QDate(2024, 6, 3)}, {"DAT_OPERACAO", QDate(2024, 6, 4)}});
        {
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada",
                                                  [](TfLocalizarProdutoEntrada *p) { p->Escolhe(); });
            // Saving a new header that has no items opens the product picker at once.
            QVERIFY(w->actGravarExecute());
            QCOMPARE(janelas.seen(), QStringList{"fLocalizarProdutoEntrada"});
        }
        QCOMPARE(m_dialogs->texts(), QStringList{CadastroModelo::MsgDadosGravados});
        QCOMPARE(db().scalar("SELECT NUM_NF FROM NOTA_FISCAL").toString(), QString("1234"));
        QCOMPARE(db().scalar("SELECT COD_TIPO_OPERACAO_NF FROM NOTA_FISCAL").toString(), QString("EPC"));
        // The first item is open on the chosen medicine, with its unit, behind the item buttons.
        QVERIFY(w->qryEdicao->isEditing());
        QVERIFY(w->qryProdutoNf->state() == Dataset::State::Insert);
        QVERIFY(w->BotoesOcultos);
        QVERIFY(w->CALC_NOM_PRODUTO().startsWith("Clonazepam"));
        QCOMPARE(w->fldUnidadeMedida->currentData().toInt(), m_unidade);
        // The unit comes from the product and cannot be changed on the item.
        QVERIFY(!w->fldUnidadeMedida->isEnabled());
        // A batch with spaces around it is saved trimmed: " L1 " becomes "L1".
        w->qryProdutoNf->setFieldValue("NUM_LOTE_PRODUTO", " L1 ");
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", 10);
        QVERIFY(w->btnGravarItemClick());
        QVERIFY(!w->BotoesOcultos);
        QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 1);
        QCOMPARE(db().scalar("SELECT NUM_LOTE_PRODUTO FROM NOTA_FISCAL_ITEM").toString(), QString("L1"));
        // A balance of 10 in the receipt's month, equal to the rebuild.
        QCOMPARE(ledgerConferido(), QStringList{linha("L1", 2024, 6, 10)});
    }

    // A purchase typed as the user types it: batch, quantity, Tab to the expiry date; once the header
    // and the item are saved, Sair closes the window without a word about unsaved data.
    void compraDigitadaSaiSemPergunta()
    {
        // QPointer, since Sair deletes the window and the test waits for that.
        QPointer<TfCad_Entrada_Compra> w = TfCad_Entrada_Compra::Abre(nullptr);
        w->show();
        QApplication::setActiveWindow(w);
        // Key and mouse events reach the editors only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        {
            ModalDriver janelas;
            janelas.on("fPesquisaPessoa", escolhePessoa());
            QTest::mouseClick(w->btnNovo, Qt::LeftButton);
            QCOMPARE(janelas.seen(), QStringList{"fPesquisaPessoa"});
        }
        digita(w->fldNUM_NF, "777");
        // Dates typed as eight digits, day, month, year, into the real editors.
        digita(w->fldDAT_NF, "03062024");
        digita(w->fldDAT_OPERACAO, "04062024");
        {
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada",
                                                  [](TfLocalizarProdutoEntrada *p) { p->Escolhe(); });
            QTest::mouseClick(w->btnGravar, Qt::LeftButton);
            QCOMPARE(janelas.seen(), QStringList{"fLocalizarProdutoEntrada"});
        }
        QCOMPARE(w->qryProdutoNf->state(), Dataset::State::Insert);
        QApplication::setActiveWindow(w); // back from the picker
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::mouseClick(w->fldLote, Qt::LeftButton);
        QTest::keyClicks(w->fldLote, "L1");
        // The Tab order batch, quantity, expiry is itself checked here.
        QTest::keyClick(w->fldLote, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), w->fldQuantidade);
        QTest::keyClicks(w->fldQuantidade, "10");
        QTest::keyClick(w->fldQuantidade, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), w->fldDAT_VALIDADE);
        QTest::keyClicks(w->fldDAT_VALIDADE, "31122026");
        QTest::mouseClick(w->btnGravarItem, Qt::LeftButton);
        // The quantity and the expiry typed as eight digits, as stored.
        QCOMPARE(db().scalar("SELECT QTD_PRODUTO || '|' || DAT_VALIDADE FROM NOTA_FISCAL_ITEM").toString(),
                 QString("10|2026-12-31"));
        QVERIFY(!w->qryProdutoNf->isEditing());

        // Any question asked by Sair would be recorded from here on; none is expected, since
        // header and item are saved.
        m_dialogs->clear();
        QTest::mouseClick(w->btnSair, Qt::LeftButton);
        // The window is deleted later in the event loop; waitForDeletion lets it happen.
        waitForDeletion(w);
        QCOMPARE(m_dialogs->texts(), QStringList());
    }

    // A pick after Novo was refused (inventory not confirmed) writes nothing.
    void novoRecusadoNaoGravaEmitente()
    {
        // No inventory date: Novo still opens the search, but the pick must neither start a header
        // nor write a row.
        Estabelecimento.DatInventario = {};
        auto *w = TfCad_Entrada_Compra::Abre(nullptr);
        ModalDriver janelas;
        janelas.on("fPesquisaPessoa", escolhePessoa());
        w->actNovoExecute();
        QCOMPARE(janelas.seen(), QStringList{"fPesquisaPessoa"});
        QVERIFY(!w->qryEdicao->isEditing());
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(), 0);
    }

    void checagensDoCabecalho_data()
    {
        QTest::addColumn<bool>("transferencia");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<bool>("comEmitente");
        QTest::addColumn<QDate>("recebimento");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("gravou");
        const QDate nf(2024, 6, 10);
        QTest::newRow("purchase without issuer")
            << false << false << false << nf << "Selecione o emitente da nota fiscal!" << false;
        QTest::newRow("transfer without branch") << true << false << false << nf << "Informe a Filial!" << false;
        // Administrator mode does not lift the rule that a purchase can't be received before its
        // invoice date.
        QTest::newRow("purchase received before invoice, administrator")
            << false << true << true << nf.addDays(-1) << MsgRecebimentoAntesDaNota << false;
        // A transfer received before its invoice date is accepted with no message.
        QTest::newRow("transfer received before invoice") << true << false << true << nf.addDays(-1) << "" << true;
    }
    void checagensDoCabecalho()
    {
        QFETCH(bool, transferencia);
        QFETCH(bool, administrador);
        QFETCH(bool, comEmitente);
        QFETCH(QDate, recebimento);
        QFETCH(QString, mensagem);
        QFETCH(bool, gravou);
        Sistema.ModoAdministrador = administrador;
        TfCad_Entrada_Compra *w =
            transferencia ? TfCad_Entrada_Transferencia::Abre(nullptr) : TfCad_Entrada_Compra::Abre(nullptr);
        ModalDriver janelas;
        // Without an issuer the search is cancelled, so the header has none.
        janelas.on("fPesquisaPessoa", comEmitente ? escolhePessoa() : ModalDriver::reject());
        // Cancels the picker a successful save opens, so a saved header ends with no items.
        janelas.on("fLocalizarProdutoEntrada", ModalDriver::reject());
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_NF", "77"}, {"DAT_NF", QDate(2024, 6, 10)}, {"DAT_OPERACAO", recebimento}});
        m_dialogs->clear();
        QCOMPARE(w->actGravarExecute(), gravou);
        if (!mensagem.isEmpty())
            QCOMPARE(m_dialogs->texts().value(0), mensagem);
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(), gravou ? 1 : 0);
        if (gravou)
            QCOMPARE(db().scalar("SELECT NUM_PESSOA FROM NOTA_FISCAL").toInt(), m_filial);
        else
            QVERIFY(w->qryEdicao->isEditing());
    }

    // A receipt before the inventory's month lies outside the books: refused in every mode.
    void foraDosLivros()
    {
        Sistema.ModoAdministrador = true;
        auto *w = TfCad_Entrada_Compra::Abre(nullptr);
        ModalDriver janelas;
        janelas.on("fPesquisaPessoa", escolhePessoa());
        w->actNovoExecute();
        FixtureDb::preenche(w,
                            {{"NUM_NF", "9"}, {"DAT_NF", QDate(2023, 12, 20)}, {"DAT_OPERACAO", QDate(2023, 12, 20)}});
        m_dialogs->clear();
        // Should a choice be offered, the first answer is given; the save is refused all the same.
        m_dialogs->answerChoose(1);
        QVERIFY(!w->actGravarExecute());
        QVERIFY(m_dialogs->lastText().startsWith("A DATA DO RECEBIMENTO deve ser maior"));
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(), 0);
    }

    void notaDuplicadaPergunta()
    {
        // Saved as "000123"; typed as "123" it counts as the same number, and the message names
        // the stored spelling.
        compra("L1", 5, QDate(2024, 6, 1), "000123");
        auto *w = TfCad_Entrada_Compra::Abre(nullptr);
        ModalDriver janelas;
        janelas.on("fPesquisaPessoa", escolhePessoa());
        w->actNovoExecute();
        FixtureDb::preenche(w,
                            {{"NUM_NF", "123"}, {"DAT_NF", QDate(2024, 6, 10)}, {"DAT_OPERACAO", QDate(2024, 6, 10)}});
        m_dialogs->clear();
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->texts(), QStringList{MsgNotaDuplicada("000123")});
        // The earlier invoice is the only one; the duplicate was not written.
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(), 1);
    }

    // Edits of a saved item, each one unit: quantity, batch, a refused lowering.
    void edicaoDeItem_data()
    {
        QTest::addColumn<QString>("lote");
        QTest::addColumn<int>("quantidade");
        QTest::addColumn<bool>("gravou");
        QTest::addColumn<QStringList>("ledger");
        // The entry brought 10 of A in March; a sale of 7 in April leaves A with 3.
        QTest::newRow("10 -> 12") << "A" << 12 << true << QStringList{"P|A|2024-03|12", "P|A|2024-04|5"};
        // Moving the item to B would take A's 10 away while April's sale of 7 still needs it:
        // refused, ledger unchanged.
        QTest::newRow("A -> B") << "B" << 12 << false << QStringList{"P|A|2024-03|10", "P|A|2024-04|3"};
        // Lowering to 2 would leave April at 2 - 7 = -5: refused.
        QTest::newRow("10 -> 2 refused") << "A" << 2 << false << QStringList{"P|A|2024-03|10", "P|A|2024-04|3"};
        // "a" keys to the same batch as "A", and the quantity is unchanged, so the save changes
        // nothing in the ledger.
        QTest::newRow("case alone is no change") << "a" << 10 << true << QStringList{"P|A|2024-03|10", "P|A|2024-04|3"};
    }
    void edicaoDeItem()
    {
        QFETCH(QString, lote);
        QFETCH(int, quantidade);
        QFETCH(bool, gravou);
        QFETCH(QStringList, ledger);
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        saida("A", 7, QDate(2024, 4, 2));
        // Books the purchase and the sale before the window opens, so the edit starts from a
        // correct ledger.
        RecalculaEstoque(0);
        auto *w = editando(nota);
        QCOMPARE(gravaItem(w, 0, {{"NUM_LOTE_PRODUTO", lote}, {"QTD_PRODUTO", quantidade}}), gravou);
        if (!gravou) {
            // The ledger's refusal; the item stays open with what was typed.
            QVERIFY(m_dialogs->texts().value(0).startsWith("Estoque Insuficiente!"));
            QVERIFY(w->qryProdutoNf->isEditing());
            QCOMPARE(w->qryProdutoNf->fieldByName("QTD_PRODUTO").toInt(), quantidade);
        } else {
            QVERIFY(m_dialogs->texts().isEmpty());
        }
        QStringList esperado;
        // Rows name the product "P"; each copy gets m_produto's id in its place.
        for (QString l : ledger)
            esperado << l.replace("P|", QString::number(m_produto) + "|");
        QCOMPARE(ledgerConferido(), esperado);
    }

    // A batch change that the old batch covers, with the report of the other items that carry it
    // and the header's save after it.
    void trocaDeLoteComRelatorio()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        // A second purchase of 4 of A, so A still holds stock after the first moves to B.
        compra("A", 4, QDate(2024, 3, 6), "501");
        RecalculaEstoque(0);
        auto *w = editando(nota);
        // Batch A to B and 10 to 12 in one save.
        QVERIFY(gravaItem(w, 0, {{"NUM_LOTE_PRODUTO", "B"}, {"QTD_PRODUTO", 12}}));
        const QStringList textos = m_dialogs->texts();
        QCOMPARE(textos.size(), 2);
        // The batch-change report first, then the header-saved message: saving this item also
        // saved the header, which is no longer in edit.
        QCOMPARE(textos[0], MensagemTrocaLote("A", "B", {0, 1}));
        QCOMPARE(textos[1], CadastroModelo::MsgDadosGravados);
        QVERIFY(!w->qryEdicao->isEditing());
        // A keeps only the second purchase's 4; B holds the 12.
        QCOMPARE(ledgerConferido(), (QStringList{linha("A", 2024, 3, 4), linha("B", 2024, 3, 12)}));
    }

    void mesmoMedicamentoDuasVezes()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        // "Não" to the question about the same medicine on the entry again.
        m_dialogs->answerConfirm(false);
        // The same medicine again, with a batch that keys as A.
        QVERIFY(!novoItem(w, "a", 5));
        QCOMPARE(m_dialogs->texts(), QStringList{MsgMedicamentoRepetido});
        // The refused item stays open as a new record, so saving it again needs only the click.
        QVERIFY(w->qryProdutoNf->state() == Dataset::State::Insert);
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM").toInt(), 1);
        // "Sim" adds it.
        m_dialogs->answerConfirm(true);
        QVERIFY(w->btnGravarItemClick());
        // 10 + 5 = 15 of A in March.
        QCOMPARE(ledgerConferido(), QStringList{linha("A", 2024, 3, 15)});
    }

    void quantidadeAcimaDe99()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        // 99 saves without a question.
        QVERIFY(gravaItem(w, 0, {{"QTD_PRODUTO", 99}}));
        QVERIFY(m_dialogs->texts().isEmpty());
        m_dialogs->answerChoose(2); // "Não, quero corrigir"
        // 100 asks first; the second answer refuses, and the item stays open.
        QVERIFY(!gravaItem(w, 0, {{"QTD_PRODUTO", 100}}));
        QCOMPARE(m_dialogs->texts(), QStringList{MsgQuantidadeAlta});
        QCOMPARE(m_dialogs->lastShape().width, 570);
        QVERIFY(w->qryProdutoNf->isEditing());
        // The first answer accepts, and the same open item saves.
        m_dialogs->answerChoose(1);
        QVERIFY(w->btnGravarItemClick());
        QCOMPARE(ledgerConferido(), QStringList{linha("A", 2024, 3, 100)});
    }

    // Typed into the real editor of a purchase's item: what it keeps, and the books after each save
    // or refusal. The batch editor takes twenty characters at most.
    void quantidadeDigitada_data() { linhasDeDigitacao(); }
    void quantidadeDigitada()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        QFETCH(int, guardada);
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        w->qryMovimentacaoProduto->setRecNo(0);
        w->grideMovimentacaoDblClick();
        QVERIFY(w->qryProdutoNf->isEditing());
        // 24 characters typed, the first 20 kept.
        QCOMPARE(digita(w->fldLote, "123456789012345678901234"), "12345678901234567890");
        // Back to the saved batch, so only the quantity differs from the stored item.
        digita(w->fldLote, "A");
        const QStringList antes = booksDump(db());
        QCOMPARE(digita(w->fldQuantidade, digitado), mostrado);
        m_dialogs->answerChoose(1); // "Sim, está correta!" when more than 99 is asked
        QCOMPARE(w->btnGravarItemClick(), guardada > 0);
        // A quantity that saves replaces the 10 of March.
        if (guardada)
            QCOMPARE(ledgerConferido(), QStringList{linha("A", 2024, 3, guardada)});
        else
            QCOMPARE(booksDump(db()), antes);
        // The kept ledger must equal a rebuild in both branches.
        ledgerConferido();
    }

    void exclusaoDeItem_data()
    {
        QTest::addColumn<int>("vendido");
        QTest::addColumn<bool>("excluiu");
        // With nothing sold, deleting the only item empties the ledger.
        QTest::newRow("batch holds it") << 0 << true;
        // 10 bought and 7 sold in April: removing the 10 would leave -7, so the deletion is
        // refused.
        QTest::newRow("batch would go negative") << 7 << false;
    }
    void exclusaoDeItem()
    {
        QFETCH(int, vendido);
        QFETCH(bool, excluiu);
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        if (vendido)
            saida("A", vendido, QDate(2024, 4, 2));
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        auto *w = editando(nota);
        // "Sim" to the deletion question.
        m_dialogs->answerConfirm(true);
        w->btnExcluirItemClick();
        if (excluiu) {
            QCOMPARE(m_dialogs->texts(), QStringList{MsgConfirmaExclusaoItem});
            QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 0);
            // The month's row goes with its last movement, as a rebuild would write none.
            QCOMPARE(ledgerConferido(), QStringList{});
            // Saving the header of an entry left empty starts its first item again.
            ModalDriver janelas;
            janelas.on("fLocalizarProdutoEntrada", ModalDriver::reject());
            QVERIFY(w->actGravarExecute());
            QCOMPARE(janelas.seen(), QStringList{"fLocalizarProdutoEntrada"});
        } else {
            QCOMPARE(m_dialogs->texts(), QStringList{MsgExclusaoItemNegativa});
            QCOMPARE(booksDump(db()), antes);
        }
    }

    // The whole entry: its batches added up; a refusal lists them and deletes nothing.
    void exclusaoDaEntrada()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        // "a" and "A" are one batch, so A holds 10 + 5 = 15 and B holds 5.
        m_fx->item(nota, m_produto, "a", 5);
        m_fx->item(nota, m_produto, "B", 5);
        // The sale of 11 leaves A with 4; deleting the entry would take A to 4 - 15 = -11, while B
        // just drops to 0, so only A is listed.
        saida("A", 11, QDate(2024, 4, 2));
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        auto *w = editando(nota);
        // Leaves the edit that editando opened before deleting.
        w->actCancelarExecute();
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        const QString nome = NomeProduto(db(), m_produto);
        QCOMPARE(m_dialogs->texts(), (QStringList{CadastroModelo::MsgConfirmaExclusao,
                                                  Compra().msgExclusaoRecusada + "1) " + nome + " Lote:A"}));
        QCOMPARE(booksDump(db()), antes);

        // Removes the sales by SQL and rebuilds, after which the same deletion goes through.
        db().exec("DELETE FROM NOTA_FISCAL WHERE COD_TIPO_OPERACAO_NF = 'SPV'");
        RecalculaEstoque(0);
        m_dialogs->clear();
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM").toInt(), 0);
        QCOMPARE(ledgerConferido(), QStringList{});
    }

    void redatacao_data()
    {
        QTest::addColumn<QDate>("novaData");
        QTest::addColumn<QStringList>("ledger");
        // Moved within March, the row stays in March.
        QTest::newRow("same month") << QDate(2024, 3, 20) << QStringList{"P|A|2024-03|10"};
        // The receipt moves one day across the month's end: the 10 moves to April and no March row
        // is left.
        QTest::newRow("31/03 -> 01/04") << QDate(2024, 4, 1) << QStringList{"P|A|2024-04|10"};
    }
    void redatacao()
    {
        QFETCH(QDate, novaData);
        QFETCH(QStringList, ledger);
        // The invoice is dated the first of March and received on its last day; only the receipt
        // date changes.
        const int nota = m_fx->nota("EPC", m_fornecedor, QDate(2024, 3, 1), QDate(2024, 3, 31));
        m_fx->item(nota, m_produto, "A", 10);
        RecalculaEstoque(0);
        auto *w = editando(nota);
        FixtureDb::preenche(w, {{"DAT_OPERACAO", novaData}});
        QVERIFY(w->actGravarExecute());
        QStringList esperado;
        for (QString l : ledger)
            esperado << l.replace("P|", QString::number(m_produto) + "|");
        QCOMPARE(ledgerConferido(), esperado);
        // Saving again books nothing more.
        w->actAlterarExecute();
        QVERIFY(w->actGravarExecute());
        QCOMPARE(ledgerConferido(), esperado);
    }

    // A re-dating that would leave an April sale uncovered is refused and leaves the header in edit.
    void redatacaoRecusada()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 31));
        saida("A", 10, QDate(2024, 4, 2));
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        auto *w = editando(nota);
        // The receipt moves to May, which would leave April's sale of 10 with no stock.
        FixtureDb::preenche(w, {{"DAT_OPERACAO", QDate(2024, 5, 2)}, {"DAT_NF", QDate(2024, 5, 1)}});
        QVERIFY(!w->actGravarExecute());
        QVERIFY(m_dialogs->texts().value(0).startsWith("Estoque Insuficiente!"));
        QCOMPARE(booksDump(db()), antes);
        QVERIFY(w->qryEdicao->isEditing());
        // The typed receipt date stays in the header.
        QCOMPARE(w->qryEdicao->fieldByName("DAT_OPERACAO").toDate(), QDate(2024, 5, 2));
    }

    // Inside a period ANVISA accepted only the expiry dates of the items change.
    void entradaTransmitida()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        // An accepted transmission through the end of March and an accepted March record lock this
        // March entry.
        Estabelecimento.DatUltimaTransmissaoAceita = QDateTime(QDate(2024, 3, 31), QTime());
        m_fx->transmissao(QDate(2024, 3, 1), QDate(2024, 3, 31), "M", {{"SIT_ACEITO", "S"}});
        auto *w = TfCad_Entrada_Compra::Abre(nullptr);
        w->EditarRegistro(nota);
        QVERIFY(w->Transmitido);
        QVERIFY(w->qryEdicao->isEditing());
        QVERIFY(w->fldNUM_NF->isReadOnly());
        QVERIFY(!w->btnPesquisarEmitente->isEnabled());
        m_dialogs->clear();
        w->btnNovoItemClick();
        w->btnExcluirItemClick();
        // Adding and deleting items are each refused with the already-transmitted message.
        QCOMPARE(m_dialogs->texts(), (QStringList{CadastroModelo::MsgJaTransmitido, CadastroModelo::MsgJaTransmitido}));
        m_dialogs->clear();
        // The expiry is the one item field that still saves.
        QVERIFY(gravaItem(w, 0, {{"DAT_VALIDADE", QDate(2026, 1, 31)}}));
        QVERIFY(w->fldLote->isReadOnly());
        QCOMPARE(db().scalar("SELECT DAT_VALIDADE FROM NOTA_FISCAL_ITEM").toDate(), QDate(2026, 1, 31));
        // Gravar only cancels the header.
        FixtureDb::preenche(w, {{"NUM_NF", "999"}});
        // The header save answers false and cancels instead, so the number stays "500".
        QVERIFY(!w->actGravarExecute());
        QVERIFY(!w->qryEdicao->isEditing());
        QCOMPARE(db().scalar("SELECT NUM_NF FROM NOTA_FISCAL").toString(), QString("500"));
        QCOMPARE(ledgerConferido(), QStringList{linha("A", 2024, 3, 10)});
    }

    // An item that changes state puts the focus on its expiry date; the picker that "Novo Item"
    // opens then moves it on (to the batch), and an item left open keeps it until a handler moves it.
    void validadeRecebeOFoco()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget *focoNoSeletor = nullptr;
        {
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada", [&](TfLocalizarProdutoEntrada *p) {
                // Taken while the picker runs: by then the new item has already put focus on the
                // expiry.
                focoNoSeletor = w->focusWidget();
                p->Escolhe();
            });
            w->btnNovoItemClick();
        }
        QCOMPARE(focoNoSeletor, w->fldDAT_VALIDADE);
        // After the pick, focus moves on to the batch.
        QCOMPARE(w->focusWidget(), w->fldLote);
        w->btnCancelarItemClick();
        w->qryMovimentacaoProduto->setRecNo(0);
        w->fldQuantidade->setFocus();
        // Reopens the dataset and calls edit() by hand, without the double-click handler, so only
        // the state change itself moves the focus.
        w->qryProdutoNf->close();
        w->qryProdutoNf->setParam("SEQ_NOTA_FISCAL_ITEM",
                                  w->qryMovimentacaoProduto->fieldByName("SEQ_NOTA_FISCAL_ITEM"));
        w->qryProdutoNf->open();
        w->qryProdutoNf->edit();
        QCOMPARE(w->focusWidget(), w->fldDAT_VALIDADE);
        w->qryProdutoNf->cancel();
    }

    // Esc on the open item, pressed as the user presses it: with nothing typed since the item was
    // begun (the picker's medicine is not typing) or opened, it closes the item at once; with
    // something typed it asks first, as Esc on the header does, and "Não" keeps the item as typed.
    // Nothing is written either way.
    void escNoItemPerguntaAntesDeDescartar_data()
    {
        QTest::addColumn<bool>("novo");     // a new item, else the saved one opened from the list
        QTest::addColumn<QString>("lote");  // typed over the batch; empty: nothing typed
        QTest::addColumn<bool>("descarta"); // the answer to the question
        QTest::newRow("novo, nada digitado") << true << "" << true;
        QTest::newRow("novo, lote digitado, Não") << true << "L7" << false;
        QTest::newRow("novo, lote digitado, Sim") << true << "L7" << true;
        QTest::newRow("aberto, nada digitado") << false << "" << true;
        QTest::newRow("aberto, lote trocado, Não") << false << "B" << false;
    }
    void escNoItemPerguntaAntesDeDescartar()
    {
        QFETCH(bool, novo);
        QFETCH(QString, lote);
        QFETCH(bool, descarta);
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (novo) {
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada",
                                                  [](TfLocalizarProdutoEntrada *p) { p->Escolhe(); });
            QTest::mouseClick(w->btnNovoItem, Qt::LeftButton);
            QCOMPARE(janelas.seen(), QStringList{"fLocalizarProdutoEntrada"});
            QApplication::setActiveWindow(w); // back from the picker
            QVERIFY(QTest::qWaitForWindowActive(w));
        } else {
            // A real click and double-click at the centre of the first row, as a user opens a
            // saved item.
            const QPoint linha = w->grideMovimentacao->visualRect(w->grideMovimentacao->model()->index(0, 0)).center();
            QTest::mouseClick(w->grideMovimentacao->viewport(), Qt::LeftButton, {}, linha);
            QTest::mouseDClick(w->grideMovimentacao->viewport(), Qt::LeftButton, {}, linha);
        }
        QVERIFY(w->qryProdutoNf->isEditing());
        const QStringList antes = booksDump(db());
        m_dialogs->clear();
        if (!lote.isEmpty()) {
            digita(w->fldLote, lote);
            // Queued before Esc; used only if a question is asked.
            m_dialogs->answerConfirm(descarta);
        }
        // Esc goes to whichever widget has the focus, as the key does for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_dialogs->texts(),
                 lote.isEmpty() ? QStringList() : QStringList{CadastroModelo::MsgDescartaDigitacao});
        QCOMPARE(w->qryProdutoNf->isEditing(), !descarta);
        QCOMPARE(w->BotoesOcultos, !descarta);
        if (!descarta)
            QCOMPARE(w->fldLote->text(), lote);
        QVERIFY(w->qryEdicao->isEditing()); // the header stays as it was
        QCOMPARE(booksDump(db()), antes);
    }

    // Sair with an item open: one question for what is typed in it or in the header, asked before
    // anything is dropped; "Não" keeps the window with the item as typed.
    void sairComItemDigitadoPergunta_data()
    {
        QTest::addColumn<QString>("lote");   // typed into the new item's batch; empty: nothing
        QTest::addColumn<QString>("numero"); // typed over the header's number; empty: nothing
        QTest::addColumn<bool>("descarta");
        QTest::newRow("nada digitado") << ""
                                       << "" << true;
        QTest::newRow("lote digitado, Não") << "L7"
                                            << "" << false;
        QTest::newRow("lote e número digitados, Sim") << "L7"
                                                      << "501" << true;
        QTest::newRow("número digitado, Não") << ""
                                              << "501" << false;
    }
    void sairComItemDigitadoPergunta()
    {
        QFETCH(QString, lote);
        QFETCH(QString, numero);
        QFETCH(bool, descarta);
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        QPointer<TfCad_Entrada_Compra> w = editando(nota);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        {
            ModalDriver janelas;
            janelas.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada",
                                                  [](TfLocalizarProdutoEntrada *p) { p->Escolhe(); });
            QTest::mouseClick(w->btnNovoItem, Qt::LeftButton);
        }
        const QStringList antes = booksDump(db());
        if (!numero.isEmpty())
            digita(w->fldNUM_NF, numero);
        if (!lote.isEmpty())
            digita(w->fldLote, lote);
        // Typing in either the item or the header makes one question; with nothing typed Sair asks
        // nothing.
        const bool digitado = !lote.isEmpty() || !numero.isEmpty();
        m_dialogs->clear();
        if (digitado)
            m_dialogs->answerConfirm(descarta);
        QTest::mouseClick(w->btnSair, Qt::LeftButton);
        QCOMPARE(m_dialogs->texts(), digitado ? QStringList{CadastroModelo::MsgDescartaAlteracoes} : QStringList());
        if (descarta) {
            waitForDeletion(w); // the window closed by "Sair"
            QVERIFY(w.isNull());
        } else {
            QVERIFY(w->isVisible());
            QVERIFY(w->qryProdutoNf->isEditing());
            QCOMPARE(w->fldLote->text(), lote);
            // The header keeps its number: the typed one, or the fixture's "500" when nothing was
            // typed.
            QCOMPARE(w->fldNUM_NF->text(), numero.isEmpty() ? QString("500") : numero);
        }
        QCOMPARE(booksDump(db()), antes);
    }

    void teclasEListas()
    {
        const int nota = compra("A", 10, QDate(2024, 3, 5));
        RecalculaEstoque(0);
        auto *w = editando(nota);
        QVERIFY(w->pnlDetalhe->isEnabled());
        w->qryMovimentacaoProduto->setRecNo(0);
        w->grideMovimentacaoDblClick();
        QVERIFY(w->BotoesOcultos);
        // With nothing typed, Esc closes the open item without a question, and the header stays in
        // edit.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->qryProdutoNf->isEditing());
        QVERIFY(!w->BotoesOcultos);
        QVERIFY(w->qryEdicao->isEditing());
        // The search lists with their columns and order.
        w->actCancelarExecute();
        // The date filter starts at "30 dias"; index 0 is picked before searching, and the saved
        // entry is then listed.
        QCOMPARE(w->udDAT_NF->currentText(), QString("30 dias"));
        w->udDAT_NF->setCurrentIndex(0);
        w->actPesquisarExecute();
        QCOMPARE(w->modeloPesquisa->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Data NF"));
        // The third column shows the issuer's CNPJ formatted.
        QCOMPARE(w->modeloPesquisa->index(0, 2).data().toString(), QString("11.444.777/0001-61"));
        auto *t = TfCad_Entrada_Transferencia::Abre(nullptr);
        // The transfer window has no search order, uses the EPT code and titles its issuer box for
        // a branch.
        QCOMPARE(t->OrdemPesquisa, QString());
        QCOMPARE(t->CodigoMovimento, QString("EPT"));
        QCOMPARE(t->gbEmitente->title(), QString("Filial Emitente da Nota Fiscal"));
    }
};

QTEST_MAIN(TestEntradaJanelas)
#include "tst_entrada_janelas.moc"
