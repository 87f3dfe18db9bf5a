/*
 * Tests the stock ledger over a small fixture database: direct bookings, balance checks, full
 * rebuilds, counting and deleting movements older than a day, and `StockUnitOfWork`, which books
 * the documents it tracks when it commits. `init` gives every test a fresh `FixtureDb` and
 * `ScriptedDialogs` and fixes the clock at 15/06/2024 09:00, and `cleanup` tears them down again.
 * Ledger rows are compared as text built by `row`. `rebuilt()` recomputes the ledger inside a
 * transaction that is rolled back, so a test can check that incremental bookings match a full
 * rebuild without changing what is booked.
 */
#include "LedgerTestSupport.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "stock/StockUnitOfWork.h"
#include "frame/TiposMovimento.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QFile>
#include <QtTest>
#include <memory>

// The ledger's routines and its units of work over a small installed database: an establishment
// whose inventory was confirmed on 10/01/2024, two medicines and the people the notes name.
class TestEstoque : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Answers confirmations as scripted and records each dialog shown; tests read `shown()` and
    // `lastText()` to check what the routines told the user.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Sequence numbers that `init` gets from the fixture; they stay 0 until `init` runs.
    int m_prodA = 0, m_prodB = 0, m_fornecedor = 0, m_medico = 0;

    // Valid only between `init` and `cleanup`, because `cleanup` resets `m_fx`.
    Database &db() { return m_fx->db(); }

    // The expected lists in the tests are in product, batch and month order, and `QCOMPARE` on
    // lists compares that order too.
    QStringList ledger() { return ledgerLines(db()); }
    static QString row(int product, const QString &batch, int year, int month, int qty)
    {
        // For example, `row(7, "L1", 2024, 3, -3)` gives "7|L1|2024-03|-3", because the month is
        // padded to two digits. The batch is taken as written, so expected rows spell it in upper
        // case wherever the ledger stores it that way, even when the booking was typed as "l1".
        return QStringLiteral("%1|%2|%3-%4|%5")
            .arg(product)
            .arg(batch)
            .arg(year)
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(qty);
    }
    // Builds a movement with no previous product, batch or quantity set; tests that model an edit
    // fill the `...Anterior` fields afterwards.
    static TProdutoEstoque mov(const QString &tipo, int product, const QString &batch, int qty, const QDate &d)
    {
        TProdutoEstoque m;
        m.Tipo = tipo;
        m.SeqProduto = product;
        m.NumLote = batch;
        m.Quantidade = qty;
        // An invalid date becomes a null `QDateTime`, which lets `inventoryMonthBoundsTheLedger`
        // book an undated movement.
        m.Data = d.isValid() ? d.startOfDay() : QDateTime();
        return m;
    }
    // Used as the reference result: after any sequence of unit-of-work bookings, the booked ledger
    // has to equal this.
    QStringList rebuilt()
    {
        // `ledger()` is read while `probe` is still alive, so the returned lines are the
        // rebuild's, while the database keeps the booked rows for later comparisons.
        Transaction probe(db()); // rolled back: the ledger stays as booked
        // 0 rebuilds every product; `rebuildFromInventoryNotesAndLosses` shows that a product
        // number limits the rebuild to that product.
        RecalculaEstoque(0);
        return ledger();
    }
    // A note of one kind with its items, written and booked in one unit of work.
    // An exit goes to the prescriber (a sale on prescription), unless `toSupplier`.
    int note(const QString &kind, const QDate &datNf, const QDate &datOperacao,
             const QList<std::tuple<int, QString, int>> &items, bool toSupplier = false)
    {
        // The unit is opened before the note is written, so the note's rows and its booking belong
        // to the same unit; if `commit` throws, the exception leaves `note` and the tests find the
        // books unchanged.
        StockUnitOfWork unit(db());
        // Parsed as `(startsWith || toSupplier) ? ... : ...`. For example, an "EPC" note goes to
        // the supplier, an "SPV" note to the prescriber, and an "SPV" note with `toSupplier` to
        // the supplier.
        const int person = kind.startsWith(u'E') || toSupplier ? m_fornecedor : m_medico;
        // `datOperacao` may be an invalid date; many callers pass `{}`.
        const int seq = m_fx->nota(kind, person, datNf, datOperacao);
        // Tracked before its items exist; the booking at `commit` uses the note as it stands then.
        unit.track(StockUnitOfWork::Document::Note, seq);
        // Each tuple is product, batch and quantity.
        for (const auto &[p, b, q] : items)
            m_fx->item(seq, p, b, q);
        unit.commit();
        // Returned so that tests can track, edit or delete the note later.
        return seq;
    }

private slots:
    void init()
    {
        // With the clock fixed, "the present month" is June 2024, which
        // `inventoryMonthBoundsTheLedger` relies on.
        Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        DadosEstabelecimento est;
        // Inventory confirmed on 10/01/2024. The rebuild tests show that inventory quantities land
        // in 2023-12, the month before, and that bookings dated before January 2024 are refused.
        est.datInventario = QDate(2024, 1, 10);
        m_fx->estabelecimento(est);
        m_prodA = m_fx->produto(QStringLiteral("CLONAZEPAM"));
        m_prodB = m_fx->produto(QStringLiteral("DIAZEPAM"));
        m_fornecedor = m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"));
        m_medico = m_fx->pessoa(QStringLiteral("MED"), QStringLiteral("Dra. Ana"));
    }
    void cleanup()
    {
        // Dialogs go before the fixture, in reverse order of creation, and the clock is released
        // last.
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    // A batch without rows: a check for 1 fails, a check for 0 passes, and an exit books a
    // negative row. Batches are stored in upper case.
    void bookingsOfABatchWithoutRows()
    {
        // The batch has no rows, so its balance counts as 0 and one unit is not available.
        QVERIFY(!VerificaEstoque(m_prodA, QStringLiteral("L1"), 1, 0, false));
        QVERIFY(VerificaEstoque(m_prodA, QStringLiteral("L1"), 0, 0, false));
        // The lower-case "l1" is booked under "L1" as -3 in March 2024.
        QVERIFY(AtualizaEstoque(mov("S", m_prodA, "l1", 3, QDate(2024, 3, 5))));
        QVERIFY(AtualizaEstoque(mov("E", m_prodB, "x9", 7, QDate(2024, 3, 5))));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 3, -3), row(m_prodB, "X9", 2024, 3, 7)}));
    }

    // Ledger rows hold running balances, so an edit in March also moves every later month of the
    // batch.
    void editsOfQuantityProductAndBatch()
    {
        QVERIFY(AtualizaEstoque(mov("E", m_prodA, "L1", 10, QDate(2024, 3, 5))));
        // After this booking the May row holds 14, that is 10 + 4.
        QVERIFY(AtualizaEstoque(mov("E", m_prodA, "L1", 4, QDate(2024, 5, 5))));
        // Quantity only: 10 -> 12, from March on.
        TProdutoEstoque m = mov("E", m_prodA, "l1", 12, QDate(2024, 3, 5));
        // Setting the previous product, batch and quantity makes this an edit: 10 is taken off and
        // 12 booked, a net +2 from March on, so March becomes 12 and May 16.
        m.SeqProdutoAnterior = m_prodA;
        m.NumLoteAnterior = QStringLiteral("L1");
        m.QuantidadeAnterior = 10;
        QVERIFY(AtualizaEstoque(m));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 3, 12), row(m_prodA, "L1", 2024, 5, 16)}));
        // Product and batch: the old batch loses 12 from March on, the new one gains 5.
        m = mov("E", m_prodB, "L2", 5, QDate(2024, 3, 5));
        // The old batch L1 loses the previous 12 from March on (March 12 → 0, May 16 → 4), and L2
        // in product B gains 5 in March.
        m.SeqProdutoAnterior = m_prodA;
        m.NumLoteAnterior = QStringLiteral("L1");
        m.QuantidadeAnterior = 12;
        QVERIFY(AtualizaEstoque(m));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 3, 0), row(m_prodA, "L1", 2024, 5, 4),
                                        row(m_prodB, "L2", 2024, 3, 5)}));
    }

    // A back-dated entry gets a March row that starts from January's 10, so 10 + 3 = 13, and it
    // also raises May from 4 to 7.
    void backDatedBookingWritesItsOwnMonth()
    {
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 1, 10);
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 5, 4);
        QVERIFY(AtualizaEstoque(mov("E", m_prodA, "L1", 3, QDate(2024, 3, 20))));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 1, 10), row(m_prodA, "L1", 2024, 3, 13),
                                        row(m_prodA, "L1", 2024, 5, 7)}));
    }

    void inventoryMonthBoundsTheLedger()
    {
        // 2 January is before the inventory day but in its month, so it is accepted.
        QVERIFY(AtualizaEstoque(mov("E", m_prodA, "L1", 2, QDate(2024, 1, 2))));
        // December 2023 is before the inventory month: the routine returns false and writes
        // nothing.
        QVERIFY(!AtualizaEstoque(mov("E", m_prodA, "L1", 2, QDate(2023, 12, 31))));
        // While an inventory date is set, an undated movement is refused.
        QVERIFY(!AtualizaEstoque(mov("E", m_prodA, "L1", 2, QDate())));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 1, 2)}));
        // Without an inventory date a movement without a date is booked in the present month.
        Estabelecimento.DatInventario = {};
        // Booked in June, the clock's month, on top of January's 2: 2 + 1 = 3.
        QVERIFY(AtualizaEstoque(mov("E", m_prodA, "L1", 1, QDate())));
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 1, 2), row(m_prodA, "L1", 2024, 6, 3)}));
    }

    void exitWithoutProductOrBatchBooksNothing()
    {
        // Product 0, an empty batch or an unknown kind ("X") each return true yet write no row.
        QVERIFY(AtualizaEstoque(mov("S", 0, "L1", 3, QDate(2024, 3, 5))));
        QVERIFY(AtualizaEstoque(mov("S", m_prodA, "", 3, QDate(2024, 3, 5))));
        QVERIFY(AtualizaEstoque(mov("X", m_prodA, "L1", 3, QDate(2024, 3, 5))));
        QVERIFY(ledger().isEmpty());
    }

    // The current balance is the row of the latest month, June's 5, not a sum of the rows.
    void currentBalanceAndCheck()
    {
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 2, 8);
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 4, 2);
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 6, 5);
        // Only the product and batch matter here; the lower-case "l1" finds the "L1" rows.
        QCOMPARE(EstoqueAtual(mov("S", m_prodA, "l1", 0, {})), 5);
        // It passes, and although dialogs are allowed, none is shown; the single dialog counted
        // below comes from the refused check.
        QVERIFY(VerificaEstoque(m_prodA, QStringLiteral("l1"), 5, 0, true));
        // The fourth argument is added to the balance: the message reports 5 + 1 = 6, and the 7
        // asked for is more than that, so the check is refused with a dialog.
        QVERIFY(!VerificaEstoque(m_prodA, QStringLiteral("L1"), 7, 1, true));
        QCOMPARE(m_dialogs->shown().size(), 1);
        QCOMPARE(m_dialogs->shown().first().caption, QStringLiteral("Informação"));
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Estoque Insuficiente!\n\r\n\rEstoque Atual:6"));
        // A back-dated exit sees the smallest balance from its month on: April's 2.
        QVERIFY(VerificaEstoque(m_prodA, QStringLiteral("L1"), 2, 0, false, QDate(2024, 3, 1).startOfDay()));
        QVERIFY(!VerificaEstoque(m_prodA, QStringLiteral("L1"), 3, 0, false, QDate(2024, 3, 1).startOfDay()));
        QVERIFY(VerificaEstoque(m_prodA, QStringLiteral("L1"), 5, 0, false, QDate(2024, 6, 1).startOfDay()));
    }

    // The view keeps the row of the latest year and month of each product and batch, whatever the
    // order of insertion, and rows with quantity 0 as well.
    void currentStockViewGivesTheLatestRowOfEachBatch()
    {
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2023, 12, 9);
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 1, 4);
        m_fx->estoque(m_prodA, QStringLiteral("L2"), 2022, 11, 7);
        // Inserted after the 2022-11 row but older, so it is not the one the view keeps for L2.
        m_fx->estoque(m_prodA, QStringLiteral("L2"), 2022, 3, 1);
        m_fx->estoque(m_prodB, QStringLiteral("L1"), 2024, 2, 0);
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE "
                                               "FROM VW_ESTOQUE_ATUAL WHERE SEQ_PRODUTO = ? ORDER BY NUM_LOTE"),
                                {m_prodA});
        while (q.next())
            rows << row(q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                        q.value(4).toInt());
        QCOMPARE(rows, QStringList({row(m_prodA, "L1", 2024, 1, 4), row(m_prodA, "L2", 2022, 11, 7)}));
        // SQLite identifiers ignore case, so the lower-case view name works. There are 3 batches
        // in all: A/L1, A/L2 and B/L1 with 0.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM vw_estoque_atual")).toInt(), 3);
    }

    // Worked through: A starts at 10 in 2023-12; the entry books on its operation date (March, +5)
    // and the sale on its invoice date (March, −2), so March holds 13. The item without a batch,
    // the 2023 sale and the old ZZ row leave no trace, because the rebuild discards the rows it
    // finds. B's loss of 1 books in April, which gives 4 − 1 = 3.
    void rebuildFromInventoryNotesAndLosses()
    {
        // Set explicitly so that the end of the rebuild can check that it is left unchanged.
        Estabelecimento.DatInventario = QDate(2024, 1, 10).startOfDay();
        // Typed "l1", booked as "L1".
        m_fx->inventario(m_prodA, QStringLiteral("l1"), 10);
        m_fx->inventario(m_prodB, QStringLiteral("B1"), 4);
        const int entrada = m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2024, 2, 27), QDate(2024, 3, 2));
        m_fx->item(entrada, m_prodA, QStringLiteral("L1"), 5);
        m_fx->item(entrada, m_prodA, QStringLiteral(""), 99);      // no batch: left out
        const int venda = m_fx->nota(QStringLiteral("SPV"), m_medico, QDate(2024, 3, 30), QDate(2024, 2, 1));
        m_fx->item(venda, m_prodA, QStringLiteral("l1"), 2);
        // The loss row's own date is 3 April, while `DAT_PERDA_PRODUTO` is overridden to 20
        // January; the ledger books it in April.
        m_fx->perda(m_prodB, QStringLiteral("b1"), 1, QDate(2024, 4, 3),
                    2, {{"DAT_PERDA_PRODUTO", QDate(2024, 1, 20)}});
        const int velha = m_fx->nota(QStringLiteral("SPV"), m_medico, QDate(2023, 12, 30));
        m_fx->item(velha, m_prodA, QStringLiteral("L1"), 1);        // before the inventory month
        m_fx->estoque(m_prodB, QStringLiteral("ZZ"), 2020, 1, 1);     // thrown away

        QStringList messages;
        // The callback receives each progress message; its two integer arguments are ignored here.
        RecalculaEstoque(0, [&](const QString &message, int, int) { messages << message; });
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 10), row(m_prodA, "L1", 2024, 3, 13),
                                        row(m_prodB, "B1", 2023, 12, 4), row(m_prodB, "B1", 2024, 4, 3)}));
        QCOMPARE(messages.first(), QStringLiteral("Recalculando estoque..."));
        QCOMPARE(messages[1], QStringLiteral("Lendo movimentações. Aguarde..."));
        // The processing message comes just before the last, empty one.
        QVERIFY(messages[messages.size() - 2].startsWith(QStringLiteral("Processando movimentação ")));
        QCOMPARE(messages.last(), QString()); // the waiting panel goes away
        QCOMPARE(Estabelecimento.DatInventario, QDate(2024, 1, 10).startOfDay());

        // One product only leaves the others alone.
        db().exec(QStringLiteral("UPDATE ESTOQUE SET QTD_ESTOQUE = 0"));
        // Only B's rows get their quantities back; A's stay at 0.
        RecalculaEstoque(m_prodB);
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 0), row(m_prodA, "L1", 2024, 3, 0),
                                        row(m_prodB, "B1", 2023, 12, 4), row(m_prodB, "B1", 2024, 4, 3)}));
    }

    // Without an inventory date, a rebuild of a non-distributor leaves the ledger as it was,
    // including February's 8.
    void rebuildGuardsAndDistributor()
    {
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 2, 8);
        Estabelecimento.DatInventario = {};
        RecalculaEstoque(0);
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 2, 8)}));

        // A distributor without an inventory: every movement counts, the date stays unset.
        Estabelecimento.SitDistribuidor = true;
        const int venda = m_fx->nota(QStringLiteral("SPV"), m_medico, QDate(2019, 5, 3));
        m_fx->item(venda, m_prodA, QStringLiteral("L1"), 2);
        RecalculaEstoque(0);
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2019, 5, -2)}));
        QVERIFY(!Estabelecimento.DatInventario.isValid());
    }

    // One row per kind of note: `month` 4 means the ledger books on the operation date (April), 3
    // on the invoice date (March), and `sign` is the direction of the stock.
    void ledgerDatePerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("month"); // DAT_NF in March, DAT_OPERACAO in April
        QTest::addColumn<int>("sign");
        QTest::addColumn<bool>("toSupplier");
        QTest::newRow("compra") << "EPC" << 4 << 1 << false;
        QTest::newRow("transferencia entrada") << "EPT" << 4 << 1 << false;
        QTest::newRow("venda com receita") << "SPV" << 3 << -1 << false;
        // The same "SPV" code books on its operation date when it is made out to a supplier.
        QTest::newRow("venda de distribuidor") << "SPV" << 4 << -1 << true;
        QTest::newRow("transferencia saida") << "SPT" << 4 << -1 << false;
        QTest::newRow("devolucao") << "SPD" << 4 << -1 << false;
        // A code missing from the kinds table books as an exit on the invoice date.
        QTest::newRow("codigo desconhecido") << "SPX" << 3 << -1 << false;
    }
    // Checks the kinds table's booking date for each code, and then that a unit-of-work booking
    // and a rebuild agree on the month and quantity.
    void ledgerDatePerKind()
    {
        QFETCH(QString, kind);
        QFETCH(int, month);
        QFETCH(int, sign);
        QFETCH(bool, toSupplier);
        // The person's kind code takes part in the lookup; a null result stands for an unknown
        // code.
        const movement::Kind *k = movement::kindOfNote(kind, toSupplier ? QStringLiteral("FOR") : QStringLiteral("MED"));
        // a code the kinds table does not hold books on DAT_NF
        QCOMPARE(k ? QString::fromLatin1(k->ledgerDate) : QStringLiteral("DAT_NF"),
                 month == 4 ? QStringLiteral("DAT_OPERACAO") : QStringLiteral("DAT_NF"));
        // A January base of 50, so the note's month shows 50 + 5 or 50 − 5.
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 1, 50);
        note(kind, QDate(2024, 3, 28), QDate(2024, 4, 2), {{m_prodA, QStringLiteral("L1"), 5}}, toSupplier);
        const QStringList expected{row(m_prodA, "L1", 2024, 1, 50), row(m_prodA, "L1", 2024, month, 50 + sign * 5)};
        QCOMPARE(ledger(), expected);
        // In the rebuild the inventory's 50 replaces the January row with one in 2023-12, and the
        // note's row has to match the booked one.
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 50);
        QCOMPARE(rebuilt(), QStringList({row(m_prodA, "L1", 2023, 12, 50), expected[1]}));
    }

    // A note dated by its receipt or exit that has none (null, empty or blank in older and converted
    // files) counts on its invoice date, every kind alike, in the booking and in the rebuild.
    void noDateCountsOnTheInvoice_data()
    {
        // Five kinds times three empty exits, fifteen rows.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("exit");
        const std::pair<const char *, QVariant> exits[] = {
            {"sem data", QVariant()}, {"vazia", QVariant(QString())}, {"em branco", QVariant(QStringLiteral("  "))}};
        for (const char *kind : {"EPC", "EPT", "SPD", "SPT", "SPV"})
            for (const auto &[label, exit] : exits)
                QTest::addRow("%s %s", kind, label) << QString::fromLatin1(kind) << exit;
    }
    void noDateCountsOnTheInvoice()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, exit);
        // Gives the base row of 50 in 2023-12 before the note is written.
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 50);
        RecalculaEstoque(0);
        // Opened before the note exists, so the note is written and booked inside this unit.
        StockUnitOfWork unit(db());
        // To the supplier: an "SPV" note is a distributor's sale.
        const int seq = m_fx->nota(kind, m_fornecedor, QDate(2024, 3, 28), {},
                                   {{"DAT_OPERACAO", exit.isNull() ? exit : QVariant(exit.toString())}});
        unit.track(StockUnitOfWork::Document::Note, seq);
        m_fx->item(seq, m_prodA, QStringLiteral("L1"), 5);
        unit.commit();
        // The direction alone decides the sign, because every case books in March on its invoice
        // date.
        const int sign = movement::directionOf(kind) == movement::Direction::In ? 1 : -1;
        const QStringList expected{row(m_prodA, "L1", 2023, 12, 50), row(m_prodA, "L1", 2024, 3, 50 + sign * 5)};
        QCOMPARE(ledger(), expected);
        QCOMPARE(rebuilt(), expected);
    }

    // Items are checked together per batch, and a refused or lowered document leaves every table
    // as it was.
    void unitOfWorkChecksTheDocumentAsAWhole()
    {
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 5);
        RecalculaEstoque(0);
        const QStringList before = booksDump(db());
        // Two items of the same batch add up: 3 + 3 > 5, so nothing of the sale is written.
        try {
            // "L1" and "l1" are the same batch, so the sale needs 6 of the 5 held; the message
            // reports the 5.
            note(QStringLiteral("SPV"), QDate(2024, 3, 5), {},
                 {{m_prodA, QStringLiteral("L1"), 3}, {m_prodA, QStringLiteral("l1"), 3}});
            QFAIL("the sale should be refused");
        } catch (const InsufficientStock &e) {
            QCOMPARE(e.message(), QStringLiteral("Estoque Insuficiente!\n\r\n\rEstoque Atual:5"));
            QCOMPARE(e.shortfalls().size(), 1);
            QCOMPARE(e.shortfalls().first().product, m_prodA);
        }
        // Nothing of the note or its items was kept, and no transaction stays open after the
        // exception.
        QCOMPARE(booksDump(db()), before);
        QVERIFY(!db().inTransaction());

        // A back-dated sale may not make a past month negative, although the batch holds enough now.
        const int entrada = note(QStringLiteral("EPC"), QDate(2024, 4, 1), QDate(2024, 4, 1),
                                 {{m_prodA, QStringLiteral("L1"), 10}});
        note(QStringLiteral("SPV"), QDate(2024, 3, 5), {}, {{m_prodA, QStringLiteral("L1"), 5}});
        // A February sale of 1 leaves February at 4 but March at −1, so the unit refuses it.
        QVERIFY_THROWS_EXCEPTION(InsufficientStock,
                                 note(QStringLiteral("SPV"), QDate(2024, 2, 5), {},
                                      {{m_prodA, QStringLiteral("L1"), 1}}));
        // Lowering the entry is checked too: May's sale needs 8 of its 10.
        note(QStringLiteral("SPV"), QDate(2024, 5, 5), {}, {{m_prodA, QStringLiteral("L1"), 8}});
        // Tracked before the `UPDATE`, so the unit knows what the entry booked before the change.
        StockUnitOfWork unit(db());
        unit.track(StockUnitOfWork::Document::Note, entrada);
        db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = 7 WHERE SEQ_NOTA_FISCAL = ?"), {entrada});
        QVERIFY_THROWS_EXCEPTION(InsufficientStock, unit.commit());
        // The failed commit has already undone the `UPDATE`, although `unit` is still in scope.
        QCOMPARE(db().scalar(QStringLiteral("SELECT QTD_PRODUTO FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = ?"),
                             {entrada}).toInt(), 10);
        QCOMPARE(ledger(), rebuilt());
    }

    void unitOfWorkEditsRedatingsAndDeletions()
    {
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 20);
        RecalculaEstoque(0);
        const int venda = note(QStringLiteral("SPV"), QDate(2024, 3, 5), {}, {{m_prodA, QStringLiteral("L1"), 4}});
        const int item = db().scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM "
                                                    "WHERE SEQ_NOTA_FISCAL = ?"), {venda}).toInt();
        {   // the quantity of the item; a note tracked twice counts once
            StockUnitOfWork unit(db());
            unit.track(StockUnitOfWork::Document::Note, venda);
            db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = 6 WHERE SEQ_NOTA_FISCAL_ITEM = ?"), {item});
            unit.track(StockUnitOfWork::Document::Note, venda);
            unit.commit();
        }
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 20), row(m_prodA, "L1", 2024, 3, 14)}));
        {   // re-dating into May leaves March without movement: its row goes
            StockUnitOfWork unit(db());
            // The note moves from March to May, so March's only movement goes and its row with it.
            unit.track(StockUnitOfWork::Document::Note, venda);
            db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET DAT_NF = ? WHERE SEQ_NOTA_FISCAL = ?"),
                      {QDate(2024, 5, 9), venda});
            unit.commit();
        }
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 20), row(m_prodA, "L1", 2024, 5, 14)}));
        QCOMPARE(ledger(), rebuilt());
        {   // a loss, then the sale deleted
            StockUnitOfWork unit(db());
            // The loss is written inside the unit and registered with `trackNew`, because it had
            // no earlier booking to reverse. Two taken in February make February 18 and May 12.
            const int perda = m_fx->perda(m_prodA, QStringLiteral("L1"), 2, QDate(2024, 2, 1));
            unit.trackNew(StockUnitOfWork::Document::Loss, perda);
            unit.commit();
        }
        {
            StockUnitOfWork unit(db());
            unit.track(StockUnitOfWork::Document::Note, venda);
            // Once the sale is deleted, May has no movement left, so its row goes and February's
            // 18 is the latest.
            db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?"), {venda});
            unit.commit();
        }
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 20), row(m_prodA, "L1", 2024, 2, 18)}));
        QCOMPARE(ledger(), rebuilt());
    }

    // If a write fails partway through a unit, everything the unit wrote is undone: rows, bookings
    // and the transaction.
    void failureInsideAUnitLeavesTheBooksAsTheyWere()
    {
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 20);
        m_fx->inventario(m_prodB, QStringLiteral("B1"), 20);
        RecalculaEstoque(0);
        note(QStringLiteral("SPV"), QDate(2024, 2, 5), {}, {{m_prodA, QStringLiteral("L1"), 1}});
        const QStringList before = booksDump(db());
        // The disk fails at the second ledger write, after the rows and the first booking were written.
        db().exec(QStringLiteral("CREATE TEMP TABLE falha (n INTEGER)"));
        db().exec(QStringLiteral("INSERT INTO falha VALUES (0)"));
        db().exec(QStringLiteral("CREATE TEMP TRIGGER falha_estoque BEFORE UPDATE ON main.ESTOQUE BEGIN "
                                 "UPDATE falha SET n = n + 1; "
                                 "SELECT RAISE(ABORT, 'disk I/O error') WHERE (SELECT n FROM falha) >= 2; END"));
        try {
            note(QStringLiteral("SPV"), QDate(2024, 3, 5), {},
                 {{m_prodA, QStringLiteral("L1"), 2}, {m_prodB, QStringLiteral("B1"), 3}});
            QFAIL("the booking should fail");
        } catch (const DbError &) {
        }
        // Dropped before the comparisons, so that only the note's booking meets the failure.
        db().exec(QStringLiteral("DROP TRIGGER falha_estoque"));
        QCOMPARE(booksDump(db()), before);
        QVERIFY(!db().inTransaction());
        QCOMPARE(ledger(), rebuilt());
    }

    // The routine returns 0 without a dialog when nothing is old, −1 when the user declines, and
    // the count when the user confirms; the message uses singular or plural to match.
    void countingOldMovements()
    {
        const QDateTime dia(QDate(2024, 1, 10), QTime(0, 0));
        QCOMPARE(ContaMovimentacoesAnteriores(dia), 0);
        QVERIFY(m_dialogs->shown().isEmpty());

        // Invoiced on 2 January and received on the 9th, both before the day.
        m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2024, 1, 2), QDate(2024, 1, 9));
        // Until `answerConfirm(true)` the scripted dialogs answer No.
        QCOMPARE(ContaMovimentacoesAnteriores(dia), -1); // the user answers No
        QCOMPARE(m_dialogs->lastText(),
                 QStringLiteral("Atenção!!\n\r\n\rExiste 1 movimentação com data inferior a 10/01/2024.\n\r"
                                "Para manter a integridade das informações, esta movimentação será EXCLUÍDA "
                                "automaticamente.\n\r\n\rConfirma Exclusão da Movimentação ?"));
        // Timed 10:00 on the day: its rounded serial is larger by 0.42, so it is not old.
        m_fx->perda(m_prodA, QStringLiteral("L1"), 1, QDate(2024, 1, 1),
                    2, {{"DAT_OPERACAO", QStringLiteral("2024-01-10 10:00:00")}});
        m_fx->perda(m_prodA, QStringLiteral("L1"), 1, QDate(2024, 1, 1));
        // Invoiced on the day itself, which is not earlier than it.
        m_fx->nota(QStringLiteral("SPV"), m_medico, QDate(2024, 1, 10));
        m_fx->nota(QStringLiteral("SPD"), m_fornecedor, QDate(2024, 1, 3));
        // Counted by the day the ledger books them on: the transfer exits by their exit (one
        // invoiced on the 10th leaving on the 11th is not old, one invoiced on the 11th that left on
        // the 10th is), the loss by its launch on the 11th (it happened on the 10th).
        m_fx->nota(QStringLiteral("SPT"), m_fornecedor, QDate(2024, 1, 10));
        m_fx->nota(QStringLiteral("SPT"), m_fornecedor, QDate(2024, 1, 11), QDate(2024, 1, 10));
        m_fx->perda(m_prodA, QStringLiteral("L1"), 1, QDate(2024, 1, 11));
        // From here on confirmations are answered Yes, so the call returns the count.
        m_dialogs->answerConfirm(true);
        QCOMPARE(ContaMovimentacoesAnteriores(dia), 5);
        QVERIFY(m_dialogs->lastText().startsWith(
            QStringLiteral("Atenção!!\n\r\n\rExistem 5 movimentações com data inferior a 10/01/2024.\n\r"
                           "Para manter a integridade das informações, estas movimentações serão EXCLUÍDAS")));
        QVERIFY(m_dialogs->lastText().endsWith(QStringLiteral("\n\r\n\rConfirma Exclusão das Movimentações ?")));
    }

    // Deletes every movement booked before the day by the date the ledger books it on, with the
    // items of the deleted notes; transmissions go only when the first argument is true.
    void deletingOldMovements()
    {
        // Every kind of note twice: one booked on the day (its other date after it), one booked the
        // day after (its other date on the day). Only the first goes, with its items.
        const QDate dia(2024, 1, 10);
        // The distributor's sale is added by hand, and the loop adds every kind kept in the note
        // table, with "SPV" going to the prescriber.
        QList<std::pair<const movement::Kind *, int>> kinds{{&movement::kDistributorSale, m_fornecedor}};
        for (const movement::Kind &kind : movement::kKinds)
            if (QLatin1String(kind.table) == QLatin1String(movement::kNoteTable))
                kinds.append({&kind, QLatin1String(kind.code) == u"SPV" ? m_medico : m_fornecedor});
        for (const auto &[kind, person] : kinds) {
            // Decides which date column receives the booked date and which the other date.
            const bool byNf = QLatin1String(kind->ledgerDate) == QLatin1String("DAT_NF");
            for (const bool old : {true, false}) {
                const QDate booked = old ? dia : dia.addDays(1), other = old ? dia.addDays(1) : dia;
                // `NUM_NF` tags each note, so the check below can see which ones remain.
                const int seq = m_fx->nota(QLatin1String(kind->code), person, byNf ? booked : other,
                                           byNf ? other : booked, {{"NUM_NF", old ? "antiga" : "recente"}});
                m_fx->item(seq, m_prodA, QStringLiteral("L1"), 1);
            }
        }
        m_fx->perda(m_prodA, QStringLiteral("L1"), 1, dia);
        // Its `DAT_OPERACAO` is the next day, so it is kept; the one launched on the day goes.
        m_fx->perda(m_prodA, QStringLiteral("L1"), 1, dia.addDays(1)); // happened on the day, launched after
        m_fx->transmissao(QDate(2024, 1, 1), QDate(2024, 1, 7));
        m_fx->transmissao(QDate(2024, 1, 11), QDate(2024, 1, 17));

        // With `false` both transmissions stay; the count of 6 notes and 6 items left means one
        // note of each kind and one item each.
        ExcluiMovimentacoesAnteriores(false, dia.startOfDay());
        QCOMPARE(db().scalar(QStringLiteral("SELECT group_concat(DISTINCT NUM_NF) FROM NOTA_FISCAL")).toString(),
                 QStringLiteral("recente"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), 6);
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL_ITEM")).toInt(), 6);
        QCOMPARE(db().scalar(QStringLiteral("SELECT DAT_OPERACAO FROM SAIDA_PRODUTO_PERDA")).toDate(), dia.addDays(1));
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 2);
        // With `true` one of the two transmissions is removed as well.
        ExcluiMovimentacoesAnteriores(true, dia.startOfDay());
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 1);
    }

    // An edit that moves an item to another batch writes the old batch's reversal and the new
    // batch's row in one step, so a failure on the second undoes the first.
    void editedItemBooksItsReversalAndNewBatchTogether()
    {
        m_fx->estoque(m_prodA, QStringLiteral("L1"), 2024, 2, 10);
        const QStringList before = ledger();
        // The disk fails when the new batch's row is written, after the old batch got its reversal.
        db().exec(QStringLiteral("CREATE TEMP TRIGGER falha_lote BEFORE INSERT ON main.ESTOQUE "
                                 "WHEN NEW.NUM_LOTE = 'L2' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        TProdutoEstoque m = mov("E", m_prodA, "L2", 4, QDate(2024, 3, 1));
        m.SeqProdutoAnterior = m_prodA;
        m.NumLoteAnterior = QStringLiteral("L1");
        m.QuantidadeAnterior = 4;
        // A database failure comes out as `DbError`, not as a false return.
        QVERIFY_THROWS_EXCEPTION(DbError, AtualizaEstoque(m));
        QCOMPARE(ledger(), before);
        QVERIFY(!db().inTransaction());
    }

    // A note tracked by an outer and an inner unit is booked once, and an inner unit left without
    // `commit` undoes only its own work.
    void nestedUnitsBookADocumentOnce()
    {
        m_fx->inventario(m_prodA, QStringLiteral("L1"), 20);
        RecalculaEstoque(0);
        const int venda = note(QStringLiteral("SPV"), QDate(2024, 3, 5), {}, {{m_prodA, QStringLiteral("L1"), 4}});
        {
            StockUnitOfWork outer(db());
            outer.track(StockUnitOfWork::Document::Note, venda);
            {
                StockUnitOfWork inner(db());
                inner.track(StockUnitOfWork::Document::Note, venda);
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = 6 WHERE SEQ_NOTA_FISCAL = ?"),
                          {venda});
                // Either the inner commit or the outer one books the note, but not both: the
                // result is 14, not 8.
                inner.commit();
            }
            {   // an inner unit that fails takes only its own rows back
                StockUnitOfWork inner(db());
                const int perda = m_fx->perda(m_prodA, QStringLiteral("L1"), 1, QDate(2024, 3, 8));
                // No `commit`: leaving the scope takes back the loss and its booking, so March
                // stays 14 rather than 13.
                inner.trackNew(StockUnitOfWork::Document::Loss, perda);
            }
            outer.commit();
        }
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2023, 12, 20), row(m_prodA, "L1", 2024, 3, 14)}));
        QCOMPARE(ledger(), rebuilt());
    }

    // Three ways to lower March's entry: a smaller quantity, deleting the note, or moving it to
    // May.
    void loweringChecksMonthsThatLoseTheirRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("entrada reduzida a 1") << "UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = 1 WHERE SEQ_NOTA_FISCAL = ?";
        QTest::newRow("entrada excluida") << "DELETE FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?";
        QTest::newRow("entrada redatada") << "UPDATE NOTA_FISCAL SET DAT_OPERACAO = '2024-05-02' WHERE SEQ_NOTA_FISCAL = ?";
    }
    // In every case March falls below zero (−4, or −5 when the entry is deleted or moved away),
    // and the first shortfall reported is March, whether or not March still has a row.
    void loweringChecksMonthsThatLoseTheirRow()
    {
        QFETCH(QString, change);
        // February is already negative (kept from before a change of the inventory date); March's
        // entry brings the batch back to 5.
        m_fx->item(m_fx->nota(QStringLiteral("SPV"), m_medico, QDate(2024, 2, 5)), m_prodA, QStringLiteral("L1"), 5);
        RecalculaEstoque(0);
        const int entrada = note(QStringLiteral("EPC"), QDate(2024, 3, 1), QDate(2024, 3, 2),
                                 {{m_prodA, QStringLiteral("L1"), 10}});
        // March's 5 is February's −5 plus the entry's 10.
        QCOMPARE(ledger(), QStringList({row(m_prodA, "L1", 2024, 2, -5), row(m_prodA, "L1", 2024, 3, 5)}));
        // Taken before the unit starts, so it shows the books before the change.
        const QStringList before = booksDump(db());
        StockUnitOfWork unit(db());
        unit.track(StockUnitOfWork::Document::Note, entrada);
        db().exec(change, {entrada});
        try {
            unit.commit();
            QFAIL("March would fall to -5");
        } catch (const InsufficientStock &e) {
            QCOMPARE(e.shortfalls().first().month, ledger::monthIndex(2024, 3));
        }
        QCOMPARE(booksDump(db()), before);
    }

    // `batchText` upper-cases a batch only as far as the PTBR collation still sees the same text:
    // "ß5" and "ﬁ2" stay as typed, "lıo" becomes "LıO" rather than "LIO", and "lotê" becomes
    // "LOTÊ".
    void batchesAreStoredAsTheDatabaseComparesThem_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("other");   // the typed batch's plain upper case: another batch to the database
        QTest::newRow("sharp s") << QStringLiteral("ß5") << QStringLiteral("ß5") << QStringLiteral("SS5");
        QTest::newRow("dotless i") << QStringLiteral("lıo") << QStringLiteral("LıO") << QStringLiteral("LIO");
        QTest::newRow("ligature") << QStringLiteral("ﬁ2") << QStringLiteral("ﬁ2") << QStringLiteral("FI2");
        // No `other` batch; the test ends after the first two checks.
        QTest::newRow("accent") << QStringLiteral("lotê") << QStringLiteral("LOTÊ") << QString();
    }
    void batchesAreStoredAsTheDatabaseComparesThem()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, other);
        // The text `batchText` makes has to be equal to what was typed under PTBR.
        QCOMPARE(ledger::batchText(typed), stored);
        QVERIFY(db().scalar(QStringLiteral("SELECT ? = ? COLLATE PTBR"), {typed, stored}).toBool());
        if (other.isEmpty())
            return;
        // The plain upper case is a different batch to the database, and `batchKey` keeps the two
        // apart as well.
        QVERIFY(!db().scalar(QStringLiteral("SELECT ? = ? COLLATE PTBR"), {typed, other}).toBool());
        QVERIFY(ledger::batchKey(typed) != ledger::batchKey(other));
        // Both batches of one product: the rebuild keeps them apart instead of failing on the key.
        m_fx->inventario(m_prodA, typed, 10);
        m_fx->inventario(m_prodA, other, 10);
        RecalculaEstoque(0);
        note(QStringLiteral("SPV"), QDate(2024, 3, 5), {}, {{m_prodA, typed, 2}});
        note(QStringLiteral("EPC"), QDate(2024, 3, 5), {}, {{m_prodA, other, 3}});
        QCOMPARE(ledger(), rebuilt());
        // The stored form finds the typed batch's row in the view.
        QCOMPARE(db().scalar(QStringLiteral("SELECT QTD_ESTOQUE FROM vw_estoque_atual WHERE NUM_LOTE = ?"),
                             {stored}).toInt(), 8);
    }

    // In administrator mode, with a system folder set, the routines write the SQL they run to
    // files in that folder.
    void supportModeTracesTheStatements()
    {
        // Its destructor restores both globals even when a failed `QVERIFY` leaves the test early.
        struct Restore
        {
            bool modo = Sistema.ModoAdministrador;
            QString pasta = Sistema.PastaSistema;
            ~Restore()
            {
                Sistema.ModoAdministrador = modo;
                Sistema.PastaSistema = pasta;
            }
        } restore;
        Sistema.ModoAdministrador = true;
        Sistema.PastaSistema = m_fx->pasta().path();
        m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2024, 1, 2));
        // The results are ignored; only the trace files matter here.
        VerificaEstoque(m_prodA, QStringLiteral("L1"), 1, 0, false);
        AtualizaEstoque(mov("E", m_prodA, "L1", 1, QDate(2024, 3, 1)));
        EstoqueAtual(mov("E", m_prodA, "L2", 1, QDate(2024, 3, 1)));
        RecalculaEstoque(0);
        // Answers No, so `ContaMovimentacoesAnteriores` returns −1.
        m_dialogs->answerConfirm(false);
        ContaMovimentacoesAnteriores(QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
        ExcluiMovimentacoesAnteriores(true, QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
        // Each file is named in the failure message when it is missing.
        for (const char *file : {"a-sql-chk-estoque-atual.sql", "a-sql-estoque-atual.sql", "a-sql-atualizar-estoque.sql",
                                 "a-sql-recalcular-estoque-movimentacoes.sql", "a.sql", "b.sql", "c.sql", "d.sql",
                                 "e.sql", "f.sql", "g.sql"})
            QVERIFY2(QFile::exists(m_fx->pasta().file(QLatin1String(file))), file);
        // `g.sql` has to hold text, not just exist.
        QVERIFY(QFile(m_fx->pasta().file(QStringLiteral("g.sql"))).size() > 0);
    }
};

// Runs without a GUI application; every dialog goes through `ScriptedDialogs`.
QTEST_GUILESS_MAIN(TestEstoque)
#include "tst_estoque.moc"
