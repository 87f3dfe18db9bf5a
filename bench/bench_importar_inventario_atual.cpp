// Benchmark of the inventory import through the relay: an answer of 10,000 medicines (two batches
// each, none registered yet) read, staged and written as the inventory with the ledger rebuilt, on a
// database without movements; then the largest answer of one batch per medicine the reply cap admits
// (about 100,000 medicines) the same way, which must end; answers whose members nothing reads: objects at the bound of
// members, their keys chosen to collide in the standard library's string hash (fixed seed) or not, and one object of
// 2,400,000 keys (the reply cap), refused at the bound. Prints a Markdown section.
//
//     bench_importar_inventario_atual [scratch folder] [--small: without the largest answer]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "sngpc/Importar_Inventario_atual.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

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

// An answer of one medicine whose `dados` also holds members nothing reads: objects of the keys
// given, `porObjeto` to an object.
QByteArray respostaComMembrosInuteis(const std::vector<std::string> &chaves, std::size_t porObjeto)
{
    QByteArray json = resposta(1, 1);
    QByteArray inuteis;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        if (i % porObjeto == 0)
            inuteis += (i > 0 ? "}, \"x" : "\"x") + QByteArray::number(qulonglong(i)) + "\": {";
        else
            inuteis += ',';
        inuteis += '"';
        // Bytes below 0x80 only: quotes, backslashes and control characters escaped.
        for (const unsigned char c : chaves[i]) {
            if (c < 0x20 || c == '"' || c == '\\')
                inuteis += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
            else
                inuteis += char(c);
        }
        inuteis += "\":0";
    }
    inuteis += "}, ";
    return json.replace(R"("empresa")", inuteis + R"("empresa")");
}

// Keys of 16 bytes below 0x80 that all have one std::hash<std::string> (libstdc++'s hash of 64-bit
// words with its fixed seed): the first word is free, the second is solved so that the state after
// both is the same, and kept when all its bytes fall below 0x80 (one in 256).
std::vector<std::string> chavesQueColidem(std::size_t quantas)
{
    constexpr std::uint64_t mul = (std::uint64_t(0xc6a4a793) << 32) + 0x5bd1e995;
    std::uint64_t inverso = mul; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverso *= 2 - mul * inverso;
    const auto mistura = [](std::uint64_t v) { return v ^ (v >> 47); }; // its own inverse
    const auto palavra = [&](std::uint64_t x) { return mistura(x * mul) * mul; };
    const auto desfaz = [&](std::uint64_t d) { return mistura(d * inverso) * inverso; };
    const std::uint64_t inicio = std::uint64_t(0xc70f6907) ^ (16 * mul);
    const std::uint64_t alvo = 0x0123456789abcdefULL;
    std::vector<std::string> chaves;
    for (std::uint64_t n = 0; chaves.size() < quantas; ++n) {
        std::uint64_t primeira = 0;
        for (int b = 0; b < 8; ++b)
            primeira |= std::uint64_t(0x21 + (n >> (6 * b)) % 64) << (8 * b);
        const std::uint64_t segunda = desfaz(((inicio ^ palavra(primeira)) * mul) ^ alvo);
        if (segunda & 0x8080808080808080ULL)
            continue;
        std::string chave(16, '\0');
        std::memcpy(chave.data(), &primeira, 8);
        std::memcpy(chave.data() + 8, &segunda, 8);
        chaves.push_back(std::move(chave));
    }
    return chaves;
}

// Keys of 16 bytes below 0x80, random.
std::vector<std::string> chavesAoAcaso(std::size_t quantas)
{
    QRandomGenerator rng(7);
    std::vector<std::string> chaves;
    for (std::size_t i = 0; i < quantas; ++i) {
        std::string chave(16, '\0');
        for (char &c : chave)
            c = char(0x21 + rng.bounded(94));
        chaves.push_back(std::move(chave));
    }
    return chaves;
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
    // The repeated-member check does not hash the keys: 100,000 keys chosen to collide in the
    // standard hash (ten objects at the bound of 10,000 members) are read as fast as random ones.
    // A set keyed by that hash, as the check once was, is measured over the same keys for the figure
    // the choice of keys costs it.
    const std::vector<std::string> colidem = chavesQueColidem(100000);
    const std::vector<std::string> acaso = chavesAoAcaso(100000);
    if (std::hash<std::string>()(colidem.front()) != std::hash<std::string>()(colidem.back())) {
        std::printf("\nThe keys chosen to collide do not collide in this standard library's hash.\n");
        return bench::Failed;
    }
    for (const auto &[nome, chaves] : {std::pair{"chosen to collide", &colidem}, std::pair{"random", &acaso}}) {
        const QByteArray json = respostaComMembrosInuteis(*chaves, 10000);
        I::Resposta r;
        const double ms = bench::ms([&] { r = I::lerInventarioJson(json); });
        if (!r.temDados || r.medicamentos.size() != 1 || !r.erro.isEmpty()) {
            std::printf("\nThe answer with unused members of keys %s was not read.\n", nome);
            return bench::Failed;
        }
        std::printf("| An answer with 10 unused objects of 10000 keys %s (%.1f MB) read | %.1f ms | under 1 s | %s |\n",
                    nome, double(json.size()) / (1 << 20), ms, qPrintable(bench::verdict(ms < 1000)));
    }
    for (const auto &[nome, chaves] : {std::pair{"chosen to collide", &colidem}, std::pair{"random", &acaso}}) {
        const double ms = bench::ms([&] {
            for (std::size_t o = 0; o < chaves->size(); o += 10000) {
                std::unordered_set<std::string> vistas;
                for (std::size_t i = o; i < o + 10000; ++i)
                    vistas.insert((*chaves)[i]);
            }
        });
        std::printf("| For comparison: the same keys %s in a hashed set (std::unordered_set), ten of 10000 | %.1f ms "
                    "| | |\n",
                    nome, ms);
    }
    // One object as large as the reply cap allows is refused at the bound, not read.
    {
        std::vector<std::string> chaves;
        for (int i = 0; i < 2400000; ++i)
            chaves.push_back('k' + std::to_string(i));
        const QByteArray json = respostaComMembrosInuteis(chaves, chaves.size());
        I::Resposta r;
        const double ms = bench::ms([&] { r = I::lerInventarioJson(json); });
        std::printf("| An answer with an unused member of 2400000 keys (%.1f MB, the reply cap) refused | %.1f ms "
                    "| under 1 s | %s |\n",
                    double(json.size()) / (1 << 20), ms, qPrintable(bench::verdict(!r.erro.isEmpty() && ms < 1000)));
    }
    if (!pequeno) {
        // The largest answer of this form the reply cap lets arrive: its bound on values must admit it.
        const qint64 cap = net::replyLimits().callMaxBytes;
        // A medicine's length grows with its number: estimated from a long answer, then stepped down.
        const qsizetype um = resposta(1, 1).size();
        const qsizetype porMedicamento = (resposta(100000, 1).size() - um) / 99999;
        int maximo = int((cap - um) / porMedicamento) + 1;
        while (resposta(maximo, 1).size() > cap)
            maximo -= 100;
        const Medida muitos = mede(db, maximo, 1);
        std::printf("| The same, %d medicines of one batch (%.1f MB, the largest answer the %lld MB reply cap admits) "
                    "| %.1f ms (reading %.1f ms) | ends | %s |\n",
                    maximo, double(resposta(maximo, 1).size()) / (1 << 20), cap >> 20, muitos.totalMs, muitos.leituraMs,
                    qPrintable(bench::verdict(muitos.inventario == maximo)));
    }
    if (!ok) {
        std::printf("\nThe import wrote %lld inventory rows and %lld products, not 20000 and 10000.\n", dez.inventario,
                    dez.produtos);
        return bench::Failed;
    }
    return bench::exitCode();
}
