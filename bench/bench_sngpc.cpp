// Benchmark of the movement file over the large establishment of LedgerGenerator: the file of its
// busiest month is built (reading, building the lines, joining the text) against the floor of only
// reading that period's rows with the same queries. Prints a Markdown section.
//
//     bench_sngpc [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "sngpc/MensagemSngpc.h"
#include "sngpc/MensagemSngpcRepositorio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Generates the establishment, fills in the people and note fields the movement file needs, finds
// the month with the most note items, and over it times two things nine times each, alternating.
// The floor runs each of MensagemSngpcRepositorio's queries and reads every column of every row;
// the build runs MensagemSngpcRepositorio::le then MensagemSngpc::monta and joins the text. The
// best of each nine is kept, and the build passes when it takes at most 1.5 times the floor.
double ms(qint64 ns) { return double(ns) / 1e6; }

template <typename F> qint64 timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Values of 100 or more print with no decimals and smaller ones with one.
QString fmt(double v) { return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchDatabase bench(args);
    LedgerGeneratorSize &size = bench.size;
    Database *const db = bench.db.get();
    LedgerGeneratorResult data;
    // Generation time is kept only for the data line printed at the end.
    const qint64 generation = timed([&] { data = LedgerGenerator(*db, size).run(); });

    // The generator leaves out what the file needs of people and prescriptions: fill it in, so the
    // file is a sound one and not a list of inconsistencies.
    {
        // All five updates run in one transaction and are committed together.
        Transaction tx(*db);
        // Prescribers get a document number, issuing body and state code; clients get a document
        // type with the same body fields.
        db->exec(QStringLiteral("UPDATE PESSOA SET NUM_DOCUMENTO = '12345', DES_SIGLA_ORGAO_EMISSOR = 'CRM', "
                                "COD_UF_ORGAO_EMISSOR = 35 WHERE COD_CATEGORIA_PESSOA = 'MED'"));
        db->exec(QStringLiteral("UPDATE PESSOA SET SEQ_TIPO_DOCUMENTO = 2, DES_SIGLA_ORGAO_EMISSOR = 'SSP', "
                                "COD_UF_ORGAO_EMISSOR = 35 WHERE COD_CATEGORIA_PESSOA = 'CLI'"));
        db->exec(QStringLiteral("UPDATE PESSOA SET NUM_CPF_CNPJ = '000' || NUM_CPF_CNPJ "
                                "WHERE COD_CATEGORIA_PESSOA IN ('FOR', 'FIL')"));
        db->exec(QStringLiteral("UPDATE NOTA_FISCAL SET SEQ_TIPO_RECEITUARIO = 2, SEQ_TIPO_USO_PRODUTO = 1 "
                                "WHERE COD_TIPO_OPERACAO_NF = 'SPV'"));
        // Every SPT note is pointed at the generator's supplier.
        db->exec(QStringLiteral("UPDATE NOTA_FISCAL SET NUM_PESSOA = ? WHERE COD_TIPO_OPERACAO_NF = 'SPT'"),
                 {data.supplier});
        tx.commit();
    }
    const QString cnpj = QStringLiteral("11222333000181");

    // The busiest month by items.
    QSqlQuery busiest = db->exec(QStringLiteral(
        "SELECT substr(N.DAT_NF, 1, 7) AS MES, count(*) AS QTD FROM NOTA_FISCAL_ITEM I "
        "JOIN NOTA_FISCAL N ON N.SEQ_NOTA_FISCAL = I.SEQ_NOTA_FISCAL GROUP BY MES ORDER BY QTD DESC LIMIT 1"));
    busiest.next();
    // "2020-03" plus "-01" parses to 2020-03-01, and fim is the month's last day, 2020-03-31.
    const QDate inicio = QDate::fromString(busiest.value(0).toString() + QStringLiteral("-01"), Qt::ISODate);
    const QDate fim = inicio.addMonths(1).addDays(-1);

    // The floor uses the same parameters as the builder's queries, so both read the same rows.
    const QVariantList params = MensagemSngpcRepositorio::parametros(inicio, fim);
    QVector<qint64> floorRuns, buildRuns;
    qint64 rows = 0;
    MensagemSngpc::Resultado resultado;
    qsizetype bytes = 0;
    // Floor and build alternate within each round, so both run against the same state of the
    // database over the nine rounds.
    for (int run = 0; run < 9; ++run) {
        floorRuns << timed([&] {
            rows = 0;
            for (const MensagemSngpcRepositorio::Consulta &c : MensagemSngpcRepositorio::consultas()) {
                QSqlQuery q = db->exec(c.sql, params);
                // Forward-only reading lets the driver drop each row once passed, as a plain scan
                // would.
                q.setForwardOnly(true);
                const int columns = q.record().count();
                while (q.next()) {
                    for (int i = 0; i < columns; ++i)
                        q.value(i);
                    ++rows;
                }
            }
        });
        buildRuns << timed([&] {
            resultado = MensagemSngpc::monta(MensagemSngpcRepositorio::le(*db, inicio, fim, cnpj));
            bytes = resultado.texto().size();
        });
    }
    // The fastest run is kept rather than the median, for both the floor and the build.
    const double floorMs = ms(*std::min_element(floorRuns.begin(), floorRuns.end()));
    const double buildMs = ms(*std::min_element(buildRuns.begin(), buildRuns.end()));
    // An untimed extra read supplies the counts of notes and items for the data line.
    const MensagemSngpc::Movimento m = MensagemSngpcRepositorio::le(*db, inicio, fim, cnpj);
    qsizetype items = 0;
    // Items are counted over entries, sales and transfers; losses are reported separately.
    for (const auto *block : {&m.entradas, &m.vendas, &m.transferencias})
        for (const MensagemSngpc::Nota &n : *block)
            items += n.itens.size();

    line(QStringLiteral("Data: the generator of bench_ledger (%1 movement items, %2 notes, %3 losses; generated in %4 s); "
                        "busiest month %5 to %6: %7 notes with %8 items and %9 losses, %10 rows read; the file has %11 "
                        "lines (%12 KiB) and %13 inconsistencies%14.")
             .arg(data.items)
             .arg(data.notes)
             .arg(data.losses)
             .arg(QString::number(ms(generation) / 1000, 'f', 1))
             .arg(inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy")))
             .arg(m.entradas.size() + m.vendas.size() + m.transferencias.size())
             .arg(items)
             .arg(m.perdas.size())
             .arg(rows)
             .arg(resultado.linhas.size())
             .arg(bytes / 1024)
             .arg(resultado.inconsistencias.size())
             .arg(resultado.inconsistencias.isEmpty() ? QString()
                                                      : QStringLiteral(" (the first: \"%1\")").arg(resultado.inconsistencias.first())));
    line(QString());
    line(QStringLiteral("| Measure | Result | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| Floor: the period's rows read with the builder's queries (best of 9, interleaved with the build) | %1 ms | | |").arg(fmt(floorMs)));
    // The ratio is the pass test: a 120 ms build over a 100 ms floor gives 1.20, within the 1.5
    // goal.
    const double ratio = buildMs / floorMs;
    line(QStringLiteral("| Movement file of the month built (read, lines, text; best of 9) | %1 ms (%2 × floor) | "
                        "within 1.5 × floor | %3 |")
             .arg(fmt(buildMs), QString::number(ratio, 'f', 2), bench::verdict(ratio <= 1.5)));
    return bench::exitCode();
}
