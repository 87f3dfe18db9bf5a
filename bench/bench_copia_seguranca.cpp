// Benchmark of the backups over the ledger benchmark's establishment: the automatic backup's work
// (snapshot of the open database and its level-9 archive) and the restore of that archive (extract,
// checks, swap; no rebuild). Prints a Markdown report against the goals of 30 s and 15 s.
//
//     bench_copia_seguranca [scratch folder] [--small]

#include "BenchDatabase.h"

#include "maintenance/CopiaSeguranca.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString mb(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB"); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    const LedgerGeneratorResult data = LedgerGenerator(*bench.db, bench.size).run();
    bench.db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    const QString banco = bench.db->path();
    const QString arquivo = Sistema.PastaSistema + QStringLiteral("bench.bkp");

    QElapsedTimer t;
    t.start();
    QString erro;
    const bool copiou = CopiaSeguranca::CompactarArquivo(banco, arquivo, &erro);
    const double msCopia = double(t.nsecsElapsed()) / 1e6;
    if (!copiou) {
        line(erro);
        return 1;
    }

    bench.db.reset();
    Database::setCurrent(nullptr);
    t.restart();
    const QString copia = CopiaSeguranca::extraiCopiaVerificada(arquivo, QStringLiteral("quivarel.dat"), banco);
    CopiaSeguranca::substituiBanco(copia, banco);
    const double msRestauracao = double(t.nsecsElapsed()) / 1e6;

    line(QStringLiteral("Data: the ledger benchmark's books (%1 movement items, %2 notes, %3 people); database %4, "
                        "archive %5.")
             .arg(data.items)
             .arg(data.notes)
             .arg(data.people)
             .arg(mb(QFileInfo(banco).size()), mb(QFileInfo(arquivo).size())));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| Automatic backup: snapshot of the open database and level-9 archive | %1 ms | under 30 s | %2 |")
             .arg(msCopia, 0, 'f', 0)
             .arg(msCopia < 30000 ? QStringLiteral("met") : QStringLiteral("NOT MET")));
    line(QStringLiteral("| Restore of that archive: extract, checks, swap (no rebuild) | %1 ms | under 15 s | %2 |")
             .arg(msRestauracao, 0, 'f', 0)
             .arg(msRestauracao < 15000 ? QStringLiteral("met") : QStringLiteral("NOT MET")));
    return msCopia < 30000 && msRestauracao < 15000 ? 0 : 1;
}
