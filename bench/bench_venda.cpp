// Benchmark of the sale window's writes on the generated establishment: a new sale with three items
// saved as the window saves it, through the movement-note controller (the header's unit, then one
// unit per item with its bookings and stock check), every unit committed to disk. Prints a Markdown
// section with the median and the 95th percentile.
//
//     bench_venda [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "platform/db/Dataset.h"
#include "stock/Estoque.h"
#include "stock/MovementNote.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {
// Generates the establishment, recalculates stock, switches SQLite to synchronous = FULL, takes up
// to 300 batches holding more than 20 units, latest months first, and uses them three per sale.
// Each sale opens the header Dataset on key -1 to get an empty set, appends and fills an SPV note
// and lets MovementNoteController save it; then, for each of three items, it opens the item
// Dataset the same way, calls itemNew, fills the row, checks stock and saves it. Each whole sale
// is timed, and the median and the 95th percentile of the sorted times are printed, with the
// median judged against 20 ms.
void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}
// Nanoseconds shown as milliseconds with two decimals, with the unit appended.
QString ms(qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 2) + QStringLiteral(" ms"); }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    Database &db = *bench.db;
    const LedgerGeneratorResult data = LedgerGenerator(db, bench.size).run();
    // Inventory date and distributor flag are set before the stock is recalculated.
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    Estabelecimento.SitDistribuidor = false;
    RecalculaEstoque(0);
    db.exec(QStringLiteral("PRAGMA synchronous = FULL")); // what the program runs with

    // Batches with stock in the last month, three per sale.
    struct Target { int product; QString batch; QDate day; };
    QVector<Target> targets;
    {
        // Each batch's sale is dated the 15th of its stock month, so every sale falls inside a
        // month where its first batch has stock.
        QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES FROM ESTOQUE "
                                             "WHERE QTD_ESTOQUE > 20 ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 300"));
        while (q.next())
            targets.append({q.value(0).toInt(), q.value(1).toString(), QDate(q.value(2).toInt(), q.value(3).toInt(), 15)});
    }

    Dataset header, item;
    header.setSql(QStringLiteral("SELECT * FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = :SEQ_NOTA_FISCAL"));
    header.setUpdateTable(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"));
    item.setSql(QStringLiteral("SELECT * FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = :SEQ_NOTA_FISCAL_ITEM"));
    item.setUpdateTable(QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
    // The controller works on the same two datasets the loop fills, for sale notes (SPV).
    MovementNoteController nota(QStringLiteral("SPV"), header, &item);

    // Integer division drops leftover batches: 300 give 100 sales, and 299 give 99 with two
    // batches unused.
    const int sales = int(targets.size()) / 3;
    QVector<qint64> runs;
    for (int s = 0; s < sales; ++s) {
        const Target &first = targets[s * 3];
        QElapsedTimer t;
        t.start();
        header.close();
        // Opening on key -1 gives an empty set to append the new header to.
        header.setParam(QStringLiteral("SEQ_NOTA_FISCAL"), -1);
        header.open();
        header.append();
        header.setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), QStringLiteral("SPV"));
        header.setFieldValue(QStringLiteral("SEQ_TIPO_RECEITUARIO"), 2);
        header.setFieldValue(QStringLiteral("NUM_PESSOA"), data.prescriber);
        header.setFieldValue(QStringLiteral("NUM_NF"), QStringLiteral("B%1").arg(s));
        header.setFieldValue(QStringLiteral("DAT_NF"), first.day);
        header.setFieldValue(QStringLiteral("DAT_OPERACAO"), first.day);
        header.setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
        nota.headerNew();
        // saveHeader is handed the post as a callback that reports success.
        nota.saveHeader([&] {
            header.post();
            return true;
        });
        for (int i = 0; i < 3; ++i) {
            const Target &x = targets[s * 3 + i];
            item.close();
            item.setParam(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"), -1);
            item.open();
            // itemNew comes before item.append, in that order, as in the window.
            nota.itemNew();
            item.append();
            // noteKey is read after saveHeader, so each item carries the key of the header just
            // saved.
            item.setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), nota.noteKey());
            item.setFieldValue(QStringLiteral("SEQ_PRODUTO"), x.product);
            item.setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), x.batch);
            item.setFieldValue(QStringLiteral("QTD_RECEITA"), 1);
            item.setFieldValue(QStringLiteral("QTD_PRODUTO"), 1);
            // Every batch was chosen with more than 20 in stock and each sells 1, so a refusal
            // ends the benchmark with an Error.
            if (!nota.stockCovers(false))
                throw Error(QStringLiteral("stock check refused a covered batch"));
            nota.saveItem();
        }
        runs << t.nsecsElapsed();
    }
    std::sort(runs.begin(), runs.end());
    const qint64 median = runs[runs.size() / 2];
    // The 95th-percentile index is clamped to the last run: 100 runs give index 95, and 10 runs
    // give 9.
    const qint64 p95 = runs[std::min<qsizetype>(runs.size() - 1, runs.size() * 95 / 100)];

    line(QStringLiteral("Run on %1 UTC. Data: the generator of bench_ledger (%2 notes, %3 items); %4 sales of three "
                        "items each, on batches with stock, every unit committed with synchronous = FULL.\n")
             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
             .arg(data.notes)
             .arg(data.items)
             .arg(sales));
    line(QStringLiteral("| Measure | Median | p95 | Goal | |\n|---|---|---|---|---|"));
    line(QStringLiteral("| New sale, header + 3 items with their bookings (4 units) | %1 | %2 | < 20 ms | %3 |")
             .arg(ms(median), ms(p95), bench::verdict(median < 20'000'000)));
    return bench::exitCode();
}
