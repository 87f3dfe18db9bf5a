// Benchmark of the JSON sales import: a generated month of 20,000 sales (about 30,000 items, 2,000
// prescribers, 15,000 buyers) read and imported in one run, every sale validated, matched and
// written with its bookings. Prints a Markdown section.
//
//     bench_importacao_json [scratch folder] [--small]

#include "BenchDatabase.h"

#include "frame/Funcoes.h"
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
    const bool small = app.arguments().contains(QStringLiteral("--small"));
    BenchDatabase bench(app.arguments().mid(1));
    Database &db = *bench.db;
    const int vendas = small ? 2000 : 20000;
    const int produtos = 200;

    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
    Estabelecimento.DatInventario = QDateTime(QDate(2026, 1, 31), QTime(0, 0));
    Estabelecimento.SitDistribuidor = false;
    {
        Transaction tx(db);
        for (int p = 1; p <= produtos; ++p) {
            const QString reg = QStringLiteral("1%1").arg(p, 12, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, NUM_REG_MIN_SAUDE) VALUES (?, ?, ?)"),
                    {p, QStringLiteral("Produto %1").arg(p), FormataRegistroMS(reg)});
            for (int l = 0; l < 5; ++l)
                db.exec(QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO, SIT_IMPORTADO, DAT_INCLUSAO) "
                                       "VALUES (?, ?, 100000, 'N', '2026-01-31')"),
                        {p, QStringLiteral("L%1").arg(l)});
        }
        tx.commit();
    }
    RecalculaEstoque(0);

    QJsonArray saidas;
    int itens = 0;
    for (int v = 1; v <= vendas; ++v) {
        QJsonArray its;
        const int n = v % 2 ? 1 : 2;
        for (int i = 1; i <= n; ++i, ++itens) {
            const int p = 1 + (v * 7 + i) % produtos;
            its.append(QJsonObject{{"id", i}, {"codigoBarras", "7890000000000"},
                                   {"numeroRegistro", QStringLiteral("1%1").arg(p, 12, 10, QLatin1Char('0'))},
                                   {"numeroLote", QStringLiteral("L%1").arg(v % 5)},
                                   {"quantidade", QJsonObject{{"receita", 2}, {"fornecida", 1}}}, {"usoProlongado", "N"}});
        }
        const int med = v % (vendas / 10), cli = v % (vendas * 3 / 4);
        saidas.append(QJsonObject{
            {"id", v}, {"tipoReceituario", 2}, {"numeroNotificacao", QStringLiteral("SP%1").arg(v)},
            {"dataPrescricao", "2026-03-01"}, {"dataVenda", QStringLiteral("2026-03-%1").arg(2 + v % 27, 2, 10, QLatin1Char('0'))},
            {"tipoUso", 1}, {"prescritor", pessoa(QStringLiteral("MEDICO %1").arg(med), QString::number(med), "CRM")},
            {"comprador", pessoa(QStringLiteral("CLIENTE %1").arg(cli), QString::number(100000 + cli), "SSP")},
            {"paciente", QJsonObject{{"nome", "Paciente"}, {"idade", 40}, {"anoMes", "A"}, {"sexo", "F"}}},
            {"itens", its}});
    }
    const QByteArray json = QJsonDocument(QJsonObject{
        {"header", QJsonObject{{"cnpj", "11.222.333/0001-81"}, {"dataHoraProcessamento", "31/03/2026 23:00:00"}}},
        {"saidas", saidas}}).toJson(QJsonDocument::Compact);
    const QString caminho = Sistema.PastaSistema + QStringLiteral("vendas.json");
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(json);
    f.close();

    importjson::Datas datas;
    datas.hoje = QDate(2026, 4, 1);
    datas.inventario = Estabelecimento.DatInventario.date();
    QElapsedTimer t;
    t.start();
    const importjson::ArquivoJson a = importjson::leArquivo(caminho, Estabelecimento.NumCpfCnpj);
    const qint64 leitura = t.elapsed();
    const importjson::Resultado r = importjson::importa(db, caminho, a, datas);
    const qint64 total = t.elapsed();

    line(QStringLiteral("## bench_importacao_json\n"));
    line(QStringLiteral("Data: %1 sales, %2 items, %3 prescribers, %4 buyers; file %5 MB.\n")
             .arg(vendas).arg(itens).arg(vendas / 10).arg(vendas * 3 / 4).arg(double(json.size()) / 1e6, 0, 'f', 1));
    line(QStringLiteral("| Measure | Result | Goal | |\n|---|---|---|---|"));
    line(QStringLiteral("| Read and import of the month (%1 imported, %2 with errors) | %3 ms (reading %4 ms) | under 10 s | %5 |")
             .arg(r.importadas).arg(r.erros).arg(total).arg(leitura).arg(total < 10000 ? "met" : "NOT met"));
    return r.erros == 0 ? 0 : 1;
}
