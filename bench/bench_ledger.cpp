// Benchmark of the stock ledger over a large establishment (ten years, more than a million movement
// items, 20,000 batches, 200,000 people) in a scratch data folder. Prints a Markdown report of the
// rebuild against the floor of its grouped read, one booking, one stock check and the current-stock
// view, each against its goal.
//
//     bench_ledger [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "stock/StockUnitOfWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Nanoseconds to milliseconds.
double ms(qint64 ns) { return double(ns) / 1e6; }

struct Stats
{
    double median = 0, p95 = 0, min = 0;
};

// Sorts its own copy; the median is index size/2 and p95 index size*95/100 capped at size-1, so
// 200 samples give index 190, 50 give 47 and 3 give 2, the worst.
Stats stats(QVector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    Stats s;
    s.min = ms(samples.first());
    s.median = ms(samples[samples.size() / 2]);
    s.p95 = ms(samples[std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100)]);
    return s;
}

// Runs `f` once and returns its wall time in nanoseconds.
template <typename F> qint64 timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

void line(const QString &text) { std::printf("%s\n", qPrintable(text)); std::fflush(stdout); }

// Precision shrinks with size: 123.4 prints "123", 12.34 prints "12.3", 0.1234 prints "0.123".
QString fmt(double v) { return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'f', v >= 10 ? 1 : 3); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    Database *db = bench.db.get();
    const LedgerGeneratorSize &size = bench.size;
    LedgerGeneratorResult data;
    // Generation is timed only for the report's data line.
    const qint64 generation = timed([&] { data = LedgerGenerator(*db, size).run(); });
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    Estabelecimento.SitDistribuidor = false;

    // The floor: the one grouped read of every movement by product, batch and month.
    const ledger::Sql lines = ledger::movementLines(ledger::currentRange());
    // Wraps the movement lines in one grouped, ordered read with the batch under the `PTBR`
    // collation, as a lower bound for the rebuild.
    const QString grouped = QStringLiteral("SELECT SEQ_PRODUTO, LOTE, MES, sum(QTD), count(*) FROM (") + lines.text
                            + QStringLiteral(") GROUP BY SEQ_PRODUTO, LOTE COLLATE PTBR, MES "
                                             "ORDER BY SEQ_PRODUTO, LOTE COLLATE PTBR, MES");
    QVector<qint64> floorRuns, rebuildRuns;
    qint64 groups = 0;
    // Floor and rebuild alternate over three runs, and each is reported by its minimum.
    for (int run = 0; run < 3; ++run) {
        floorRuns << timed([&] {
            QSqlQuery q = db->exec(grouped, lines.params);
            // Reset on every run, so the count left is that of the last run; it is reported as
            // batch-months.
            groups = 0;
            while (q.next())
                ++groups;
        });
        rebuildRuns << timed([&] { RecalculaEstoque(0); });
    }
    const Stats floor = stats(floorRuns), rebuild = stats(rebuildRuns);
    // Counted after the three rebuilds.
    const int ledgerRows = db->scalar(QStringLiteral("SELECT count(*) FROM ESTOQUE")).toInt();

    // Batches with stock in their last month, for bookings and checks that succeed.
    struct Target { int product; QString batch; QDate day; };
    QVector<Target> targets;
    {
        // Up to 400 batch-months with more than 20 in stock, newest first; each becomes a target
        // on the 15th of its month.
        QSqlQuery q = db->exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES FROM ESTOQUE "
                                              "WHERE QTD_ESTOQUE > 20 ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 400"));
        while (q.next())
            targets.append({q.value(0).toInt(), q.value(1).toString(),
                            QDate(q.value(2).toInt(), q.value(3).toInt(), 15)});
    }

    // One booking: a sale of one item, written and booked as a unit of work (reading its lines,
    // booking, checking the batch). Inside an outer transaction rolled back at the end, so that the
    // figure is the ledger's work and not the disk's flush; the durable unit is measured after it.
    auto sale = [&](const Target &t, StockUnitOfWork &unit) {
        // The note's own sequence comes back from `lastInsertId`; the target's day serves as both
        // the note date and the operation date.
        const qint64 seq = db->exec(QStringLiteral("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, NUM_PESSOA, "
                                                   "NUM_NF, DAT_NF, DAT_OPERACAO, SIT_CANCELADO) "
                                                   "VALUES ('SPV', ?, '1', ?, ?, 'N')"),
                                    {data.prescriber, t.day, t.day})
                                .lastInsertId()
                                .toLongLong();
        // The note is tracked before its item exists; the unit's commit reads its lines and books
        // them.
        unit.track(StockUnitOfWork::Document::Note, seq);
        db->exec(QStringLiteral("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
                                "QTD_PRODUTO) VALUES (?, ?, ?, 1)"),
                 {seq, t.product, t.batch});
    };
    QVector<qint64> bookingRuns, durableRuns, checkRuns;
    {
        Transaction outer(*db);
        for (int i = 0; i < 200; ++i) {
            StockUnitOfWork unit(*db);
            sale(targets[i % targets.size()], unit);
            // Only the commit is timed; the two inserts of `sale` run outside the clock.
            bookingRuns << timed([&] { unit.commit(); });
        }
    }
    // Here the whole unit, inserts included, is timed and committed for real; the offset of 200
    // moves on to targets past those the rolled-back bookings used.
    for (int i = 0; i < 50; ++i) {
        durableRuns << timed([&] {
            StockUnitOfWork unit(*db);
            sale(targets[(i + 200) % targets.size()], unit);
            unit.commit();
        });
    }
    for (int i = 0; i < 2000; ++i) {
        const Target &t = targets[i % targets.size()];
        // Checks an exit of one unit of the target batch from the target's day.
        checkRuns << timed([&] { VerificaEstoque(t.product, t.batch, 1, 0, false, t.day.startOfDay()); });
    }
    QVector<qint64> viewRuns, viewProductRuns;
    int viewRows = 0;
    // Each run reads every row of the current-stock view; the last run's count goes in the report.
    for (int run = 0; run < 5; ++run) {
        viewRuns << timed([&] {
            QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM VW_ESTOQUE_ATUAL"));
            viewRows = 0;
            while (q.next())
                ++viewRows;
        });
    }
    // One product per run, cycling over the targets; rows are read and thrown away.
    for (int i = 0; i < 200; ++i) {
        viewProductRuns << timed([&] {
            QSqlQuery q = db->exec(QStringLiteral("SELECT * FROM VW_ESTOQUE_ATUAL WHERE SEQ_PRODUTO = ? "
                                                  "AND QTD_ESTOQUE > 0"),
                                   {targets[i % targets.size()].product});
            while (q.next()) {
            }
        });
    }
    // The start-up's integrity check of the whole file.
    QVector<qint64> quickCheckRuns;
    QString quickCheckResult;
    // An empty result adds nothing to the report; any text it returns is printed as found.
    for (int run = 0; run < 3; ++run)
        quickCheckRuns << timed([&] { quickCheckResult = db->quickCheck(); });
    const Stats quickCheck = stats(quickCheckRuns);
    const Stats booking = stats(bookingRuns), durable = stats(durableRuns), check = stats(checkRuns),
                view = stats(viewRuns), viewProduct = stats(viewProductRuns);

    using bench::verdict;
    line(QStringLiteral("Data: %1 years from %2, %3 movement items in %4 notes, %5 losses, %6 inventory rows, "
                        "%7 batches of %8 products, %9 people; generated in %10 s. Ledger: %11 rows "
                        "(%12 batch-months).")
             .arg(size.years)
             .arg(data.inventoryDate.toString(QStringLiteral("dd/MM/yyyy")))
             .arg(data.items)
             .arg(data.notes)
             .arg(data.losses)
             .arg(data.inventoryRows)
             .arg(size.batches)
             .arg(size.products)
             .arg(data.people)
             .arg(ms(generation) / 1000, 0, 'f', 1)
             .arg(ledgerRows)
             .arg(groups));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| Floor: the grouped read of every movement by product, batch and month | %1 ms | | |")
             .arg(fmt(floor.min)));
    // The ratio and the verdict both use the minimum of each.
    line(QStringLiteral("| Full rebuild (`RecalculaEstoque`) | %1 ms (%2 × floor) | within 2 × floor | %3 |")
             .arg(fmt(rebuild.min))
             .arg(rebuild.min / floor.min, 0, 'f', 2)
             .arg(verdict(rebuild.min <= 2 * floor.min)));
    line(QStringLiteral("| One booking: a one-item sale as a unit of work, before the disk flush (median; p95) | "
                        "%1 ms; %2 ms | under 5 ms | %3 |")
             .arg(fmt(booking.median), fmt(booking.p95))
             .arg(verdict(booking.median < 5)));
    line(QStringLiteral("| The same unit committed to disk (median; p95) | %1 ms; %2 ms | | |")
             .arg(fmt(durable.median), fmt(durable.p95)));
    line(QStringLiteral("| One stock check (`VerificaEstoque`, from the exit's month on; median; p95) | "
                        "%1 ms; %2 ms | under 1 ms | %3 |")
             .arg(fmt(check.median), fmt(check.p95))
             .arg(verdict(check.median < 1)));
    line(QStringLiteral("| `VW_ESTOQUE_ATUAL`, all %1 rows read (median) | %2 ms | under 300 ms | %3 |")
             .arg(viewRows)
             .arg(fmt(view.median))
             .arg(verdict(view.median < 300)));
    line(QStringLiteral("| `VW_ESTOQUE_ATUAL` of one product with stock (median) | %1 ms | | |")
             .arg(fmt(viewProduct.median)));
    // The file's size here is whole mebibytes, by integer division.
    line(QStringLiteral("| Start-up quick check (`PRAGMA quick_check`) of the %1 MB file | %2 ms%3 | | |")
             .arg(QFileInfo(bench.path).size() / (1024 * 1024))
             .arg(fmt(quickCheck.min))
             .arg(quickCheckResult.isEmpty() ? QString() : QStringLiteral(" (found: %1)").arg(quickCheckResult)));
    // Clears the current database before the process ends.
    Database::setCurrent(nullptr);
    return bench::exitCode();
}
