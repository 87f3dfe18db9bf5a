/*
 * Tests MovementNoteController, which saves, re-dates and deletes the headers and items of sales,
 * purchases, returns, transfers and losses and keeps the stock ledger booked as those rows change.
 * init gives each test a fixture database with an inventory of two batches of one product, and
 * opens a header Dataset on key -1 that tests append to. Helpers open a single-item Dataset per
 * item and create sales, items and re-datings the way a window would. The controller is called
 * around the Dataset's own steps: headerNew or headerEditing before the header changes, then
 * saveHeader with a callback that posts it; itemNew or itemOpened before an item changes, then
 * saveItem. After each step the booked ledger lines are compared with a rebuild done inside a
 * rolled-back transaction. Refusals are checked by exception type, message, Dataset state and an
 * unchanged dump of the books.
 */
#include "LedgerTestSupport.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "stock/Estoque.h"
#include "stock/MovementNote.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>

// The movement-note controller over a small installed database: an establishment whose inventory
// was confirmed on 10/01/2024 with batches L1 (10) and L2 (5) of one medicine. Every step is checked
// against a rebuild of the ledger.
class TestMovimentoNota : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Scripted answers for any dialog the controller might raise, so no test blocks on a modal
    // box.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // The header Dataset is shared by every controller of a test; the item Dataset is replaced
    // each time openItem runs.
    std::unique_ptr<Dataset> m_header, m_item;
    // Keys returned by the fixture: the product and the people a sale or a purchase header points
    // at.
    int m_prod = 0, m_medico = 0, m_fornecedor = 0;

    Database &db() { return m_fx->db(); }
    // Shows what a full recalculation would produce without touching the booked ledger, so
    // comparing it with ledgerLines checks the incremental booking.
    QStringList rebuilt()
    {
        Transaction probe(db()); // rolled back: the ledger stays as booked
        RecalculaEstoque(0);
        return ledgerLines(db());
    }
    // Balance of one batch of the test product at the end of the given month.
    int balance(const QString &batch, int year, int month)
    {
        return ledger::balanceAt(db(), m_prod, batch, ledger::monthIndex(year, month));
    }
    // The key column also names the bound parameter; with -1 the tests start from an empty set and
    // append to it.
    void openHeader(const QString &table, const QString &key, qint64 value)
    {
        m_header = std::make_unique<Dataset>();
        m_header->setSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(table, key));
        m_header->setParam(key, value);
        // Names the table and key column that post and delete write to.
        m_header->setUpdateTable(table, key);
        m_header->open();
    }
    // Opens at most one item, as the window's single-item query does; -1 is used for a new item.
    void openItem(qint64 key)
    {
        m_item = std::make_unique<Dataset>();
        m_item->setSql(QStringLiteral("SELECT * FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = :KEY"));
        m_item->setParam(QStringLiteral("KEY"), key);
        m_item->setUpdateTable(QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
        m_item->open();
    }
    // A new sale header saved through the controller, as the window saves it.
    qint64 newSale(MovementNoteController &c, const QDate &datNf)
    {
        // The fields are filled before headerNew, as the window fills a new header.
        m_header->append();
        m_header->setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), QStringLiteral("SPV"));
        m_header->setFieldValue(QStringLiteral("NUM_PESSOA"), m_medico);
        m_header->setFieldValue(QStringLiteral("DAT_NF"), datNf);
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), datNf);
        c.headerNew();
        // The callback stands for the window's save pipeline; its true result tells the controller
        // the row was posted.
        const auto saved = c.saveHeader([&] {
            m_header->post();
            return true;
        });
        // QVERIFY returns from its function on failure, which cannot compile in a function
        // returning a value, so it runs in a lambda; a new note is never reported as re-dated.
        [&] { QVERIFY(saved.saved && !saved.redated); }();
        // The key the saved note received.
        return c.noteKey();
    }
    void addItem(qint64 sale, const QString &batch, int qty)
    {
        openItem(-1);
        // Each item gets its own controller bound to the freshly opened item Dataset.
        MovementNoteController c(QStringLiteral("SPV"), *m_header, m_item.get());
        // Called before append so the controller treats the row as new, with no earlier quantity
        // to give back.
        c.itemNew();
        m_item->append();
        m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), sale);
        m_item->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), batch);
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), qty);
        // The prescription quantity is set equal to the dispensed one.
        m_item->setFieldValue(QStringLiteral("QTD_RECEITA"), qty);
        c.saveItem();
    }
    void redate(MovementNoteController &c, const QDate &d, bool expectRedated)
    {
        // headerEditing comes after edit and before the date changes, so the controller can keep
        // the date the note had.
        m_header->edit();
        c.headerEditing();
        m_header->setFieldValue(QStringLiteral("DAT_NF"), d);
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), d);
        const auto r = c.saveHeader([&] {
            m_header->post();
            return true;
        });
        QVERIFY(r.saved);
        // Re-dated is expected only when the move changes the booked month.
        QCOMPARE(r.redated, expectRedated);
    }

private slots:
    void init()
    {
        // The clock sits after every date used, so no document counts as dated in the future.
        Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        DadosEstabelecimento est;
        est.datInventario = QDate(2024, 1, 10);
        m_fx->estabelecimento(est);
        m_prod = m_fx->produto(QStringLiteral("CLONAZEPAM"));
        m_medico = m_fx->pessoa(QStringLiteral("MED"), QStringLiteral("Dra. Ana"));
        m_fornecedor = m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"));
        m_fx->inventario(m_prod, QStringLiteral("L1"), 10);
        m_fx->inventario(m_prod, QStringLiteral("L2"), 5);
        // Books the two inventory batches so that every test starts from a ledger that matches a
        // rebuild.
        RecalculaEstoque(0);
        openHeader(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"), -1);
    }
    void cleanup()
    {
        // The Datasets are released before the database they query.
        m_item.reset();
        m_header.reset();
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    void kindsAreData_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dateColumn");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QString>("list");
        // Each kind fixes the column it books on, its key column and its list view; a loss has its
        // own table key and no list.
        QTest::newRow("sale") << "SPV" << "DAT_NF" << "SEQ_NOTA_FISCAL" << "VW_SAIDA_VENDA";
        // The lower-case code is accepted, so kind codes match regardless of case.
        QTest::newRow("purchase") << "epc" << "DAT_OPERACAO" << "SEQ_NOTA_FISCAL" << "VW_ENTRADA_COMPRA";
        QTest::newRow("return") << "SPD" << "DAT_OPERACAO" << "SEQ_NOTA_FISCAL" << "VW_SAIDA_DEVOLUCAO";
        QTest::newRow("loss") << "SPP" << "DAT_OPERACAO" << "SEQ_SAIDA_PRODUTO_PERDA" << "-";
    }
    void kindsAreData()
    {
        QFETCH(QString, code);
        // Without an item Dataset the controller still answers these kind questions.
        const MovementNoteController c(code, *m_header);
        QTEST(c.ledgerDateColumn(), "dateColumn");
        QTEST(c.keyColumn(), "keyColumn");
        QTEST(QString::fromLatin1(c.windowKind().listView), "list");
        // An unknown code is refused at construction.
        QVERIFY_THROWS_EXCEPTION(Error, MovementNoteController(QStringLiteral("XYZ"), *m_header));
    }

    // A sale with items is saved, edited, re-dated across a month and deleted; after every step the
    // ledger equals a rebuild.
    void saleLifecycleKeepsTheLedgerInStep()
    {
        MovementNoteController c(QStringLiteral("SPV"), *m_header, nullptr);
        // A sale on the last day of a month, so a re-dating one day later changes its month.
        const qint64 sale = newSale(c, QDate(2024, 1, 31));
        QVERIFY(sale > 0);
        // The controller keeps the saved date for later comparison.
        QCOMPARE(c.rememberedDate(), QDate(2024, 1, 31));
        // The item Dataset is reopened per item, as the window's single-item query is.
        auto withItem = [&](auto &&f) {
            MovementNoteController ic(QStringLiteral("SPV"), *m_header, m_item.get());
            f(ic);
        };
        addItem(sale, QStringLiteral("L1"), 3);
        // The batch is written in lower case and still books onto L2: 5 − 2 = 3, while L1 is 10 −
        // 3 = 7.
        addItem(sale, QStringLiteral("l2"), 2);
        QCOMPARE(balance("L1", 2024, 1), 7);
        QCOMPARE(balance("L2", 2024, 1), 3);
        QCOMPARE(ledgerLines(db()), rebuilt());

        // Edit: quantity 3 -> 9 of L1 is covered by the 7 left plus the 3 given back.
        const qint64 first = db().scalar(QStringLiteral("SELECT MIN(SEQ_NOTA_FISCAL_ITEM) FROM NOTA_FISCAL_ITEM")).toLongLong();
        openItem(first);
        withItem([&](MovementNoteController &ic) {
            m_item->edit();
            // itemOpened records the quantity the item had, 3, before any field changes.
            ic.itemOpened();
            QCOMPARE(ic.previous().QuantidadeAnterior, 3);
            m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 9);
            QCOMPARE(ic.quantityGivenBack(), 3);
            // 9 needed against 7 left plus 3 given back, which is 10, so the stock covers it;
            // false here selects the check for an item that is not new.
            QVERIFY(ic.stockCovers(false));
            ic.saveItem();
            // After the save the remembered quantity is cleared to 0.
            QCOMPARE(ic.previous().QuantidadeAnterior, 0);
        });
        // 10 − 9 = 1 left in L1.
        QCOMPARE(balance("L1", 2024, 1), 1);
        QCOMPARE(ledgerLines(db()), rebuilt());

        // Re-dating 31/01 -> 01/02 moves both items; -> 15/02 moves nothing; back to 15/01 again.
        redate(c, QDate(2024, 2, 1), true);
        QCOMPARE(balance("L1", 2024, 1), 10);
        QCOMPARE(balance("L1", 2024, 2), 1);
        QCOMPARE(ledgerLines(db()), rebuilt());
        const QStringList february = ledgerLines(db());
        // A new date in the same month moves nothing, so the booked lines stay those of February.
        redate(c, QDate(2024, 2, 15), false);
        QCOMPARE(ledgerLines(db()), february);
        // Moving back charges January again.
        redate(c, QDate(2024, 1, 15), true);
        QCOMPARE(balance("L1", 2024, 1), 1);
        QCOMPARE(ledgerLines(db()), rebuilt());

        // Deleting one item gives its quantity back; deleting the sale gives back the rest.
        withItem([&](MovementNoteController &ic) { ic.deleteItem(first); });
        QCOMPARE(balance("L1", 2024, 1), 10);
        QCOMPARE(ledgerLines(db()), rebuilt());
        // Cleared first so that the flag set by deleteNote is seen.
        Sistema.DadosAlterados = false;
        c.deleteNote();
        QVERIFY(Sistema.DadosAlterados);
        // Deleting the note removes its remaining items and gives L2 its 2 back.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM")).toInt(), 0);
        QCOMPARE(balance("L2", 2024, 1), 5);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // With L1 at 5 after a sale of 5: a new item, an edit of the same batch and an edit into
    // another batch; a refusal leaves the books as they were and the item open as typed.
    void stockCheckOfItems_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("batch");
        QTest::addColumn<int>("qty");
        QTest::addColumn<bool>("covered");
        // A new item can take only the 5 left in L1.
        QTest::newRow("new 5") << false << "L1" << 5 << true;
        QTest::newRow("new 6") << false << "L1" << 6 << false;
        // Editing inside L1 may use the 5 left plus the item's own 5, which is 10; the lower-case
        // batch counts as the same one.
        QTest::newRow("same batch 10") << true << "l1" << 10 << true;
        QTest::newRow("same batch 11") << true << "L1" << 11 << false;
        // Moving the item into L2 frees L1 but gives nothing to L2, which holds 5.
        QTest::newRow("other batch 10") << true << "L2" << 10 << false;
        QTest::newRow("other batch 5") << true << "L2" << 5 << true;
    }
    void stockCheckOfItems()
    {
        QFETCH(bool, edit);
        QFETCH(QString, batch);
        QFETCH(int, qty);
        QFETCH(bool, covered);
        MovementNoteController c(QStringLiteral("SPV"), *m_header);
        const qint64 sale = newSale(c, QDate(2024, 3, 5));
        // Inserted directly by the fixture and therefore not booked, so the ledger is recalculated
        // before taking the dump.
        const int existing = m_fx->item(int(sale), m_prod, QStringLiteral("L1"), 5);
        RecalculaEstoque(0);
        const QStringList before = booksDump(db());

        // An edit reopens the existing item; a new item starts from an empty set.
        openItem(edit ? existing : -1);
        MovementNoteController ic(QStringLiteral("SPV"), *m_header, m_item.get());
        if (edit) {
            m_item->edit();
            ic.itemOpened();
        } else {
            ic.itemNew();
            m_item->append();
            m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), sale);
            m_item->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        }
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), batch);
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), qty);
        QCOMPARE(ic.stockCovers(false), covered);
        if (covered) {
            ic.saveItem();
            // A saved item leaves the Dataset out of edit or insert.
            QVERIFY(!m_item->isEditing());
        } else {
            try {
                ic.saveItem();
                QFAIL("the unit should refuse the item");
            } catch (const InsufficientStock &e) {
                // The refusal message starts with the shared insufficient-stock text.
                QVERIFY(e.message().startsWith(MsgEstoqueInsuficiente));
            }
            QCOMPARE(booksDump(db()), before);
            // The refused item stays in its state with the typed values, so the user can correct
            // it.
            QCOMPARE(m_item->state(), edit ? Dataset::State::Edit : Dataset::State::Insert);
            QCOMPARE(m_item->fieldByName(QStringLiteral("QTD_PRODUTO")).toInt(), qty);
            QCOMPARE(m_item->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString(), batch);
            if (edit)
                QCOMPARE(ic.previous().QuantidadeAnterior, 5); // the item stays open for a correction
        }
        // Neither a save nor a refusal leaves a transaction open.
        QVERIFY(!db().inTransaction());
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // Re-dating a sale into a month the stock does not cover is refused whole: the header stays in
    // edit with the new date and nothing moves.
    void refusedRedatingLeavesTheBooks()
    {
        MovementNoteController c(QStringLiteral("SPV"), *m_header);
        // The sale is created in March, and the items are added below without booking.
        const qint64 sale = newSale(c, QDate(2024, 3, 5));
        // An entry in February is what covers the sale of 12.
        const int entrada = m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2024, 2, 1), QDate(2024, 2, 1));
        m_fx->item(entrada, m_prod, QStringLiteral("L1"), 5);
        m_fx->item(int(sale), m_prod, QStringLiteral("L1"), 12);
        // Covers the sale of 12 in March with the inventory's 10 plus the 5 from February.
        RecalculaEstoque(0);
        const QStringList before = booksDump(db());
        m_header->edit();
        c.headerEditing();
        // In January only the inventory's 10 exist, which is short of 12, so the save must be
        // refused.
        m_header->setFieldValue(QStringLiteral("DAT_NF"), QDate(2024, 1, 20));
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 1, 20));
        QVERIFY_THROWS_EXCEPTION(InsufficientStock, c.saveHeader([&] {
            m_header->post();
            return true;
        }));
        QCOMPARE(booksDump(db()), before);
        QCOMPARE(m_header->state(), Dataset::State::Edit);
        QCOMPARE(m_header->fieldByName(QStringLiteral("DAT_NF")).toDate(), QDate(2024, 1, 20));
        // The remembered date stays the one that was saved, not the refused one.
        QCOMPARE(c.rememberedDate(), QDate(2024, 3, 5));
        // A save the window's pipeline stops writes nothing either.
        QVERIFY(!c.saveHeader([] { return false; }).saved);
        QCOMPARE(booksDump(db()), before);
    }

    // A document dated before the inventory month is outside the books: refused before writing,
    // whatever the mode; a new item of such a note as well. A transfer exit without its exit date (none,
    // or an empty text) is dated by its invoice, as the ledger dates it.
    void documentsOutsideTheBooksAreRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("exit");
        QTest::addColumn<QString>("message");
        // The inventory date appears formatted as day/month/year in the refusal text.
        const QString cut = QStringLiteral(" deve ser maior que a data de fechamento do inventário: 10/01/2024");
        QTest::newRow("sale of December") << "SPV" << QVariant() << QStringLiteral("A data da VENDA") + cut;
        // A transfer exit with no exit date falls back to its invoice date, which also lies before
        // the inventory.
        QTest::newRow("transfer of December without its exit date")
            << "SPT" << QVariant() << QStringLiteral("A data da SAÍDA") + cut;
        QTest::newRow("transfer of December with an empty exit date")
            << "SPT" << QVariant(QStringLiteral("")) << QStringLiteral("A data da SAÍDA") + cut;
    }
    void documentsOutsideTheBooksAreRefused()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, exit);
        QFETCH(QString, message);
        // The refusal must hold in administrator mode too; the scope guard restores the flag even
        // when a check returns early.
        Sistema.ModoAdministrador = true;
        const auto modo = qScopeGuard([] { Sistema.ModoAdministrador = false; });
        const QStringList before = booksDump(db());
        MovementNoteController c(code, *m_header);
        m_header->append();
        m_header->setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), code);
        m_header->setFieldValue(QStringLiteral("DAT_NF"), QDate(2023, 12, 28));
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), exit);
        bool ran = false;
        try {
            // Assigns and returns true, so `ran` shows whether the controller ever called the
            // pipeline.
            c.saveHeader([&] { return ran = true; });
            QFAIL("a note of December is outside the books");
        } catch (const MovementNoteController::OutsideTheBooks &e) {
            QCOMPARE(e.message(), message);
        }
        // The check happens before the pipeline runs, so nothing was posted and the header stays
        // in insert.
        QVERIFY(!ran);
        QCOMPARE(m_header->state(), Dataset::State::Insert);
        QCOMPARE(booksDump(db()), before);
    }

    // An entry and a loss use the same controller: the entry books on DAT_OPERACAO and lowering it
    // below what was sold is refused; the loss is a document of one row.
    void entriesAndLossesShareTheController()
    {
        MovementNoteController venda(QStringLiteral("SPV"), *m_header);
        // A sale in March with no items yet, used below to consume the entry.
        const qint64 sale = newSale(venda, QDate(2024, 3, 20));

        // A fresh header Dataset for the entry, since the sale's row stays in the first one.
        openHeader(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"), -1);
        MovementNoteController entrada(QStringLiteral("EPC"), *m_header);
        m_header->append();
        m_header->setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), QStringLiteral("EPC"));
        m_header->setFieldValue(QStringLiteral("NUM_PESSOA"), m_fornecedor);
        m_header->setFieldValue(QStringLiteral("DAT_NF"), QDate(2024, 2, 27));
        // The entry books on its operation date in March, not on the February invoice.
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 3, 2));
        QVERIFY(entrada.saveHeader([&] {
            m_header->post();
            return true;
        }).saved);
        openItem(-1);
        MovementNoteController entradaItens(QStringLiteral("EPC"), *m_header, m_item.get());
        m_item->append();
        m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), entrada.noteKey());
        m_item->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("N1"));
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 8);
        // An entry needs no stock to cover it.
        QVERIFY(entradaItens.stockCovers(false));
        entradaItens.saveItem();
        QCOMPARE(balance("N1", 2024, 3), 8);
        // A sale of 6 from N1, inserted directly and then rebuilt, leaves 8 − 6 = 2.
        m_fx->item(int(sale), m_prod, QStringLiteral("N1"), 6);
        RecalculaEstoque(0);

        // Lowering the entry to 5 would leave the sale of 6 uncovered.
        const qint64 entryItem = m_item->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM")).toLongLong();
        openItem(entryItem);
        MovementNoteController editEntry(QStringLiteral("EPC"), *m_header, m_item.get());
        m_item->edit();
        editEntry.itemOpened();
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 5);
        // 5 entered against 6 sold would leave N1 negative, so the edit is refused.
        QVERIFY_THROWS_EXCEPTION(InsufficientStock, editEntry.saveItem());
        // The refusal leaves the balance at 2.
        QCOMPARE(balance("N1", 2024, 3), 2);

        // A loss of 2 from N1, then re-dated into April and deleted.
        openHeader(QStringLiteral("SAIDA_PRODUTO_PERDA"), QStringLiteral("SEQ_SAIDA_PRODUTO_PERDA"), -1);
        MovementNoteController perda(QStringLiteral("SPP"), *m_header);
        m_header->append();
        m_header->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        m_header->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("N1"));
        m_header->setFieldValue(QStringLiteral("QTD_PRODUTO_PERDA"), 2);
        m_header->setFieldValue(QStringLiteral("DAT_PERDA_PRODUTO"), QDate(2024, 3, 24));
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 3, 25));
        QVERIFY(perda.saveHeader([&] {
            m_header->post();
            return true;
        }).saved);
        // 2 − 2 = 0 in March.
        QCOMPARE(balance("N1", 2024, 3), 0);
        m_header->edit();
        perda.headerEditing();
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 4, 2));
        // Changing only DAT_OPERACAO into April counts as re-dated, and March gets its 2 back.
        QVERIFY(perda.saveHeader([&] {
            m_header->post();
            return true;
        }).redated);
        QCOMPARE(balance("N1", 2024, 3), 2);
        QCOMPARE(ledgerLines(db()), rebuilt());
        // Deleting the loss removes its only row.
        perda.deleteNote();
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SAIDA_PRODUTO_PERDA")).toInt(), 0);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }
    // What a quantity editor could leave in the item: only a whole number from 1 to 999,999 is
    // booked; anything else is refused before a row is kept, and the books stay equal to a rebuild.
    void quantitiesTheBooksCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<bool>("accepted");
        // A negative exit would raise the stock; 0 and text are not quantities.
        QTest::newRow("exit -5 would raise the stock") << "SPV" << QVariant(-5) << false;
        QTest::newRow("exit 0") << "SPV" << QVariant(0) << false;
        QTest::newRow("exit abc") << "SPV" << QVariant(QStringLiteral("abc")) << false;
        QTest::newRow("exit 7") << "SPV" << QVariant(7) << true;
        // Exceeds what a 32-bit integer holds.
        QTest::newRow("entry 9e9 beyond 32 bits") << "EPC" << QVariant(qint64(9000000000)) << false;
        // One above the largest accepted quantity.
        QTest::newRow("entry 1000000") << "EPC" << QVariant(1000000) << false;
        QTest::newRow("entry -5") << "EPC" << QVariant(-5) << false;
        QTest::newRow("entry 999999") << "EPC" << QVariant(999999) << true;
    }
    void quantitiesTheBooksCannotHoldAreRefused()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, quantity);
        QFETCH(bool, accepted);
        MovementNoteController c(code, *m_header);
        m_header->append();
        m_header->setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), code);
        // A sale points at the doctor, and a purchase at the supplier.
        m_header->setFieldValue(QStringLiteral("NUM_PESSOA"), code == u"SPV" ? m_medico : m_fornecedor);
        m_header->setFieldValue(QStringLiteral("DAT_NF"), QDate(2024, 2, 10));
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 2, 10));
        QVERIFY(c.saveHeader([&] {
            m_header->post();
            return true;
        }).saved);
        const QStringList before = booksDump(db());

        openItem(-1);
        MovementNoteController ic(code, *m_header, m_item.get());
        ic.itemNew();
        m_item->append();
        m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), c.noteKey());
        m_item->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("L1"));
        // The QVariant is stored as given, so the controller sees the raw value an editor could
        // leave.
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), quantity);
        if (accepted) {
            ic.saveItem();
            QVERIFY(booksDump(db()) != before);
        } else {
            try {
                ic.saveItem();
                QFAIL("the quantity was booked");
            } catch (const InvalidQuantity &e) {
                // The refusal names the product and the batch.
                QVERIFY2(e.message().contains(QStringLiteral("CLONAZEPAM")) && e.message().contains(QStringLiteral("L1")),
                         qPrintable(e.message()));
            }
            QCOMPARE(booksDump(db()), before);
            // The refused item stays in insert and is never posted.
            QCOMPARE(m_item->state(), Dataset::State::Insert);
        }
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // An item whose medicine was never picked is refused, not kept unbooked.
    void anItemWithoutAMedicineIsRefused()
    {
        MovementNoteController c(QStringLiteral("SPV"), *m_header);
        const qint64 sale = newSale(c, QDate(2024, 2, 10));
        const QStringList before = booksDump(db());
        openItem(-1);
        MovementNoteController ic(QStringLiteral("SPV"), *m_header, m_item.get());
        // No itemNew call and no product; the refusal must come from the missing product.
        m_item->append();
        m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), sale);
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("L1"));
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 2);
        // Refused rather than kept as a row the ledger never booked.
        QVERIFY_THROWS_EXCEPTION(BooksRefusal, ic.saveItem());
        QCOMPARE(booksDump(db()), before);
    }

    // Inside a period ANVISA accepted nothing of an exit changes, by any key: its header, a new or
    // edited item, an item's or the note's deletion. An entry there keeps only its validity dates
    // editable.
    void acceptedPeriodsAreClosed()
    {
        MovementNoteController c(QStringLiteral("SPV"), *m_header);
        const qint64 sale = newSale(c, QDate(2024, 2, 10));
        addItem(sale, QStringLiteral("L1"), 3);
        const int entrada = m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2024, 2, 5), QDate(2024, 2, 5));
        const int itemEntrada = m_fx->item(entrada, m_prod, QStringLiteral("N1"), 4);
        RecalculaEstoque(0);
        // Marks February as a period whose transmission was accepted.
        m_fx->transmissao(QDate(2024, 2, 1), QDate(2024, 2, 29), QStringLiteral("M"),
                          {{QStringLiteral("SIT_ACEITO"), QStringLiteral("S")}});
        const QStringList before = booksDump(db());
        // The sale's only item, the L1 item of 3.
        const qint64 item = db().scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM "
                                                       "WHERE SEQ_NOTA_FISCAL = ?"), {sale}).toLongLong();

        // The header, kept in its month or moved out of the period.
        for (const QDate &d : {QDate(2024, 2, 12), QDate(2024, 3, 2)}) {
            m_header->edit();
            c.headerEditing();
            m_header->setFieldValue(QStringLiteral("DAT_NF"), d);
            QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, c.saveHeader([&] {
                m_header->post();
                return true;
            }));
            // Cancel drops the refused edit so the next pass starts from the saved row.
            m_header->cancel();
        }
        // A new item, an edited one, an item's deletion, the note's deletion.
        openItem(-1);
        MovementNoteController ic(QStringLiteral("SPV"), *m_header, m_item.get());
        m_item->append();
        m_item->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), sale);
        m_item->setFieldValue(QStringLiteral("SEQ_PRODUTO"), m_prod);
        m_item->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("L2"));
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 1);
        QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, ic.saveItem());
        openItem(item);
        MovementNoteController ec(QStringLiteral("SPV"), *m_header, m_item.get());
        m_item->edit();
        ec.itemOpened();
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 1);
        QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, ec.saveItem());
        // The deletions go through the header controller, which has no item Dataset, by the item's
        // key.
        QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, c.deleteItem(item));
        QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, c.deleteNote());
        QCOMPARE(booksDump(db()), before);

        // The entry: its validity date may change, its quantity may not.
        openHeader(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"), entrada);
        openItem(itemEntrada);
        MovementNoteController en(QStringLiteral("EPC"), *m_header, m_item.get());
        m_item->edit();
        en.itemOpened();
        m_item->setFieldValue(QStringLiteral("DAT_VALIDADE"), QDate(2026, 1, 31));
        // A change of validity date only is allowed inside the accepted period.
        en.saveItem();
        m_item->edit();
        en.itemOpened();
        m_item->setFieldValue(QStringLiteral("QTD_PRODUTO"), 40);
        // A change of quantity is refused, and N1 keeps its booked 4.
        QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, en.saveItem());
        QCOMPARE(ledgerLines(db()), rebuilt());
        QCOMPARE(balance("N1", 2024, 2), 4);
    }

    // A purchase saved without its receipt date counts on its invoice date. Where no accepted file
    // carries it, ANVISA never had it: it takes a receipt date after the accepted periods, whether
    // it was invoiced inside them or before them (before the inventory, where no file could).
    void aNoteNoFileCarriedTakesItsDate_data()
    {
        QTest::addColumn<QDate>("invoice");
        // One invoice falls before the inventory and one falls inside the accepted periods.
        QTest::newRow("invoiced before the inventory and the accepted periods") << QDate(2023, 12, 28);
        QTest::newRow("invoiced inside the accepted periods") << QDate(2024, 2, 20);
    }
    void aNoteNoFileCarriedTakesItsDate()
    {
        QFETCH(QDate, invoice);
        // The empty fourth argument and the null DAT_OPERACAO leave the purchase without its
        // receipt date, so it counts on its invoice date.
        const int entry = m_fx->nota(QStringLiteral("EPC"), m_fornecedor, invoice, {}, {{"DAT_OPERACAO", QVariant()}});
        m_fx->item(entry, m_prod, QStringLiteral("N1"), 4);
        // The accepted periods run from the inventory date to the end of February, and no file
        // carried this note.
        m_fx->transmissao(QDate(2024, 1, 10), QDate(2024, 2, 29), QStringLiteral("M"),
                          {{QStringLiteral("SIT_ACEITO"), QStringLiteral("S")}});
        RecalculaEstoque(0);

        openHeader(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"), entry);
        MovementNoteController c(QStringLiteral("EPC"), *m_header);
        m_header->edit();
        c.headerEditing();
        // A receipt date after the accepted periods is saved rather than refused, and the 4 are
        // then booked in March.
        m_header->setFieldValue(QStringLiteral("DAT_OPERACAO"), QDate(2024, 3, 4));
        QVERIFY(c.saveHeader([&] {
                     m_header->post();
                     return true;
                 }).saved);
        QCOMPARE(balance("N1", 2024, 3), 4);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }
};

// Only Datasets and the database are used, so no widget application is needed.
QTEST_GUILESS_MAIN(TestMovimentoNota)
#include "tst_movimento_nota.moc"
