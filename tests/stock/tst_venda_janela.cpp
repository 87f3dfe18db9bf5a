/*
 * A Qt Test suite that drives the sale window TfCad_Saida_Venda through its own methods and
 * through real key and mouse events, against a fresh fixture database for each test. init pins the
 * clock to 31/03/2024 09:00 and builds the fixture: an inventory dated 10/01/2024, one product
 * holding 10 units of batch L1, one prescriber and one buyer, then a full stock recalculation.
 * ModalDriver answers modal windows by object name while it is in scope, and ScriptedDialogs
 * answers and records message boxes. After the steps that move stock, the tests read the per-batch
 * month balance and compare the ledger lines with those of a full rebuild. cleanup closes every
 * model window, then releases the dialogs, the fixture and the clock.
 */
#include "LedgerTestSupport.h"
#include "NfeAmostras.h"

#include "frame/Configuracao.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "registers/windows/uLocalizarProduto.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/ConsultaSerial.h"
#include "stock/Estoque.h"
#include "stock/ImportacaoNfe.h"
#include "stock/windows/uCad_Saida.h"
#include "stock/windows/uCad_Saida_Venda.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// The sale window driven as the pharmacist drives it: a sale with prescriber, buyer, patient and
// items is saved, an item refused by the stock, the sale re-dated across a month and deleted; the
// ledger equals a rebuild after every step.
class TestVendaJanela : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Scripted answers and recorded texts of message boxes; created in init and released in
    // cleanup before the fixture.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Keys of the product, the prescriber and the buyer that init creates; every test gets new
    // ones.
    int m_prod = 0, m_medico = 0, m_cliente = 0;

    Database &db() { return m_fx->db(); }
    // Runs RecalculaEstoque(0) over the whole database inside the Transaction held by probe, and
    // returns the ledger lines left after it. The tests compare these with the lines kept by the
    // window's own saves.
    QStringList rebuilt()
    {
        Transaction probe(db());
        RecalculaEstoque(0);
        return ledgerLines(db());
    }
    // Balance of batch L1 of the test product at the given month; it starts at 10 from init, so
    // selling 3 in March gives 7.
    int balance(int year, int month)
    {
        return ledger::balanceAt(db(), m_prod, QStringLiteral("L1"), ledger::monthIndex(year, month));
    }
    // The window active again (a modal window that closed leaves none active here).
    static bool ativa(QWidget *w)
    {
        // Returns the result of the wait, so callers can QVERIFY that the window became active.
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
    // QVariantMap iterates in key order, so the fields go into qryEdicao sorted by name, not in
    // the order the caller wrote them.
    static void preenche(TfCad_Modelo *w, const QVariantMap &valores)
    {
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            w->qryEdicao->setFieldValue(it.key(), it.value());
    }

private slots:
    // Qt Test calls init before each test function and before each data row of quantityTyped, so
    // every case starts from the same fixture.
    void init()
    {
        // The fixed clock makes the dates Novo fills in (31/03/2024) and the search list's
        // last-30-days filter predictable.
        Clock::set(QDateTime(QDate(2024, 3, 31), QTime(9, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        DadosEstabelecimento est;
        est.datInventario = QDate(2024, 1, 10);
        m_fx->estabelecimento(est);
        // MIN picks the lowest unit code of type 'M'. The value, which may be null if no such unit
        // exists, becomes the product's unit.
        const QVariant unidade = db().scalar(
            QStringLiteral("SELECT MIN(COD_UNIDADE_MEDIDA) FROM UNIDADE_MEDIDA WHERE TIP_UNIDADE_MEDIDA = 'M'"));
        m_prod = m_fx->produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"),
                               {{"COD_UNIDADE_MEDIDA", unidade}, {"DES_APRESENTACAO", "2MG"}});
        m_medico = m_fx->pessoa(QStringLiteral("MED"), QStringLiteral("Dra. Ana"), {},
                                {{"NUM_DOCUMENTO", "12345"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}});
        m_cliente =
            m_fx->pessoa(QStringLiteral("CLI"), QStringLiteral("Silvia Souza"), QStringLiteral("52998224725"),
                         {{"NUM_DOCUMENTO", "123"}, {"SEQ_TIPO_DOCUMENTO", 2}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}});
        // Ten units of batch L1 at the inventory date; the recalculation that follows writes them
        // to the ledger, so every month from then on starts at 10.
        m_fx->inventario(m_prod, QStringLiteral("L1"), 10);
        RecalculaEstoque(0);
    }
    void cleanup()
    {
        // Only top-level windows derived from Tform_modelo are closed, which includes sale windows
        // that earlier steps opened.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_modelo *>(w))
                w->close();
        // Delivers pending deferred deletions so that windows scheduled for deletion go before the
        // dialogs and the fixture database are released below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    // Typed into the real editors of a sale item (both quantities): they keep digits only, at most
    // three as their masks say; the books after each save or refusal equal a rebuild.
    void quantityTyped_data()
    {
        // Text typed into each editor, the text the editor then shows, and the quantity expected
        // to be saved (0 means the save is refused).
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("saved");
        // The minus sign is dropped and only the digit stays.
        QTest::newRow("-5") << "-5"
                            << "5" << 5;
        QTest::newRow("0") << "0"
                           << "0" << 0;
        // The letter is dropped and the two nines stay.
        QTest::newRow("9e9") << "9e9"
                             << "99" << 99;
        // The decimal point is dropped, so 2.6 becomes 26 units.
        QTest::newRow("2.6") << "2.6"
                             << "26" << 26;
        // Only the first three digits are kept, so the item asks for 100. That is above 99, which
        // needs the answer scripted below.
        QTest::newRow("1000000") << "1000000"
                                 << "100" << 100;
        QTest::newRow("12") << "12"
                            << "12" << 12;
        // Nothing is left, so the save is refused and the books must stay unchanged.
        QTest::newRow("abc") << "abc"
                             << "" << 0;
    }
    // Opens a new sale and saves its header. It then fills the item as the product picker would,
    // types the same text into both quantity editors, and checks the shown text, the save result
    // and the stock of batch L9.
    void quantityTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, saved);
        // Batch L9 gets 999 units so that even 100 is covered and the stock check does not decide
        // any row.
        m_fx->inventario(m_prod, QStringLiteral("L9"), 999);
        RecalculaEstoque(0);
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->actNovoExecute();
        preenche(w, {{"SEQ_TIPO_RECEITUARIO", 2},
                     {"NUM_NF", "SP9"},
                     {"DAT_OPERACAO", QDate(2024, 3, 1)},
                     {"DAT_NF", QDate(2024, 3, 1)},
                     {"NUM_PESSOA", m_medico},
                     {"NUM_PESSOA_CLIENTE", m_cliente}});
        {
            // Saving a new header opens the product picker. Rejecting it leaves the item in edit
            // with no product, which the next lines fill in.
            ModalDriver janelas;
            janelas.on(QStringLiteral("fLocalizarProduto"), ModalDriver::reject());
            QVERIFY(w->actGravarExecute());
        }
        QVERIFY(w->qryProdutoNf->isEditing());
        w->qryProdutoNf->setFieldValue("SEQ_PRODUTO", m_prod); // as the picker leaves it
        w->qryProdutoNf->setFieldValue("NUM_LOTE_PRODUTO", "L9");
        // Snapshot of the books, used when the save must be refused.
        const QStringList before = booksDump(db());
        // digita types into the real editor and returns the text it shows afterwards.
        QCOMPARE(digita(w->fldQuantidade, typed), shown);
        QCOMPARE(digita(w->fldQtdFornecida, typed), shown);
        m_dialogs->answerChoose(1); // "Sim, está correta!" when more than 99 is asked
        // The save succeeds exactly for rows with a positive quantity; rows "0" and "abc" are
        // refused.
        QCOMPARE(w->btnGravarItemClick(), saved > 0);
        // For example, row "2.6" saves 26 units and leaves 999 - 26 = 973 in March.
        if (saved)
            QCOMPARE(ledger::balanceAt(db(), m_prod, QStringLiteral("L9"), ledger::monthIndex(2024, 3)), 999 - saved);
        else
            QCOMPARE(booksDump(db()), before);
        // Whether refused or saved, the ledger must still match a full rebuild.
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // One sale through its life: the header is saved, a covered item saved, an uncovered item and
    // a conflicting prescribed quantity refused, a covered item saved, the sale re-dated into
    // February and then deleted. The month balance is checked after each step.
    void saleSavedEditedRedatedAndDeleted()
    {
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        QVERIFY(w);
        w->actNovoExecute();
        QVERIFY(w->qryEdicao->isEditing());
        // Novo fills DAT_NF with the clock's date.
        QCOMPARE(w->qryEdicao->fieldByName("DAT_NF").toDate(), QDate(2024, 3, 31));
        // Both dates move to 01/03 so that the sale falls in March. The patient name is padded
        // with spaces to show that the save trims it.
        preenche(w, {{"SEQ_TIPO_RECEITUARIO", 2},
                     {"NUM_NF", "SP123"},
                     {"DAT_OPERACAO", QDate(2024, 3, 1)},
                     {"DAT_NF", QDate(2024, 3, 1)},
                     {"NUM_PESSOA", m_medico},
                     {"NUM_PESSOA_CLIENTE", m_cliente},
                     {"NOM_PACIENTE", "  Joana "}});
        // Setting the person keys alone fills the prescriber's name box and the buyer's document
        // box.
        QCOMPARE(w->edtNOM_PRESCRITOR->text(), QStringLiteral("Dra. Ana"));
        QCOMPARE(w->fldDocumentoComprador->text(), QStringLiteral("123"));
        // Help text shown in the items area while the header is not yet saved.
        const QString ajuda = "grave os dados do receituário primeiro";
        QVERIFY(w->lblItens->text().contains(ajuda));

        // Saving a new sale starts its first item through the product picker.
        {
            // The picker is answered by choosing its current product. seen must list it exactly
            // once.
            ModalDriver janelas;
            janelas.on<TfLocalizarProduto>(QStringLiteral("fLocalizarProduto"),
                                           [](TfLocalizarProduto *p) { p->Escolhe(); });
            QVERIFY(w->actGravarExecute());
            QCOMPARE(janelas.seen(), QStringList{QStringLiteral("fLocalizarProduto")});
        }
        // Key of the saved note, used to read the patient name back from NOTA_FISCAL.
        const qint64 venda = w->controlador().noteKey();
        QVERIFY(venda > 0);
        QCOMPARE(db().scalar("SELECT NOM_PACIENTE FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?", {venda}).toString(),
                 QStringLiteral("Joana"));
        // Saved, the items no longer ask for it.
        QVERIFY(!w->lblItens->text().contains(ajuda));
        // The picker leaves a new item in Insert with batch L1, the only batch with stock.
        QCOMPARE(w->qryProdutoNf->state(), Dataset::State::Insert);
        QCOMPARE(w->qryProdutoNf->fieldByName("NUM_LOTE_PRODUTO").toString(), QStringLiteral("L1"));
        QVERIFY(w->btnGravarItem->isEnabled());
        QCOMPARE(w->fldNomeMedicamento->text(), QStringLiteral("CLONAZEPAM 2MG"));
        // Prescribed and supplied quantities both 3: the March balance goes from 10 to 7.
        w->qryProdutoNf->setFieldValue("QTD_RECEITA", 3);
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", 3);
        QVERIFY(w->btnGravarItemClick());
        QCOMPARE(balance(2024, 3), 7);
        QCOMPARE(ledgerLines(db()), rebuilt());
        // One item now listed in the sale's item grid.
        QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 1);

        // An item the stock does not cover leaves the books as they were and stays open.
        const QStringList antes = booksDump(db());
        {
            ModalDriver janelas;
            janelas.on<TfLocalizarProduto>(QStringLiteral("fLocalizarProduto"),
                                           [](TfLocalizarProduto *p) { p->Escolhe(); });
            // Novo Item opens the picker again, answered inside this scope.
            w->btnNovoItemClick();
        }
        w->qryProdutoNf->setFieldValue("QTD_RECEITA", 3);
        // 8 units asked while only 7 remain, so the save must be refused.
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", 8);
        // Clearing the recorded texts makes lastText belong to this save.
        m_dialogs->clear();
        QVERIFY(!w->btnGravarItemClick());
        QVERIFY(m_dialogs->lastText().startsWith(QStringLiteral("Estoque Insuficiente!")));
        QCOMPARE(booksDump(db()), antes);
        // After the refusal the item stays in edit so it can be corrected.
        QVERIFY(w->qryProdutoNf->isEditing());
        // Another prescribed quantity for the same medicine is refused too.
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", 2);
        w->qryProdutoNf->setFieldValue("QTD_RECEITA", 4);
        QVERIFY(!w->btnGravarItemClick());
        QVERIFY2(m_dialogs->lastText().contains(QStringLiteral("já está cadastrado nesta receita com a quantidade 3")),
                 qPrintable(m_dialogs->lastText()));
        // With the prescribed quantity back at 3 the item saves: 7 - 2 = 5.
        w->qryProdutoNf->setFieldValue("QTD_RECEITA", 3);
        QVERIFY(w->btnGravarItemClick());
        QCOMPARE(balance(2024, 3), 5);

        // Re-dated into February: both items move; the ledger equals a rebuild.
        w->actAlterarExecute();
        QVERIFY(w->qryEdicao->isEditing());
        preenche(w, {{"DAT_OPERACAO", QDate(2024, 2, 28)}, {"DAT_NF", QDate(2024, 2, 29)}});
        QVERIFY(w->actGravarExecute());
        QCOMPARE(balance(2024, 2), 5);
        QCOMPARE(ledgerLines(db()), rebuilt());

        // Deleted after one confirmation: the stock comes back, and the backup at exit knows.
        Sistema.DadosAlterados = false;
        // One confirmation answered yes; both the note and its items must be gone.
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL").toInt(), 0);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM").toInt(), 0);
        QVERIFY(Sistema.DadosAlterados);
        // With both items gone, February is back at the 10 units from the inventory.
        QCOMPARE(balance(2024, 2), 10);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // A distributor's sale, an "SPV" note to a supplier as the NF-e import writes it (invoice 05/03,
    // exit 14/03), opened from the sale list, Alterar, Gravar: judged by its own kind, it is saved as
    // it stands, never asked for a buyer or a prescription, its exit date and the books unchanged.
    void vendaAFornecedorDaNfeNaoPedeReceita()
    {
        db().exec("UPDATE PRODUTO SET COD_BARRA = '7891' WHERE SEQ_PRODUTO = ?", {m_prod});
        DetNfe item;
        item.lotes = {{"L1", "4"}};
        nfe::Importacao imp;
        // Builds a note dated 05/03/2024 with one item of 4 units in batch L1 and parses it as
        // nota.xml.
        imp.nota = nfe::le(montaNfe("11222333000181", "06929383000163", "2024-03-05", {item}), "nota.xml");
        imp.classificacao = nfe::classifica(imp.nota, "11222333000181");
        imp.codigo = "SPV";
        // Exit date 14/03, distinct from the invoice date, so the save below can be shown to keep
        // both.
        imp.dataMovimentacao = QDate(2024, 3, 14);
        imp.linhas = nfe::leLinhas(db(), imp.nota, 0, false).linhas;
        // The import writes exactly one item.
        QCOMPARE(nfe::importa(db(), imp, "nota.xml").itensGravados, 1);
        // Columns: invoice date, exit date, the prescription type or an empty string, and 1 when
        // the note has no separate buyer (NUM_PESSOA_CLIENTE null or equal to NUM_PESSOA).
        const QString sqlNota = "SELECT DAT_NF, DAT_OPERACAO, ifnull(SEQ_TIPO_RECEITUARIO, ''), "
                                "ifnull(NUM_PESSOA_CLIENTE, NUM_PESSOA) = NUM_PESSOA FROM NOTA_FISCAL";
        // Reads the first note as four strings, or returns an empty list when there is none.
        const auto nota = [&] {
            QSqlQuery q = db().exec(sqlNota);
            return q.next() ? QStringList{q.value(0).toDate().toString(Qt::ISODate),
                                          q.value(1).toDate().toString(Qt::ISODate), q.value(2).toString(),
                                          q.value(3).toString()}
                            : QStringList{};
        };
        // As imported: no prescription type and no separate buyer.
        const QStringList importada{"2024-03-05", "2024-03-14", "", "1"};
        QCOMPARE(nota(), importada);

        // Top-level windows before this test opens any, so the window opened by the double click
        // can be told apart from the rest.
        const QWidgetList outras = QApplication::topLevelWidgets(); // windows earlier cases left
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // On the search tab, search, select the first row and double-click it to open the sale.
        w->pgControl->setCurrentWidget(w->abaPesquisa);
        QTest::mouseClick(w->btnPesquisar, Qt::LeftButton);
        const QPoint centro = w->gridePesquisa->visualRect(w->gridePesquisa->model()->index(0, 0)).center();
        QTest::mouseClick(w->gridePesquisa->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseDClick(w->gridePesquisa->viewport(), Qt::LeftButton, {}, centro);
        TfCad_Modelo *aberta = nullptr; // the window showing the sale on its edit tab
        const QVariant chave = db().scalar("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL");
        // The window sought is a new, visible model window on its edit tab whose edit dataset
        // holds the note's key; it may be w itself.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TfCad_Modelo *>(t); c && !outras.contains(t) && c->isVisible()
                                                           && c->pgControl->currentWidget() == c->abaEdicao
                                                           && c->qryEdicao->fieldByName("SEQ_NOTA_FISCAL") == chave)
                aberta = c;
        QVERIFY(aberta);
        QVERIFY(QTest::qWaitForWindowExposed(aberta));
        // A person search or product picker opened by Alterar or Gravar is rejected, so the save
        // cannot get a buyer or an item through them.
        ModalDriver modais;
        modais.on("fPesquisaPessoa", ModalDriver::reject());
        modais.on("fLocalizarProduto", ModalDriver::reject());
        m_dialogs->clear();
        QTest::mouseClick(aberta->btnAlterar, Qt::LeftButton);
        QTest::mouseClick(aberta->btnGravar, Qt::LeftButton);
        // The only message is the saved one: no request for a buyer or a prescription.
        QCOMPARE(m_dialogs->texts(), QStringList{CadastroModelo::MsgDadosGravados});
        QCOMPARE(nota(), importada);
        // The imported 4 units stay out of March: 10 - 4 = 6.
        QCOMPARE(balance(2024, 3), 6);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // For the chain's establishments "Novo Item" waits for a serial, and the reply fills the item.
    void serialLookUpFillsTheItem()
    {
        // Every request gets a SOAP reply whose item carries an EAN, quantity 2 and batch L1.
        FakeHttpServer servidor;
        servidor.setDefaultReply(FakeHttpServer::ok(
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r><d>"
            "<ean>7891234567895</ean><qtde>2</qtde><lote>L1</lote></d></r></soap:Body></soap:Envelope>",
            "text/xml; charset=utf-8"));
        {
            // The chain section gets the first 8 characters of the establishment's CNPJ, the fake
            // server's endpoint and a namespace. The IniFile object goes out of scope before the
            // window opens.
            IniFile ini = Configuracao::abre();
            ini.writeString(serial::SecRedeSerial, serial::KeyRaizCnpj, Estabelecimento.NumCpfCnpj.left(8));
            ini.writeString(serial::SecRedeSerial, serial::KeyEndereco, servidor.baseUrl() + "wsTolvan.asmx");
            ini.writeString(serial::SecRedeSerial, serial::KeyNamespace, "http://rede.exemplo/");
        }
        // Gives the product the EAN that the reply carries, so the reply can resolve to it.
        db().exec("UPDATE PRODUTO SET COD_BARRA = '7891234567895' WHERE SEQ_PRODUTO = ?", {m_prod});
        // A sale header written straight by the fixture, with no items, to be opened by key.
        const int venda = m_fx->nota("SPV", m_medico, QDate(2024, 3, 20), QDate(2024, 3, 20),
                                     {{"SEQ_TIPO_RECEITUARIO", 2}, {"NUM_PESSOA_CLIENTE", m_cliente}});
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        // The written configuration puts the window in serial mode.
        QVERIFY(w->ModoSerial);
        w->EditarRegistro(venda);
        // In serial mode Novo Item opens no picker; the item waits in Insert for a serial.
        w->btnNovoItemClick(); // no picker: the serial box waits
        QVERIFY(w->qryProdutoNf->state() == Dataset::State::Insert);
        w->fldSerial->setText("000123");
        // Enter on the serial box sends the request and fills product, batch and quantity from the
        // reply, then clears the box.
        w->fldSerialEnter();
        QCOMPARE(w->qryProdutoNf->fieldByName("SEQ_PRODUTO").toInt(), m_prod);
        QCOMPARE(w->qryProdutoNf->fieldByName("NUM_LOTE_PRODUTO").toString(), QStringLiteral("L1"));
        QCOMPARE(w->qryProdutoNf->fieldByName("QTD_PRODUTO").toInt(), 2);
        QVERIFY(w->fldSerial->text().isEmpty());
        // The first request's body must carry the typed serial.
        QVERIFY(servidor.requests().first().body.contains("<pSerial>000123</pSerial>"));
        w->qryProdutoNf->setFieldValue("QTD_RECEITA", 2);
        QVERIFY(w->btnGravarItemClick());
        // Two units sold in March: 10 - 2 = 8.
        QCOMPARE(balance(2024, 3), 8);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // Space after a typed name opens the person search preset with it and its list already filled
    // with the names that begin so, headed by what it looks for (a prescriber's council number under
    // its council); Enter on the list picks, and the pick fills the sale.
    void spaceInTheNameBoxLooksThePersonUp()
    {
        // A second prescriber and a second buyer whose names do not begin with the typed text, so
        // the preset lists must leave them out.
        m_fx->pessoa(QStringLiteral("MED"), QStringLiteral("Bruno Lima"), {},
                     {{"NUM_DOCUMENTO", "777"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}});
        m_fx->pessoa(QStringLiteral("CLI"), QStringLiteral("Bruno Souza"));
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->actNovoExecute();
        QStringList vistos;
        ModalDriver janelas;
        // Records the title, the preset name and the listed names, then the title label and the
        // header of column 2, and picks the current row with Enter.
        janelas.on<TfPesquisaPessoa>(QStringLiteral("fPesquisaPessoa"), [&](TfPesquisaPessoa *p) {
            QStringList listados;
            for (int r = 0; r < p->QuantidadeLinhas(); ++r)
                listados << p->grdPessoas->model()->index(r, 0).data().toString();
            vistos << p->windowTitle() + ": " + p->edtNome->text() + " -> " + listados.join(", ");
            vistos << p->lblTitulo->text() + " | " + p->grdPessoas->model()->headerData(2, Qt::Horizontal).toString();
            QTest::keyClick(p->grdPessoas, Qt::Key_Return);
        });
        QTest::keyClicks(w->edtNOM_PRESCRITOR, "Dra");
        // The space after the typed name opens the search.
        QTest::keyClick(w->edtNOM_PRESCRITOR, Qt::Key_Space);
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), m_medico);
        QCOMPARE(w->edtNOM_PRESCRITOR->text(), QStringLiteral("Dra. Ana"));

        QTest::keyClicks(w->edtNOM_COMPRADOR, "Silv");
        QTest::keyClick(w->edtNOM_COMPRADOR, Qt::Key_Space);
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA_CLIENTE").toInt(), m_cliente);
        // Each search listed only the one matching person, and the header matches the kind of
        // person sought.
        QCOMPARE(vistos, (QStringList{"Consulta Prescritor: Dra -> Dra. Ana", "Consulta Prescritor | CRM/CRO/RMS",
                                      "Consulta Cliente: Silv -> Silvia Souza", "Consulta Cliente | Nº Identidade"}));
    }

    // Typing narrows the drop list under the box; arrows go into it, Enter picks (a type 5 sale fills
    // the patient from the buyer), any key typed afterwards forgets the buyer and the patient, and Esc
    // closes a list without cancelling the sale.
    void dropListsUnderThePersonBoxes()
    {
        // Born 05/1990 and female. On 31/03/2024 the age is 2024 - 1990 = 34, less one because May
        // has not come, which gives 33.
        const int maria = m_fx->pessoa(QStringLiteral("CLI"), QStringLiteral("Maria Ferreira"), {},
                                       {{"COD_SEXO", "F"}, {"NUM_MES_ANO_NASCIMENTO", "05/1990"}});
        m_fx->pessoa(QStringLiteral("CLI"), QStringLiteral("Marcos Lima"));
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->actNovoExecute();
        // Type 5 makes the pick below fill the patient from the buyer.
        preenche(w, {{"SEQ_TIPO_RECEITUARIO", 5}});
        // Both buyers begin with "ma"; the other one is listed first.
        QTest::keyClicks(w->edtNOM_COMPRADOR, QStringLiteral("ma"));
        QVERIFY(!w->dbgACComprador->isHidden());
        QCOMPARE(w->dbgACComprador->rowCount(), 2);
        QCOMPARE(w->dbgACComprador->item(0, 0)->text(), QStringLiteral("Marcos Lima"));
        // Down from the box enters the list, and the second Down reaches the second row, which
        // Enter picks.
        QTest::keyClick(w->edtNOM_COMPRADOR, Qt::Key_Down);
        QTest::keyClick(w->dbgACComprador, Qt::Key_Down);
        QTest::keyClick(w->dbgACComprador, Qt::Key_Return);
        QVERIFY(w->dbgACComprador->isHidden());
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA_CLIENTE").toInt(), maria);
        QCOMPARE(w->edtNOM_COMPRADOR->text(), QStringLiteral("Maria Ferreira"));
        QCOMPARE(w->qryEdicao->fieldByName("NOM_PACIENTE").toString(), QStringLiteral("Maria Ferreira"));
        // Female is stored as sex code "2" and the age unit as "1" (years); the search list later
        // shows these codes as words.
        QCOMPARE(w->qryEdicao->fieldByName("COD_SEXO_PACIENTE").toString(), QStringLiteral("2"));
        QCOMPARE(w->qryEdicao->fieldByName("NUM_IDADE_PACIENTE").toInt(), 33);
        QCOMPARE(w->qryEdicao->fieldByName("COD_UNIDADE_IDADE_PACIENTE").toString(), QStringLiteral("1"));

        // Any key typed after a pick forgets the buyer and every patient field it filled, while
        // the text stays with the key appended.
        QTest::keyClick(w->edtNOM_COMPRADOR, Qt::Key_A);
        QVERIFY(w->qryEdicao->fieldByName("NUM_PESSOA_CLIENTE").isNull());
        QVERIFY(w->qryEdicao->fieldByName("NOM_PACIENTE").isNull());
        QVERIFY(w->qryEdicao->fieldByName("NUM_IDADE_PACIENTE").isNull());
        QCOMPARE(w->edtNOM_COMPRADOR->text(), QStringLiteral("Maria Ferreiraa"));

        // "123" begins the prescriber's council number, which column 1 of the list shows.
        QTest::keyClicks(w->edtNOM_PRESCRITOR, QStringLiteral("123"));
        QVERIFY(!w->dbgACPrescritor->isHidden());
        QCOMPARE(w->dbgACPrescritor->rowCount(), 1);
        QCOMPARE(w->dbgACPrescritor->item(0, 1)->text(), QStringLiteral("12345"));
        // Esc hides the list but leaves the sale in edit.
        QTest::keyClick(w->dbgACPrescritor, Qt::Key_Escape);
        QVERIFY(w->dbgACPrescritor->isHidden());
        QVERIFY(w->qryEdicao->isEditing());
        // With the list hidden, Down neither reopens it nor picks anyone.
        QTest::keyClick(w->edtNOM_PRESCRITOR, Qt::Key_Down); // no list: nothing happens
        QVERIFY(w->qryEdicao->fieldByName("NUM_PESSOA").isNull());

        // The age box takes no sign, and an age above 12 left in months becomes years.
        preenche(w, {{"NUM_IDADE_PACIENTE", 13}, {"COD_UNIDADE_IDADE_PACIENTE", "2"}});
        // The minus key is ignored by the age box.
        QTest::keyClick(w->fldIdadePaciente, Qt::Key_Minus);
        QCOMPARE(w->fldIdadePaciente->text(), QStringLiteral("13"));
        // Leaving the box changes the unit to "1" (years), since 13 months is above 12.
        QFocusEvent saida(QEvent::FocusOut);
        QApplication::sendEvent(w->fldIdadePaciente, &saida);
        QCOMPARE(w->qryEdicao->fieldByName("COD_UNIDADE_IDADE_PACIENTE").toString(), QStringLiteral("1"));
    }

    // The list paints a sale without buyer red and names sex and age; "Vendas dos últimos" filters.
    void searchListPaintsAndFilters()
    {
        // March sale with no buyer, female, 7 months old.
        m_fx->nota("SPV", m_medico, QDate(2024, 3, 20), QDate(2024, 3, 20),
                   {{"SEQ_TIPO_RECEITUARIO", 2},
                    {"COD_SEXO_PACIENTE", "2"},
                    {"NUM_IDADE_PACIENTE", 7},
                    {"COD_UNIDADE_IDADE_PACIENTE", "2"}});
        // January sale with a buyer, more than 30 days before the clock's 31/03.
        m_fx->nota("SPV", m_medico, QDate(2024, 1, 20), QDate(2024, 1, 20),
                   {{"SEQ_TIPO_RECEITUARIO", 2}, {"NUM_PESSOA_CLIENTE", m_cliente}});
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->actPesquisarExecute();
        // The default filter leaves only the March sale.
        QCOMPARE(w->qryPesquisa->recordCount(), 1); // the last 30 days
        // Column index of a search field found by name in ColunasPesquisa; the value of row 0 in
        // the given role.
        auto celula = [&](const char *campo, int role) {
            const int coluna = int(std::find_if(w->ColunasPesquisa.cbegin(), w->ColunasPesquisa.cend(),
                                                [&](const auto &c) { return c.campo == QLatin1String(campo); })
                                   - w->ColunasPesquisa.cbegin());
            return w->modeloPesquisa->data(w->modeloPesquisa->index(0, coluna), role);
        };
        QCOMPARE(celula("COD_SEXO_PACIENTE", Qt::DisplayRole).toString(), QStringLiteral("Feminino"));
        QCOMPARE(celula("NUM_IDADE_PACIENTE", Qt::DisplayRole).toString(), QStringLiteral("7Meses"));
        // The sale without a buyer is painted red.
        QCOMPARE(celula("NUM_NF", Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        w->findChild<QComboBox *>("udDAT_NF")->setCurrentText("Todos");
        w->actPesquisarExecute();
        QCOMPARE(w->qryPesquisa->recordCount(), 2);
    }

    // The sale typed with keys: Novo drops the type list and its choice moves to the number; Space
    // puts today in the prescription date; Tab out of an empty prescriber opens the person search;
    // for an antimicrobial prescription the sale date leads to the patient's first empty box.
    void headerKeyRoad()
    {
        // Shown and active, since focus changes are asserted.
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->actNovoExecute();
        // The type list drops after Novo returns, so it is waited for.
        waitFor([&] { return w->fldTipoReceituario->view()->isVisible(); },
                QStringLiteral("the type list dropped down by Novo"));
        QVERIFY(w->fldTipoReceituario->view()->isVisible());
        // Selects type 2 in the dropped view and confirms it with Return.
        w->fldTipoReceituario->view()->setCurrentIndex(
            w->fldTipoReceituario->model()->index(w->fldTipoReceituario->findData(2), 0));
        QTest::keyClick(w->fldTipoReceituario->view(), Qt::Key_Return);
        QCOMPARE(w->qryEdicao->fieldByName("SEQ_TIPO_RECEITUARIO").toInt(), 2);
        waitFor([&] { return QApplication::focusWidget() == w->fldNUM_NF; },
                QStringLiteral("the focus moved to the number by the type chosen"));
        QCOMPARE(QApplication::focusWidget(), w->fldNUM_NF);

        w->fldDAT_OPERACAO->setFocus();
        // Space on the empty date puts the clock's date in and moves the focus on.
        QTest::keyClick(w->fldDAT_OPERACAO, Qt::Key_Space);
        QCOMPARE(w->qryEdicao->fieldByName("DAT_OPERACAO").toDate(), QDate(2024, 3, 31));
        QCOMPARE(QApplication::focusWidget(), w->fldSEQ_TIPO_USO_PRODUTO);
        // With a date already there, a second Space keeps it.
        QTest::keyClick(w->fldDAT_OPERACAO, Qt::Key_Space); // a date typed stays
        QCOMPARE(w->qryEdicao->fieldByName("DAT_OPERACAO").toDate(), QDate(2024, 3, 31));

        {
            ModalDriver janelas;
            // The search is run and its current row picked with Enter; the prescriber from init is
            // the only one registered in this test.
            janelas.on<TfPesquisaPessoa>(QStringLiteral("fPesquisaPessoa"), [](TfPesquisaPessoa *p) {
                p->btnPesquisarClick();
                QTest::keyClick(p->grdPessoas, Qt::Key_Return);
            });
            w->edtNOM_PRESCRITOR->setFocus();
            // Tab out of the empty prescriber box opens the search.
            QTest::keyClick(w->edtNOM_PRESCRITOR, Qt::Key_Tab);
            waitFor([&] { return janelas.seen() == QStringList{QStringLiteral("fPesquisaPessoa")}; },
                    QStringLiteral("the person search opened by Tab"));
            QCOMPARE(janelas.seen(), QStringList{QStringLiteral("fPesquisaPessoa")});
            waitFor([&] { return w->qryEdicao->fieldByName("NUM_PESSOA").toInt() == m_medico; },
                    QStringLiteral("the prescriber picked in the search"));
            QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), m_medico);
            waitFor([&] { return w->focusWidget() == w->edtNOM_COMPRADOR; },
                    QStringLiteral("the focus moved to the buyer after the search"));
            QCOMPARE(w->focusWidget(), w->edtNOM_COMPRADOR);
        }
        // Needed after the search closed, since no window is active then.
        QVERIFY(ativa(w));

        // Type 5 is the kind for which DAT_NF leads to the patient tab.
        preenche(w, {{"SEQ_TIPO_RECEITUARIO", 5}});
        // Focus into DAT_NF and then out of it, as Tab would do.
        w->fldDAT_NF->setFocus();
        w->fldNUM_NF->setFocus();
        waitFor([&] { return w->pc->currentWidget() == w->tbsPaciente; },
                QStringLiteral("the patient tab shown by the sale date"));
        QCOMPARE(w->pc->currentWidget(), w->tbsPaciente);
        waitFor([&] { return QApplication::focusWidget() == w->fldNomePaciente; },
                QStringLiteral("the focus on the patient's name"));
        // With the patient's name empty, the name box takes the focus.
        QCOMPARE(QApplication::focusWidget(), w->fldNomePaciente);
        // With the name given, the age is the box the sale date leads to, and entering the tab
        // focuses it too.
        preenche(w, {{"NOM_PACIENTE", "Joana"}});
        w->pc->setCurrentWidget(w->tbsComprador);
        // Leaving the tab and entering it again focuses the age, now the first empty box.
        w->pc->setCurrentWidget(w->tbsPaciente);
        QCOMPARE(QApplication::focusWidget(), w->fldIdadePaciente);
        // Leaving the CID for a box outside the patient tab comes back to the sale date.
        w->fldNUM_CID_PACIENTE->setFocus();
        // Leaving the CID box for a box outside the patient tab sends the focus back to DAT_NF.
        w->fldNUM_NF->setFocus();
        waitFor([&] { return QApplication::focusWidget() == w->fldDAT_NF; },
                QStringLiteral("the focus back on the sale date"));
        QCOMPARE(QApplication::focusWidget(), w->fldDAT_NF);
    }

    // The item typed with keys: Enter moves from "Qtd. Receita" to "Qtd. Fornecida", which takes the
    // prescribed quantity, and Enter there saves the item; the grid names the long-use answer; Ins
    // starts an item and Del deletes one.
    void itemKeyRoad()
    {
        // Sale header with no items, written by the fixture.
        const int venda = m_fx->nota("SPV", m_medico, QDate(2024, 3, 20), QDate(2024, 3, 20),
                                     {{"SEQ_TIPO_RECEITUARIO", 2}, {"NUM_PESSOA_CLIENTE", m_cliente}});
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Opens the sale by key, then Alterar puts it in edit so items can be added.
        w->EditarRegistro(venda);
        w->actAlterarExecute();
        ModalDriver janelas;
        janelas.on<TfLocalizarProduto>(QStringLiteral("fLocalizarProduto"),
                                       [](TfLocalizarProduto *p) { p->Escolhe(); });
        w->grideMovimentacao->setFocus();
        // Insert on the item grid opens the picker once and starts an item, focusing the
        // prescribed quantity.
        QTest::keyClick(w->grideMovimentacao, Qt::Key_Insert);
        QCOMPARE(janelas.seen().size(), 1);
        QCOMPARE(w->qryProdutoNf->state(), Dataset::State::Insert);
        QCOMPARE(w->focusWidget(), w->fldQuantidade);
        // The picker's closing left no window active.
        QVERIFY(ativa(w));
        QTest::keyClicks(w->fldQuantidade, "4");
        // Enter moves to the supplied quantity, which takes the prescribed 4.
        QTest::keyClick(w->fldQuantidade, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), w->fldQtdFornecida);
        QCOMPARE(w->fldQtdFornecida->text().trimmed(), QStringLiteral("4"));
        // Enter on the supplied quantity saves: 10 - 4 = 6.
        QTest::keyClick(w->fldQtdFornecida, Qt::Key_Return);
        QVERIFY(!w->qryProdutoNf->isEditing());
        QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 1);
        QCOMPARE(balance(2024, 3), 6);

        // The long-use column in words.
        const int coluna = 5;
        QCOMPARE(w->grideMovimentacao->model()->headerData(coluna, Qt::Horizontal).toString(),
                 QStringLiteral("Uso Prolongado"));
        // S reads SIM, N reads NÃO, Y reads NÃO INFORMADO, and any other code, such as X, reads as
        // an empty cell.
        for (const auto &[codigo, texto] : {std::pair{"S", "SIM"}, {"N", "NÃO"}, {"Y", "NÃO INFORMADO"}, {"X", ""}}) {
            db().exec("UPDATE NOTA_FISCAL_ITEM SET SIT_USO_PROLONGADO = ?", {QString::fromLatin1(codigo)});
            // Reopened so that the grid shows the value just written.
            w->qryMovimentacaoProduto->close();
            w->qryMovimentacaoProduto->open();
            QCOMPARE(w->grideMovimentacao->model()->index(0, coluna).data().toString(), QString::fromUtf8(texto));
        }

        // Del asks once; yes deletes the selected item and the 4 units return: back to 10.
        m_dialogs->answerConfirm(true);
        w->grideMovimentacao->setFocus();
        w->grideMovimentacao->selectRow(0);
        QTest::keyClick(w->grideMovimentacao, Qt::Key_Delete);
        QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 0);
        QCOMPARE(balance(2024, 3), 10);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // The item grid gives the medicine the room the other columns leave, and shows a long batch whole.
    void itemGridColumns()
    {
        // An 18-character batch to test that the batch column widens to fit it.
        const QString lote = QStringLiteral("LT2024ABCDEF123456");
        m_fx->inventario(m_prod, lote, 5);
        const int venda = m_fx->nota("SPV", m_medico, QDate(2024, 3, 20), QDate(2024, 3, 20),
                                     {{"SEQ_TIPO_RECEITUARIO", 2}, {"NUM_PESSOA_CLIENTE", m_cliente}});
        // One unit of the long batch on the sale.
        m_fx->item(venda, m_prod, lote, 1);
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        // A fixed size makes the widths below depend only on the window.
        w->resize(1000, 700);
        w->show();
        w->EditarRegistro(venda);
        // Lets the layout settle before widths are read.
        QCoreApplication::processEvents();
        QTableView *g = w->grideMovimentacao;
        int outras = 0;
        // Widths of every column but the medicine's; the medicine column must take exactly the
        // rest of the viewport.
        for (int c = 1; c < g->model()->columnCount(); ++c)
            outras += g->columnWidth(c);
        QCOMPARE(g->columnWidth(0) + outras, g->viewport()->width());
        QVERIFY(g->columnWidth(0) > 150);
        const int lotes = 3;
        QCOMPARE(g->model()->headerData(lotes, Qt::Horizontal).toString(), QStringLiteral("Nº Lote"));
        // The batch column is at least as wide as the batch's text in the grid's font.
        QVERIFY(g->columnWidth(lotes) >= g->fontMetrics().horizontalAdvance(lote));
    }

    // Saving a header whose dates break the rule is refused with a message, stays in edit and
    // writes no note.
    void headerRuleStopsTheSaveWithItsBox()
    {
        TfCad_Saida_Venda *w = TfCad_Saida_Venda::Abre(nullptr, false);
        w->actNovoExecute();
        // DAT_NF is not set here, so it keeps the 31/03 that Novo put in, while DAT_OPERACAO is
        // 20/02.
        preenche(w, {{"SEQ_TIPO_RECEITUARIO", 2},
                     {"NUM_NF", "123"},
                     {"DAT_OPERACAO", QDate(2024, 2, 20)},
                     {"NUM_PESSOA", m_medico},
                     {"NUM_PESSOA_CLIENTE", m_cliente}});
        m_dialogs->clear();
        // Clearing the texts before the save makes lastText the refusal message.
        QVERIFY(!w->actGravarExecute());
        QVERIFY(m_dialogs->lastText().startsWith(QStringLiteral("De acordo com as regras da ANVISA")));
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL").toInt(), 0);
    }
};

// QTEST_MAIN creates the QApplication that the windows need and runs the private slots as test
// functions.
QTEST_MAIN(TestVendaJanela)
#include "tst_venda_janela.moc"
