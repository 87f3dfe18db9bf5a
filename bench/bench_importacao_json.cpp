// Benchmark of the JSON sales import on the generated establishment's books: a month of 20,000 sales
// (about 30,000 items, 2,000 prescribers, 15,000 buyers) read and imported in one run, every sale
// validated, matched and written with its bookings, then the same file imported again. Prints a
// Markdown section.
//
//     bench_importacao_json [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "frame/Funcoes.h"
#include "platform/Clock.h"
#include "stock/Estoque.h"
#include "stock/ImportacaoJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QJsonObject pessoa(const QString &nome, const QString &documento, const QString &sigla)
{
    return QJsonObject{{"nome", nome}, {"numeroDocumento", documento}, {"tipoDocumento", "CARTEIRA DE IDENTIDADE"},
                       {"siglaOrgaoExpedidor", sigla}, {"siglaEstadoOrgaoExpedidor", "SP"}, {"Logradouro", "Rua A"},
                       {"Numero", "1"}, {"Bairro", "Centro"}, {"UF", "SP"}, {"Cidade", "São Paulo"},
                       {"NumeroIBGE", "3550308"}, {"CEP", "01001000"}, {"Telefone", "1133334444"}};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    Database &db = *bench.db;
    // The run counts as small when BenchDatabase was given fewer products than the generator's
    // default size, and a small run has 2,000 sales instead of 20,000.
    const bool small = bench.size.products < LedgerGeneratorSize().products;
    const int vendas = small ? 2000 : 20000;
    // With 20,000 sales this gives 2,000 prescribers and 15,000 buyers. Sale v takes prescriber v
    // % 2000 and buyer v % 15000, so each prescriber recurs in ten sales and buyers recur as well.
    const int prescritores = vendas / 10, compradores = vendas * 3 / 4;

    // The timer covers generation, the purchase and the stock rebuild, reported as "preparo". It
    // stops before the file is built, so none of this counts toward the import.
    QElapsedTimer geracao;
    geracao.start();
    const LedgerGeneratorResult data = LedgerGenerator(db, bench.size).run();
    // These are the same digits as the formatted CNPJ in the file's header, and they are what
    // leArquivo is given to check the file against.
    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    Estabelecimento.SitDistribuidor = false;
    // The month after the books end: a purchase on its first day gives the batches sold their stock.
    const QDate mes(data.inventoryDate.year() + bench.size.years, 3, 1);
    // The clock is set to the first day of the next month at 9:00. That is after every sale date,
    // which runs from mes + 1 to mes + 27 days.
    Clock::set(QDateTime(mes.addMonths(1), QTime(9, 0)));
    // At most 1,000 batches are stocked and sold, or fewer when the generator made fewer.
    const int lotes = std::min(1000, int(data.batchNames.size()));
    {
        Transaction tx(db);
        db.exec(
            QStringLiteral("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, NUM_PESSOA, NUM_NF, DAT_NF, DAT_OPERACAO, "
                           "SIT_CANCELADO, DAT_INCLUSAO) VALUES ('EPC', ?, 'COMPRA', ?, ?, 'N', ?)"),
            {data.supplier, mes, mes, mes});
        const QVariant nota = db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
        // Each stocked batch gets 1,000 units on this single purchase note.
        for (int b = 0; b < lotes; ++b)
            db.exec(QStringLiteral("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
                                   "QTD_PRODUTO, DAT_INCLUSAO) VALUES (?, ?, ?, 1000, ?)"),
                    {nota, data.batchProducts[b], data.batchNames[b], mes});
        tx.commit();
    }
    // Stock is recomputed after the purchase commits, so the sold batches have balances when the
    // import books the sales.
    RecalculaEstoque(0);
    db.exec(QStringLiteral("PRAGMA synchronous = FULL")); // what the program runs with
    const qint64 preparo = geracao.elapsed();
    // These counts are taken before the file exists, so the report describes the generated books
    // only.
    const int registros = db.scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL_ITEM")).toInt();
    const int pessoas = db.scalar(QStringLiteral("SELECT count(*) FROM PESSOA")).toInt();

    QJsonArray saidas;
    int itens = 0;
    for (int v = 1; v <= vendas; ++v) {
        QJsonArray its;
        // Odd sales have one item and even sales two. With 20,000 sales that makes 10,000 + 2 ×
        // 10,000 = 30,000 items, counted in itens.
        const int n = v % 2 ? 1 : 2;
        for (int i = 1; i <= n; ++i, ++itens) {
            // Items spread over the batches. For example, sale 2, item 1 with 1,000 batches takes
            // batch (14 + 1) % 1000 = 15.
            const int b = (v * 7 + i) % lotes;
            // The registration number is read from the batch's own product and reduced to digits,
            // so each item names the product its batch belongs to.
            const QString registro =
                SomenteNumeros(db.scalar(QStringLiteral("SELECT NUM_REG_MIN_SAUDE FROM PRODUTO WHERE SEQ_PRODUTO = ?"),
                                         {data.batchProducts[b]})
                                   .toString());
            its.append(QJsonObject{{"id", i},
                                   {"codigoBarras", "7890000000000"},
                                   {"numeroRegistro", registro},
                                   {"numeroLote", data.batchNames[b]},
                                   {"quantidade", QJsonObject{{"receita", 2}, {"fornecida", 1}}},
                                   {"usoProlongado", "N"}});
        }
        const int med = v % prescritores, cli = v % compradores;
        // The notification number SP<v> and the id v are distinct for each sale, so no two sales
        // in the file are the same.
        saidas.append(QJsonObject{
            {"id", v},
            {"tipoReceituario", 2},
            {"numeroNotificacao", QStringLiteral("SP%1").arg(v)},
            {"dataPrescricao", mes.toString(Qt::ISODate)},
            {"dataVenda", mes.addDays(1 + v % 27).toString(Qt::ISODate)},
            {"tipoUso", 1},
            {"prescritor", pessoa(QStringLiteral("MEDICO %1").arg(med), QString::number(med), "CRM")},
            {"comprador", pessoa(QStringLiteral("CLIENTE %1").arg(cli), QString::number(100000 + cli), "SSP")},
            {"paciente", QJsonObject{{"nome", "Paciente"}, {"idade", 40}, {"anoMes", "A"}, {"sexo", "F"}}},
            {"itens", its}});
    }
    // The header's processing time is the month's last day at 23:00. For example, a month starting
    // on March 1 gives "31/03/… 23:00:00".
    const QByteArray json =
        QJsonDocument(
            QJsonObject{{"header", QJsonObject{{"cnpj", "11.222.333/0001-81"},
                                               {"dataHoraProcessamento",
                                                mes.addMonths(1).addDays(-1).toString("dd/MM/yyyy") + " 23:00:00"}}},
                        {"saidas", saidas}})
            .toJson(QJsonDocument::Compact);
    // The file is written to the scratch folder because both leArquivo and importa take it by
    // path.
    const QString caminho = Sistema.PastaSistema + QStringLiteral("vendas.json");
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(json);
    f.close();

    // The establishment's dates are read before the timer starts, so they stay out of the
    // measurement.
    const importjson::Datas datas = importjson::datasEstabelecimento();
    QElapsedTimer t;
    t.start();
    const importjson::ArquivoJson a = importjson::leArquivo(caminho, Estabelecimento.NumCpfCnpj);
    // leitura is reading only. total, taken on the same running timer, covers reading plus the
    // first import.
    const qint64 leitura = t.elapsed();
    const importjson::Resultado r = importjson::importa(db, caminho, a, datas);
    const qint64 total = t.elapsed();
    t.restart();
    // The second import reads the file afresh and is timed alone. The exit code requires it to
    // report every sale as already imported.
    const importjson::Resultado deNovo =
        importjson::importa(db, caminho, importjson::leArquivo(caminho, Estabelecimento.NumCpfCnpj), datas);
    const qint64 segunda = t.elapsed();

    line(QStringLiteral(
             "Data: the ledger benchmark's books (%1 movement items, %2 people; generated and booked in %3 s), "
             "then a month of %4 sales, %5 items on %6 batches, %7 prescribers and %8 buyers new to the "
             "register; file %9 MB.\n")
             .arg(registros)
             .arg(pessoas)
             .arg(double(preparo) / 1000, 0, 'f', 1)
             .arg(vendas)
             .arg(itens)
             .arg(lotes)
             .arg(prescritores)
             .arg(compradores)
             .arg(double(json.size()) / 1e6, 0, 'f', 1));
    line(QStringLiteral("| Measure | Result | Goal | |\n|---|---|---|---|"));
    // The 10 s goal is judged on reading plus import together.
    line(QStringLiteral("| Read and import of the month (%1 imported, %2 with errors) | %3 ms (reading %4 ms) | under 10 s | %5 |")
             .arg(r.importadas).arg(r.erros).arg(total).arg(leitura).arg(bench::verdict(total < 10000)));
    line(QStringLiteral("| The same file again (%1 already imported, %2 written) | %3 ms | | |")
             .arg(deNovo.jaImportadas)
             .arg(deNovo.importadas)
             .arg(segunda));
    // A run that did not import every sale, or imported one twice, measured something else.
    return r.erros == 0 && deNovo.jaImportadas == vendas ? bench::exitCode() : bench::Failed;
}
