/*
 * Runs a seeded random history of stock-document edits against a fixture database and, after each
 * step, checks that the ledger the bookings left equals the ledger a full rebuild computes. step()
 * makes each change inside a StockUnitOfWork. It tells the unit about every document before or
 * right after touching it, and the unit is committed afterwards. A BooksRefusal thrown there must
 * leave fingerprint() exactly as it was before the step. m_rng feeds every random choice, so one
 * seed fixes the whole history, and the rebuild used for the comparison is discarded before the
 * next step starts.
 */
#include "LedgerTestSupport.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "stock/Estoque.h"
#include "stock/StockUnitOfWork.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QRandomGenerator>
#include <QtTest>

// A long random history of movements (entries, sales, transfers, returns, losses, inventory rows;
// edits of quantity, product and batch; notes changing their kind; re-datings across months, in and
// out of the ledger's range; deletions; full and partial rebuilds), each step one unit of work, for a
// pharmacy with an inventory and for a distributor without one. Batches differ by case, by accents
// and by letters whose upper case the database does not take as the same ("ß5" and "SS5"). After every step the ledger the bookings keep must be
// the ledger the rebuild computes, and a refused step must leave the books as they were.
// QUIVAREL_LEDGER_SEED and QUIVAREL_LEDGER_STEPS replay another history.
class TestEstoqueInvariante : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Sole source of randomness for step choices, products, batches, days and quantities; it is
    // seeded once per data row, so a seed replays the same history.
    QRandomGenerator m_rng;
    // Product keys created in the test body; product() draws from here, so this must be filled
    // before any step runs.
    QVector<int> m_products;
    // Only A1 and B-2 get opening inventory rows; the other spellings first appear through
    // movements.
    QStringList m_batches{QStringLiteral("A1"),    QStringLiteral("a1"),  QStringLiteral("B-2"),
                          QStringLiteral("c3"),    QStringLiteral("LOTÉ9"), QStringLiteral("lote9"),
                          QStringLiteral("ß5"),    QStringLiteral("SS5")};
    // Person keys: entry notes take m_fornecedor and exit notes take m_medico, chosen by the first
    // letter of the note kind.
    int m_fornecedor = 0, m_medico = 0;

    Database &db() { return m_fx->db(); }
    // Uniform value in [0, n); n must be positive, so the product and batch lists must not be
    // empty when drawn from.
    int pick(int n) { return int(m_rng.bounded(n)); }
    int product() { return m_products[pick(m_products.size())]; }
    QString batch() { return m_batches[pick(m_batches.size())]; }
    // Days from November 2023 to the end of 2025: the inventory (10/03/2024) cuts the range.
    QDate day() { return QDate(2023, 11, 1).addDays(pick(790)); }
    // Returns the first column of a uniformly chosen row of `sql`, or 0 when the query yields no
    // rows; callers take 0 as nothing to edit.
    qint64 anyKey(const char *sql)
    {
        // Counts the rows first so the OFFSET drawn below always lands on an existing row; for
        // example, 7 rows give an offset from 0 to 6.
        const int n = db().scalar(QStringLiteral("SELECT count(*) FROM (%1)").arg(QLatin1String(sql))).toInt();
        if (n == 0)
            return 0;
        return db().scalar(QStringLiteral("%1 LIMIT 1 OFFSET ?").arg(QLatin1String(sql)), {pick(n)}).toLongLong();
    }
    // Joins every column the bookings depend on (notes, items, losses, inventory rows and the
    // ledger) into one string, so a refused step can be shown to have changed nothing.
    QString fingerprint()
    {
        return db().scalar(QStringLiteral(
                   "SELECT (SELECT group_concat(SEQ_NOTA_FISCAL || COD_TIPO_OPERACAO_NF || DAT_NF || DAT_OPERACAO) FROM NOTA_FISCAL)"
                   " || '#' || (SELECT group_concat(SEQ_NOTA_FISCAL_ITEM || ',' || SEQ_NOTA_FISCAL || ',' || SEQ_PRODUTO || NUM_LOTE_PRODUTO || QTD_PRODUTO) FROM NOTA_FISCAL_ITEM)"
                   " || '#' || (SELECT group_concat(SEQ_SAIDA_PRODUTO_PERDA || ',' || SEQ_PRODUTO || NUM_LOTE_PRODUTO || QTD_PRODUTO_PERDA || DAT_OPERACAO) FROM SAIDA_PRODUTO_PERDA)"
                   " || '#' || (SELECT group_concat(SEQ_INVENTARIO || ',' || SEQ_PRODUTO || NUM_LOTE || ':' || QTD_PRODUTO) FROM INVENTARIO)"
                   " || '#' || (SELECT group_concat(SEQ_PRODUTO || NUM_LOTE || NUM_ANO || NUM_MES || ':' || QTD_ESTOQUE) FROM ESTOQUE)"))
            .toString();
    }
    // The ledger as one text, cheap enough to take twice a step; a batch as the database compares it
    // (a row keeps the spelling of whichever movement wrote it first).
    QString ledgerText()
    {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE"));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3-%4|%5")
                        .arg(q.value(0).toInt())
                        .arg(ledger::batchKey(q.value(1).toString()))
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt())
                        .arg(q.value(4).toLongLong());
        // Sorting removes any dependence on the order in which the database returns rows, so only
        // differences in content make two texts differ.
        rows.sort();
        return rows.join(u';');
    }

    // Creates a note of a random kind with one to three random items; the unit is told of the note
    // before its items are inserted.
    void newNote(StockUnitOfWork &unit)
    {
        static const char *kinds[] = {"EPC", "EPT", "SPV", "SPT", "SPD"};
        const QString kind = QLatin1String(kinds[pick(5)]);
        // Kinds starting with E are entries, with the supplier as counterpart; the S kinds take
        // the prescriber.
        const bool entry = kind.startsWith(u'E');
        const QDate nf = day();
        // Entries are received after the invoice; a sale keeps the earlier prescription date.
        const QDate operacao = kind == QLatin1String("SPV") ? nf.addDays(-pick(40)) : nf.addDays(pick(25));
        const int seq = m_fx->nota(kind, entry ? m_fornecedor : m_medico, nf, operacao);
        unit.track(StockUnitOfWork::Document::Note, seq);
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            m_fx->item(seq, product(), batch(), entry ? 1 + pick(25) : 1 + pick(6));
    }

    // One random step inside `unit`; returns its name.
    QString step(StockUnitOfWork &unit)
    {
        using Doc = StockUnitOfWork::Document;
        // Splits 0..99 into weighted buckets: 30 new notes, 8 new losses, 20 item edits, 14 note
        // edits, 13 loss edits, 3 inventory changes, 2 kind changes, 4 paired notes, and the last
        // 6 change nothing.
        const int op = pick(100);
        if (op < 30) {
            newNote(unit);
            return QStringLiteral("nova nota");
        }
        if (op < 38) {
            // The loss's operation date is set to 0 to 19 days after its loss date, and only then
            // is the unit told of the new row, so it sees the final dates.
            const int seq = m_fx->perda(product(), batch(), 1 + pick(4), day());
            db().exec(QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET DAT_OPERACAO = date(DAT_PERDA_PRODUTO, ?) "
                                     "WHERE SEQ_SAIDA_PRODUTO_PERDA = ?"),
                      {QStringLiteral("+%1 days").arg(pick(20)), seq});
            unit.trackNew(Doc::Loss, seq);
            return QStringLiteral("nova perda");
        }
        if (op < 58) {
            // Any existing item; its owning note is tracked before the edit, so every branch below
            // runs on a note the unit already knows.
            const qint64 item = anyKey("SELECT SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM");
            if (!item)
                return QStringLiteral("nada");
            unit.track(Doc::Note, db().scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL_ITEM "
                                                             "WHERE SEQ_NOTA_FISCAL_ITEM = ?"), {item}).toLongLong());
            const int what = pick(4);
            // Four equal cases: new product, new batch, new quantity from 1 to 12, or deletion of
            // the item.
            if (what == 0)
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET SEQ_PRODUTO = ? WHERE SEQ_NOTA_FISCAL_ITEM = ?"),
                          {product(), item});
            else if (what == 1)
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET NUM_LOTE_PRODUTO = ? WHERE SEQ_NOTA_FISCAL_ITEM = ?"),
                          {batch(), item});
            else if (what == 2)
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = ? WHERE SEQ_NOTA_FISCAL_ITEM = ?"),
                          {1 + pick(12), item});
            else
                db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = ?"), {item});
            return QStringLiteral("item alterado");
        }
        if (op < 72) {
            const qint64 seq = anyKey("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL");
            if (!seq)
                return QStringLiteral("nada");
            unit.track(Doc::Note, seq);
            const QDate d = day();
            const int what = pick(4);
            // Re-dates the invoice or the operation with any day of the range (which can cross
            // months and the inventory cut), adds an item, or deletes the whole note.
            if (what == 0)
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET DAT_NF = ? WHERE SEQ_NOTA_FISCAL = ?"), {d, seq});
            else if (what == 1)
                db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET DAT_OPERACAO = ? WHERE SEQ_NOTA_FISCAL = ?"), {d, seq});
            else if (what == 2)
                m_fx->item(int(seq), product(), batch(), 1 + pick(6));
            else
                db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?"), {seq});
            return QStringLiteral("nota alterada");
        }
        if (op < 85) {
            const qint64 seq = anyKey("SELECT SEQ_SAIDA_PRODUTO_PERDA FROM SAIDA_PRODUTO_PERDA");
            if (!seq)
                return QStringLiteral("nada");
            unit.track(Doc::Loss, seq);
            const int what = pick(4);
            // Four equal cases: move the loss to another product and batch together, change its
            // quantity, re-date it, or delete it.
            if (what == 0)
                db().exec(QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET SEQ_PRODUTO = ?, NUM_LOTE_PRODUTO = ? "
                                         "WHERE SEQ_SAIDA_PRODUTO_PERDA = ?"), {product(), batch(), seq});
            else if (what == 1)
                db().exec(QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET QTD_PRODUTO_PERDA = ? "
                                         "WHERE SEQ_SAIDA_PRODUTO_PERDA = ?"), {1 + pick(5), seq});
            else if (what == 2)
                db().exec(QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET DAT_OPERACAO = ? "
                                         "WHERE SEQ_SAIDA_PRODUTO_PERDA = ?"), {day(), seq});
            else
                db().exec(QStringLiteral("DELETE FROM SAIDA_PRODUTO_PERDA WHERE SEQ_SAIDA_PRODUTO_PERDA = ?"), {seq});
            return QStringLiteral("perda alterada");
        }
        if (op < 88) {
            const int p = product();
            const QString b = batch();
            // The inventory row is looked up by product and by the exact batch text drawn.
            const qint64 seq = db().scalar(QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO "
                                                          "WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ?"), {p, b}).toLongLong();
            if (!seq) {
                // No row yet: a new one of 1 to 20 units is inserted and passed to trackNew after
                // it exists.
                unit.trackNew(Doc::Inventory, m_fx->inventario(p, b, 1 + pick(20)));
                return QStringLiteral("inventario novo");
            }
            unit.track(Doc::Inventory, seq);
            // An existing row is tracked, then set to 0 to 19 units (zero allowed) or deleted.
            if (pick(2))
                db().exec(QStringLiteral("UPDATE INVENTARIO SET QTD_PRODUTO = ? WHERE SEQ_INVENTARIO = ?"),
                          {pick(20), seq});
            else
                db().exec(QStringLiteral("DELETE FROM INVENTARIO WHERE SEQ_INVENTARIO = ?"), {seq});
            return QStringLiteral("inventario alterado");
        }
        if (op < 90) {
            static const char *kinds[] = {"EPC", "EPT", "SPV", "SPT", "SPD"};
            const qint64 seq = anyKey("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL");
            if (!seq)
                return QStringLiteral("nada");
            unit.track(Doc::Note, seq);
            // Any of the five kinds, so an entry can become an exit, or the reverse, with the same
            // items and dates.
            db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET COD_TIPO_OPERACAO_NF = ? WHERE SEQ_NOTA_FISCAL = ?"),
                      {QLatin1String(kinds[pick(5)]), seq});
            return QStringLiteral("tipo alterado");
        }
        if (op < 94) {
            // Two documents in one unit: a transfer out and the matching entry of a second batch.
            newNote(unit);
            newNote(unit);
            return QStringLiteral("duas notas");
        }
        // Leaves the database untouched, so the caller commits a unit with nothing tracked.
        return QStringLiteral("recalculo");
    }

private slots:
    void bookedEqualsRebuiltAfterEveryStep_data()
    {
        QTest::addColumn<bool>("distribuidor");
        // A pharmacy with an inventory date and a distributor without one run the same history.
        QTest::newRow("farmacia com inventario") << false;
        QTest::newRow("distribuidor sem inventario") << true;
    }
    void bookedEqualsRebuiltAfterEveryStep()
    {
        QFETCH(bool, distribuidor);
        // Environment variables override the built-in seed and the 2000 steps; a failing run
        // prints its seed so it can be replayed.
        const quint32 seed = qEnvironmentVariableIsSet("QUIVAREL_LEDGER_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUIVAREL_LEDGER_SEED"))
                                 : 20240310u;
        const int steps = qEnvironmentVariableIsSet("QUIVAREL_LEDGER_STEPS")
                              ? qEnvironmentVariableIntValue("QUIVAREL_LEDGER_STEPS")
                              : 2000;
        m_rng.seed(seed);
        // Fixes the clock so every reader of the current moment sees the same value on every run.
        Clock::set(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
        ScriptedDialogs dialogs;
        m_fx = std::make_unique<FixtureDb>();
        db().exec(QStringLiteral("PRAGMA synchronous = OFF")); // speed only; durability is not under test
        // Cleared because the slot runs once per data row while the member outlives each run.
        m_products.clear();
        DadosEstabelecimento est;
        // The pharmacy's inventory date falls inside the range day() draws from; the distributor
        // gets an invalid date and the distributor flag.
        est.datInventario = distribuidor ? QDate() : QDate(2024, 3, 10);
        est.distribuidor = distribuidor;
        m_fx->estabelecimento(est);
        for (const char *name : {"ALPRAZOLAM", "FENOBARBITAL", "METILFENIDATO"})
            m_products << m_fx->produto(QLatin1String(name));
        m_fornecedor = m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Norte"));
        m_medico = m_fx->pessoa(QStringLiteral("MED"), QStringLiteral("Dr. Paulo"));
        // Each product starts with 5 to 24 units in batches A1 and B-2; the full rebuild then
        // books them into the first ledger.
        for (int p : m_products)
            for (const QString &b : {QStringLiteral("A1"), QStringLiteral("B-2")})
                m_fx->inventario(p, b, 5 + pick(20));
        RecalculaEstoque(0);

        QMap<QString, int> done;
        int refused = 0;
        for (int i = 0; i < steps; ++i) {
            // Taken before the unit opens, so a refusal can be compared with the exact earlier
            // state.
            const QString before = fingerprint();
            QString name;
            try {
                // About 3 steps in 100 run a rebuild outside any unit, either of everything (0) or
                // of one random product.
                if (pick(100) < 3) {
                    RecalculaEstoque(pick(2) ? 0 : product());
                    name = QStringLiteral("recalculo");
                } else {
                    StockUnitOfWork unit(db());
                    name = step(unit);
                    // Reached only when step returns; a BooksRefusal from step or from commit
                    // skips it, and the unit is destroyed uncommitted.
                    unit.commit();
                }
                // Counted by step name, including "nada" when there was nothing to edit and
                // "recalculo" from either branch.
                ++done[name];
            } catch (const BooksRefusal &) {   // short stock, or a quantity the books cannot hold
                // name is still empty when step itself threw, since it is assigned only after step
                // returns.
                ++refused;
                QVERIFY2(fingerprint() == before, qPrintable(QStringLiteral("step %1 (%2) refused but changed the books")
                                                                 .arg(i).arg(name)));
            }
            // Every path, committed or refused, must end outside a transaction before the probe
            // below opens one.
            QVERIFY(!db().inTransaction());
            const QString booked = ledgerText();
            QString rebuilt;
            QStringList rebuiltLines;
            {
                Transaction probe(db()); // the rebuild is looked at, then rolled back
                RecalculaEstoque(0);
                rebuilt = ledgerText();
                // The detail lines are read inside the probe, while the rebuilt ledger is still in
                // place; after the block the database holds the booked ledger again.
                if (rebuilt != booked)
                    rebuiltLines = ledgerLines(db());
            }
            // On a mismatch it logs the seed, step index and name with both ledgers, so the
            // history can be repeated with that seed.
            if (rebuilt != booked) {
                qWarning() << "seed" << seed << "step" << i << name;
                qWarning() << "booked:" << ledgerLines(db());
                qWarning() << "rebuilt:" << rebuiltLines;
                QFAIL("booked ledger differs from the rebuilt one");
            }
        }
        qInfo() << "seed" << seed << "steps" << steps << done << "refused" << refused;
        // At least one refusal must occur, so the refusal check above was reached with this seed
        // and step count.
        QVERIFY(refused > 0);
        // Each of these step kinds must have run at least once; new losses, paired notes, rebuilds
        // and "nada" are not required.
        for (const char *kind : {"nova nota", "item alterado", "nota alterada", "perda alterada", "inventario novo",
                                 "inventario alterado", "tipo alterado"})
            QVERIFY2(done.value(QLatin1String(kind)) > 0, kind);
        // The fixture and clock are released so the next data row starts fresh.
        m_fx.reset();
        Clock::reset();
    }
};

QTEST_GUILESS_MAIN(TestEstoqueInvariante)
#include "tst_estoque_invariante.moc"
