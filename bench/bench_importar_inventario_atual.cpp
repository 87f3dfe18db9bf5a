// Benchmark of the inventory import through the relay: an answer of 10,000 medicines (two batches
// each, none registered yet) read, staged and written as the inventory with the ledger rebuilt, on a
// database without movements; then an answer of 250,000 medicines (one batch each) the same way,
// which must end, and answers with one member of 100,000 to 2,400,000 keys that nothing reads (the
// reading is linear in the members of an object). Prints a Markdown section.
//
//     bench_importar_inventario_atual [scratch folder] [--small: without the 250,000]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "sngpc/Importar_Inventario_atual.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace I = Importar_Inventario_atual;

namespace {

QByteArray resposta(int medicamentos, int lotes)
{
    QByteArray json = R"({"mensagem": "", "erro": "", "dados": {"empresa": "DROGARIA GRANDE LTDA", )"
                      R"("cnpj": "11222333000181", "responsavel_tecnico": "ANA", "crf": "1/SP", )"
                      R"("data_confirmacao_inventario": "05/02/2026", "data_validacao_ultimo_arquivo": "20/03/2026", )"
                      R"("data_final_ultimo_periodo": "15/03/2026", "medicamento": [)";
    for (int i = 0; i < medicamentos; ++i) {
        if (i > 0)
            json += ',';
        const QByteArray n = QByteArray::number(i).rightJustified(8, '0');
        json += R"({"REGISTRO": "1.)" + n.left(4) + '.' + n.mid(4) + R"(.001-1", "MEDICAMENTO": "MEDICAMENTO )" + n
                + R"(", "APRESENTACAO": "10 MG COM CT BL X 30", "FORMA_FARM": "Comprimido", )"
                  R"("PARAMS": {"tpVisualizacao": "1", "pMT": "N", "CO_APRESENTACAO_PRODUTO": ")"
                + QByteArray::number(i) + R"(", "CO_INVENTARIO": "1"}, "LOTES": {)";
        for (int l = 0; l < lotes; ++l)
            json += (l > 0 ? ", " : "") + QByteArray("\"L") + n + '-' + QByteArray::number(l) + "\": \""
                    + QByteArray::number(10 + l) + '"';
        json += "}}";
    }
    return json + "]}}";
}

// An answer of one medicine whose `dados` also holds a member nothing reads: an object of `chaves`
// keys of 13 bytes each.
QByteArray respostaComMembroInutil(int chaves)
{
    QByteArray json = resposta(1, 1);
    QByteArray inutil = R"("x": {)";
    inutil.reserve(qsizetype(chaves) * 13 + 16);
    for (int i = 0; i < chaves; ++i)
        inutil += (i > 0 ? ",\"k" : "\"k") + QByteArray::number(i).rightJustified(7, '0') + "\":0";
    inutil += "}, ";
    return json.replace(R"("empresa")", inutil + R"("empresa")");
}

struct Medida
{
    double leituraMs = 0;
    double encenacaoMs = 0;
    double totalMs = 0;
    qint64 inventario = 0;
    qint64 produtos = 0;
};

Medida mede(Database &db, int medicamentos, int lotes)
{
    const QByteArray json = resposta(medicamentos, lotes);
    Medida m;
    QElapsedTimer t;
    t.start();
    const I::Resposta r = I::lerInventarioJson(json);
    m.leituraMs = double(t.nsecsElapsed()) / 1e6;
    I::encena(db, r, Clock::now());
    m.encenacaoMs = double(t.nsecsElapsed()) / 1e6;
    // Every medicine is new: its unit is the answer to the question asked before the writing.
    QHash<QString, int> unidades;
    for (const I::Medicamento &med : r.medicamentos)
        unidades.insert(med.registro, 1);
    I::gravarInventarioImportado(db, unidades, Clock::now(), QStringLiteral("127.0.0.1"));
    m.totalMs = double(t.nsecsElapsed()) / 1e6;
    m.inventario = db.scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO")).toLongLong();
    m.produtos = db.scalar(QStringLiteral("SELECT count(*) FROM PRODUTO")).toLongLong();
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool pequeno = args.contains(QStringLiteral("--small"));
    BenchDatabase bench(args);
    Database &db = *bench.db;
    const QString cnpj = QStringLiteral("11222333000181");
    db.exec(QStringLiteral("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, SIT_DISTRIBUIDOR, "
                           "SIT_CANCELADO) VALUES ('EST', 'Drogaria Grande Ltda', ?, 'N', 'N')"),
            {cnpj});
    Estabelecimento.NumCpfCnpj = cnpj;
    Clock::set(QDateTime(QDate(2026, 4, 2), QTime(10, 0)));

    const Medida dez = mede(db, 10000, 2);
    const bool ok = dez.inventario == 20000 && dez.produtos == 10000;
    std::printf("Data: a relay answer of 10000 medicines with two batches each, none registered yet, a database "
                "without movements: %lld inventory rows and %lld products written, ledger rebuilt.\n\n",
                dez.inventario, dez.produtos);
    std::printf("| Measure | Result | Goal | |\n|---|---|---|---|\n");
    std::printf("| Answer read | %.1f ms | | |\n", dez.leituraMs);
    std::printf("| Read and staged | %.1f ms | | |\n", dez.encenacaoMs);
    std::printf("| Read, staged and written as the inventory (products, inventory, transmission, ledger) | %.1f ms "
                "| under 1 s | %s |\n",
                dez.totalMs, qPrintable(bench::verdict(dez.totalMs < 1000)));
    // Reading is linear in the members of an object: the answer may hold as many as its 32 MB allow.
    for (const int chaves : {100000, 400000, 2400000}) {
        const QByteArray json = respostaComMembroInutil(chaves);
        QElapsedTimer t;
        t.start();
        const I::Resposta r = I::lerInventarioJson(json);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!r.temDados || r.medicamentos.size() != 1) {
            std::printf("\nThe answer with an unused member of %d keys was not read.\n", chaves);
            return bench::Failed;
        }
        // Four times the keys take about four times as long (the library's reader took 14 s for
        // 100,000 and 157 s for 400,000); the largest answer must end.
        if (chaves > 400000)
            std::printf("| An answer with an unused member of %d keys (%.1f MB, the reply cap) read | %.1f ms | ends "
                        "| %s |\n",
                        chaves, double(json.size()) / (1 << 20), ms, qPrintable(bench::verdict(true)));
        else
            std::printf("| An answer with an unused member of %d keys (%.1f MB) read | %.1f ms | under %d s | %s |\n",
                        chaves, double(json.size()) / (1 << 20), ms, chaves / 100000,
                        qPrintable(bench::verdict(ms < chaves / 100)));
    }
    if (!pequeno) {
        const Medida muitos = mede(db, 250000, 1);
        std::printf("| The same, 250000 medicines of one batch | %.1f ms (reading %.1f ms) | ends | %s |\n",
                    muitos.totalMs, muitos.leituraMs, qPrintable(bench::verdict(muitos.inventario == 250000)));
    }
    if (!ok) {
        std::printf("\nThe import wrote %lld inventory rows and %lld products, not 20000 and 10000.\n", dez.inventario,
                    dez.produtos);
        return bench::Failed;
    }
    return bench::exitCode();
}
