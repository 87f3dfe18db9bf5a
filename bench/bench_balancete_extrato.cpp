// Benchmark of the stock balance statement, the medicine statements and the current stock over the ledger benchmark's
// books (ten years of a busy pharmacy): both medicine statements for every medicine over the whole
// history, and the balance statement by batch for one year. Times the rows' computation (what the
// window hands to the report) and reports the process's peak memory after each. Prints a Markdown
// section against the goals.
//
//     bench_balancete_extrato [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "reports/Rel_001.h"
#include "reports/Rel_007.h"
#include "reports/Rel_021.h"
#include "stock/Estoque.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

template <typename F>
double ms(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString row(const QString &measure, const QString &result, const QString &goal, bool met)
{
    return QStringLiteral("| %1 | %2 | %3 | %4 |")
        .arg(measure, result, goal, bench::verdict(met));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    QElapsedTimer gen;
    gen.start();
    const LedgerGeneratorResult data = LedgerGenerator(*bench.db, bench.size).run();
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    RecalculaEstoque(0);
    line(QStringLiteral("Data: %1 movement items in %2 notes, %3 losses, %4 inventory rows, %5 batches of %6 products; "
                        "generated and ledger rebuilt in %7 s.")
             .arg(data.items)
             .arg(data.notes)
             .arg(data.losses)
             .arg(data.inventoryRows)
             .arg(data.batchNames.size())
             .arg(data.products.size())
             .arg(double(gen.elapsed()) / 1000.0, 0, 'f', 1));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));

    for (bool porLote : {false, true}) {
        extrato::Criterios c;
        c.porLote = porLote;
        c.inventario = data.inventoryDate;
        size_t linhas = 0;
        const double t = ms([&] { linhas = extrato::calcula(*bench.db, c).size(); });
        line(row(QStringLiteral("Medicine statement %1, every medicine, whole history: %2 lines computed")
                     .arg(porLote ? QStringLiteral("by batch") : QStringLiteral("by date"))
                     .arg(linhas),
                 QStringLiteral("%1 ms; peak memory %2 MiB").arg(t, 0, 'f', 0).arg(peakMiB(), 0, 'f', 0),
                 QStringLiteral("under 10 s"), t < 10000));
    }

    // The last full year of the books.
    const QDate fim = data.inventoryDate.addYears(bench.size.years).addDays(-1);
    balancete::Criterios c;
    c.inicio = QDate(fim.year() - 1, 1, 1);
    c.fim = QDate(fim.year() - 1, 12, 31);
    c.porLote = true;
    c.inventario = data.inventoryDate;
    size_t linhas = 0;
    const double t = ms([&] { linhas = balancete::calcula(*bench.db, c).size(); });
    line(row(QStringLiteral("Balance statement by batch, %1 to %2: %3 rows")
                 .arg(c.inicio.toString(QStringLiteral("dd/MM/yyyy")), c.fim.toString(QStringLiteral("dd/MM/yyyy")))
                 .arg(linhas),
             QStringLiteral("%1 ms; peak memory %2 MiB").arg(t, 0, 'f', 0).arg(peakMiB(), 0, 'f', 0),
             QStringLiteral("under 2 s"), t < 2000));

    // The current stock of every batch, computed and written to a workbook, on the file as a start finds
    // it: the generator's and the rebuild's writes left a write-ahead log of hundreds of megabytes, which
    // every read of a page would search; the program's own writes are checkpointed as they go.
    bench.db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QTemporaryDir pasta;
    size_t lotes = 0;
    const double te = ms([&] {
        const auto estoque = estoqueAtual::calcula(*bench.db);
        lotes = estoque.size();
        estoqueAtual::exporta(estoque, true, pasta.filePath(QStringLiteral("estoque.xlsx")));
    });
    line(row(QStringLiteral("Current stock, %1 batches computed and written to a workbook").arg(lotes),
             QStringLiteral("%1 ms; peak memory %2 MiB").arg(te, 0, 'f', 0).arg(peakMiB(), 0, 'f', 0),
             QStringLiteral("under 5 s"), te < 5000));
    return bench::exitCode();
}
