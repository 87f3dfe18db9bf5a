// Benchmark of the person search over the 200,000 people of the ledger generator, in a scratch data
// folder: a name-prefix search as the search window runs it, and the whole client category listed
// into the window's grid (the first key typed in the name box). Prints a Markdown section with the
// query plan of the prefix search.
//
//     bench_pessoas [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "registers/PesquisaPessoa.h"
#include "registers/windows/uPesquisaPessoa.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

template <typename F> double medianMs(int runs, F &&f)
{
    QVector<qint64> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f(i);
        samples << t.nsecsElapsed();
    }
    std::sort(samples.begin(), samples.end());
    return double(samples[samples.size() / 2]) / 1e6;
}

void line(const QString &text) { std::printf("%s\n", qPrintable(text)); std::fflush(stdout); }

QString fmt(double v) { return QString::number(v, 'f', v >= 10 ? 1 : 3); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchDatabase bench(args);
    LedgerGeneratorSize &size = bench.size;
    Database *const db = bench.db.get();
    // Only the people matter here: a small ledger beside them.
    size.years = 1;
    size.products = 20;
    size.batches = 20;
    size.salesPerBatch = 1;
    LedgerGenerator(*db, size).run();
    db->exec(QStringLiteral("ANALYZE"));
    const int clientes = db->scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'")).toInt();

    // A name prefix typed and Enter: "Pessoa 1234" names up to 111 people ("Pessoa 1234", "Pessoa
    // 12340" to "Pessoa 123499").
    CriteriosPesquisaPessoa c;
    c.categoria = QStringLiteral("CLI");
    int achados = 0;
    const double prefixo = medianMs(200, [&](int i) {
        c.nome = QStringLiteral("Pessoa %1").arg(1000 + (i * 37) % 9000);
        achados = std::max(achados, int(PesquisaPessoas(*db, c).size()));
    });
    c.nome = QStringLiteral("Pessoa 1234");
    const ConsultaPessoa consulta = MontaPesquisaPessoa(c);
    QStringList plano;
    {
        QSqlQuery q = db->exec(QStringLiteral("EXPLAIN QUERY PLAN ") + consulta.sql, consulta.valores);
        while (q.next())
            plano << q.value(3).toString();
    }

    // The first key in the name box: the whole category into the window's grid.
    TfPesquisaPessoa janela;
    janela.Categoria = QStringLiteral("CLI");
    janela.show();
    const double categoria = medianMs(7, [&](int) {
        janela.edtNome->clear();
        janela.btnPesquisarClick();
    });
    const int listados = janela.QuantidadeLinhas();
    CriteriosPesquisaPessoa todos;
    todos.categoria = QStringLiteral("CLI");
    const double soConsulta = medianMs(7, [&](int) { PesquisaPessoas(*db, todos); });
    QStringList planoTodos;
    {
        const ConsultaPessoa ct = MontaPesquisaPessoa(todos);
        QSqlQuery q = db->exec(QStringLiteral("EXPLAIN QUERY PLAN ") + ct.sql, ct.valores);
        while (q.next())
            planoTodos << q.value(3).toString();
    }

    line(QStringLiteral("Data: %1 people, %2 of them clients (names \"Pessoa N\").").arg(size.people).arg(clientes));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| Name-prefix search of the person search (`PesquisaPessoas`, up to %1 rows; median) | %2 ms | "
                        "under 50 ms | %3 |")
             .arg(achados)
             .arg(fmt(prefixo))
             .arg(bench::verdict(prefixo < 50)));
    line(QStringLiteral("| Whole client category into `TfPesquisaPessoa`'s grid, %1 rows (median) | %2 ms | under 300 ms "
                        "| %3 |")
             .arg(listados)
             .arg(fmt(categoria))
             .arg(bench::verdict(categoria < 300)));
    line(QStringLiteral("| The same rows read without the window (median) | %1 ms | | |").arg(fmt(soConsulta)));
    line(QString());
    line(QStringLiteral("Query plans: prefix search %1; whole category %2.")
             .arg(plano.join(QStringLiteral("; ")), planoTodos.join(QStringLiteral("; "))));
    return bench::exitCode();
}
