// Benchmark of the structure upgrade at an ordinary start: the ledger benchmark's establishment
// (ten years of books) whose ledger is current, so that every clean-up, reference and merge step
// runs and finds nothing to change, with the books read whole and with only what the program's
// writes can leave looked up. Prints a Markdown report against the goal of one second.
//
//     bench_atualizacao [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/AtualizacaoBanco.h"
#include "frame/Configuracao.h"
#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchDatabase bench(args);
    LedgerGeneratorSize &size = bench.size;
    Database *const db = bench.db.get();
    const LedgerGeneratorResult data = LedgerGenerator(*db, size).run();
    db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    RecalculaEstoque(0);
    Configuracao::abre().writeString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao,
                                     Configuracao::versaoRecalculoEstoque());
    const int ledgerRows = db->scalar(QStringLiteral("SELECT count(*) FROM ESTOQUE")).toInt();

    // The first run settles what the generator's writes left to look at (the list of new notes).
    bool rebuilt = false, changed = false;
    QList<AtualizacaoBanco::Falha> falhas; // of the first run where a step failed
    AtualizacaoBanco::executa(*db);
    const auto mede = [&](AtualizacaoBanco::Alcance alcance) {
        QVector<double> runs;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            const AtualizacaoBanco::Resultado r = AtualizacaoBanco::executa(*db, {}, alcance);
            runs << double(t.nsecsElapsed()) / 1e6;
            rebuilt = rebuilt || r.recalculo != AtualizacaoBanco::Recalculo::EmDia;
            if (falhas.isEmpty())
                falhas = r.falhas;
            changed = changed || r.livroAlterado;
        }
        std::sort(runs.begin(), runs.end());
        return runs;
    };
    const QVector<double> runs = mede(AtualizacaoBanco::Alcance::Completo);
    const QVector<double> curtos = mede(AtualizacaoBanco::Alcance::SoEscritoPeloPrograma);
    const bool ledgerKept = db->scalar(QStringLiteral("SELECT count(*) FROM ESTOQUE")).toInt() == ledgerRows;

    line(QStringLiteral("Data: the ledger benchmark's books (%1 movement items, %2 notes, %3 losses, %4 people), "
                        "ledger current (%5 rows, marker written).")
             .arg(data.items)
             .arg(data.notes)
             .arg(data.losses)
             .arg(data.people)
             .arg(ledgerRows));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| A start with nothing to change, the books read whole (after an unclean end, a restore or a "
                        "change outside the program): migrations, every clean-up, reference and merge step "
                        "(best of 3; worst) | %1 ms; %2 ms | under 1 s | %3 |")
             .arg(runs.first(), 0, 'f', 0)
             .arg(runs.last(), 0, 'f', 0)
             .arg(bench::verdict(runs.last() < 1000)));
    line(QStringLiteral("| The same after a clean end: only what the program's own writes can leave looked up "
                        "(best of 3; worst) | %1 ms; %2 ms | under 1 s | %3 |")
             .arg(curtos.first(), 0, 'f', 0)
             .arg(curtos.last(), 0, 'f', 0)
             .arg(bench::verdict(curtos.last() < 1000)));
    line(QStringLiteral("| The ledger is not rebuilt and no step changed the books | %1 | no rebuild | %2 |")
             .arg(rebuilt || changed || !ledgerKept ? QStringLiteral("rebuilt") : QStringLiteral("not rebuilt"))
             .arg(bench::verdict(!(rebuilt || changed || !ledgerKept))));
    Database::setCurrent(nullptr);
    // A run where a step failed measured something else.
    if (!falhas.isEmpty()) {
        line(QString());
        for (const AtualizacaoBanco::Falha &f : falhas)
            line(QStringLiteral("Step %1 (%2) failed: %3").arg(f.passo).arg(f.descricao, f.erro));
        return bench::Failed;
    }
    return bench::exitCode();
}
