// Benchmark of the product pickers over a large establishment (20,000 batches of 2,000 products with
// their ledger): opening the exit picker's list and positioning it on a typed name prefix, the same
// with the expiry dates joined, the entry picker's list and a substring search. Prints a Markdown
// section of medians against the goal.
//
//     bench_pickers [scratch folder] [--small]

#include "BenchGoal.h"
#include "LedgerGenerator.h"
#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "registers/LocalizarProduto.h"
#include "stock/Estoque.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds a scratch establishment with the ledger generator, recalculates its stock, then times
// four picker statements from SqlLocalizarProduto and SqlLocalizarProdutoEntrada. Each run of abre
// opens a Dataset on the statement, gathers every row's PRODUTO_APRESENTACAO into an IndicePrefixo
// and looks up each leading piece of the typed prefix. mede repeats abre 15 times and keeps the
// timings and the last row count in a Medida. main then prints one Markdown row per Medida with
// its median, and only the exit picker's plain list is judged against the 300 ms goal.
double mediana(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall-clock time of one call of f, converted from nanoseconds to milliseconds.
template <typename F> double ms(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString fmt(double v) { return QString::number(v, 'f', v >= 100 ? 0 : 1); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll both reports and drops the flag, so whatever argument remains first is taken as
    // the scratch folder.
    const bool small = args.removeAll(QStringLiteral("--small")) > 0;
    QTemporaryDir temp;
    // With no folder argument the QTemporaryDir is used, and it is deleted when main returns.
    const QString folder = args.isEmpty() ? temp.path() : args.first();
    QDir().mkpath(folder);
    qputenv("QUIVAREL_HOME", QFile::encodeName(folder));
    // PastaSistema keeps a trailing slash, so file names are appended to it directly.
    Sistema.PastaSistema = QDir(folder).absolutePath() + u'/';
    const QString path = Sistema.PastaSistema + QStringLiteral("quivarel-pickers.dat");
    // Removing the database and its write-ahead log and shared-memory companions makes every run
    // start from an empty file.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));

    LedgerGeneratorSize size;
    size.salesPerBatch = 5;         // the pickers read the ledger, not the movements
    size.people = 2000;
    // --small shrinks the establishment to 200 products and 2,000 batches; otherwise the
    // generator's own sizes stand.
    if (small) {
        size.products = 200;
        size.batches = 2000;
    }
    Esquema::criaBancoInstalado(path);
    auto db = Database::open(path);
    Database::setCurrent(db.get());
    const LedgerGeneratorResult data = LedgerGenerator(*db, size).run();
    // The inventory date is set before RecalculaEstoque runs.
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    RecalculaEstoque(0);
    // Row count of the current-stock view, printed later as the number of batches.
    const int ledger = db->scalar(QStringLiteral("SELECT count(*) FROM vw_estoque_atual")).toInt();

    // What a picker does when it opens: the one statement, then the folded names for positioning.
    int linhas = 0;
    auto abre = [&](const SqlComValores &sql, const QString &prefixo) {
        // The pickers' own dataset, as the window opens it.
        Dataset q;
        q.setSql(sql.sql);
        q.setPositionalParams(sql.valores);
        q.open();
        // linhas belongs to main and is captured by reference, so after the 15 runs mede reads the
        // row count of the last one.
        linhas = q.recordCount();
        QStringList nomes;
        nomes.reserve(linhas);
        for (int r = 0; r < linhas; ++r)
            nomes << q.value(r, QStringLiteral("PRODUTO_APRESENTACAO")).toString();
        const IndicePrefixo indice(nomes);
        // Every key of the typed prefix positions the list.
        for (int n = 1; n <= prefixo.size(); ++n)
            if (indice.procura(prefixo.left(n)) < 0 && n == prefixo.size()) {
                line(QStringLiteral("The typed prefix \"%1\" positioned on no product.").arg(prefixo));
                std::exit(bench::Failed);
            }
    };
    // The prefix names the last product by number: with --small, 200 products give "medicamento
    // 199".
    const QString prefixo = QStringLiteral("medicamento %1").arg(size.products - 1);

    struct Medida
    {
        QString nome;
        QVector<double> tempos;
        int linhas = 0;
        bool meta = false;
    };
    QVector<Medida> medidas;
    // The 15 timings include opening the dataset, reading every name, building the index and the
    // lookups.
    auto mede = [&](const QString &nome, const SqlComValores &sql, const QString &p, bool meta) {
        Medida m{nome, {}, 0, meta};
        for (int i = 0; i < 15; ++i)
            m.tempos << ms([&] { abre(sql, p); });
        m.linhas = linhas;
        medidas << m;
    };
    FiltroLocalizarProduto saida;
    saida.sentido = QStringLiteral("S");
    saida.tipoMovimento = QStringLiteral("SPT");
    mede(QStringLiteral("Exit picker: list opened and positioned on a typed name prefix"), SqlLocalizarProduto(saida), prefixo, true);
    // Copying the exit filter makes comValidade the only difference between this measure and the
    // first.
    FiltroLocalizarProduto validade = saida;
    validade.comValidade = true;
    mede(QStringLiteral("The same with \"Mostrar Data de Validade\" (expiry dates joined)"), SqlLocalizarProduto(validade), prefixo, false);
    FiltroLocalizarProduto substring = saida;
    substring.qualquerPosicao = true;
    substring.texto = QStringLiteral("MENTO 19");
    // An empty prefix skips the positioning loop, so this measure covers only the search
    // statement, the read and the index.
    mede(QStringLiteral("Substring search (\"MENTO 19\")"), SqlLocalizarProduto(substring), {}, false);
    mede(QStringLiteral("Entry picker: list (sum per product) and positioning"), SqlLocalizarProdutoEntrada(false, {}), prefixo, false);

    line(QStringLiteral("Data: %1 products, %2 batches in the current-stock view (the ledger generator's books, %3 sales "
                        "per batch). Medians of 15 runs.")
             .arg(size.products)
             .arg(ledger)
             .arg(size.salesPerBatch));
    line({});
    line(QStringLiteral("| Measure | Rows | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|---|"));
    for (const Medida &m : medidas) {
        // mediana sorts a copy and takes index size / 2: with 15 timings that is index 7, the
        // eighth of fifteen.
        const double t = mediana(m.tempos);
        line(QStringLiteral("| %1 | %2 | %3 ms | %4 | %5 |")
                 .arg(m.nome)
                 .arg(m.linhas)
                 .arg(fmt(t))
                 .arg(m.meta ? QStringLiteral("under 300 ms") : QString())
                 .arg(m.meta ? bench::verdict(t < 300) : QString()));
    }
    // The exit code comes from bench::exitCode, which is separate from the
    // std::exit(bench::Failed) path inside abre.
    return bench::exitCode();
}
