// Benchmark of the start, from the start-up timer to the login window, on the ledger benchmark's
// establishment (ten years of books): after a clean end (the whole-file check deferred to the
// background) and after an unclean one (the check made before the login). Prints a Markdown
// report against the goal of 300 ms for a clean start.
//
//     bench_inicializacao [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "access/TermoUso.h"
#include "app/Inicializacao.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/EstadoBanco.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace {

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The real database steps (opening, checks, structure upgrade, counts); the windows are stand-ins
// and the login window is where the clock stops.
class Portas : public Inicializacao::Portas
{
public:
    // Started by `inicia` just before `timerLogin`; `mostraLogin` reads it when the login window
    // would open.
    QElapsedTimer relogio;
    // Negative until the login window is reached; `inicia` treats a value still below zero as a
    // start that failed.
    double ateLogin = -1;
    double estrutura = 0;   // of which the structure upgrade
    double status = 0;      // of which the establishment's loading
    // Set by the overrides below, so the report can tell which path the start took.
    bool verificouAntes = false;
    bool adiou = false;

    void mostraTermoUso() override {}
    bool restauraCopiaSeguranca(const QString &) override { return false; }
    Inicializacao::Reparo reparaBancoDados(const QString &, const QString &) override
    {
        return Inicializacao::Reparo::Reparado;
    }
    // Records that the check ran before the login, then does the real check of the base class.
    QString verificaBancoDados(Database &db) override
    {
        verificouAntes = true;
        return Inicializacao::Portas::verificaBancoDados(db);
    }
    // The background check is not run here; it is only noted as chosen.
    void verificaBancoEmSegundoPlano(const QString &) override { adiou = true; }
    // Accumulates rather than assigns, so every upgrade call of one start is counted.
    AtualizacaoBanco::Resultado atualizaBancoDados(Database &db, AtualizacaoBanco::Alcance alcance) override
    {
        QElapsedTimer t;
        t.start();
        const AtualizacaoBanco::Resultado r = AtualizacaoBanco::executa(db, {}, alcance);
        estrutura += double(t.nsecsElapsed()) / 1e6;
        return r;
    }
    void iniciaConectividade() override {}
    void suspendeConectividade(bool) override {}
    void habilitaMenu(bool) override {}
    void cadastraEstabelecimento() override {}
    void cadastraResponsavelTecnico() override {}
    void cadastraOperador() override {}
    // Stops the clock and fills the operator as the responsible person whose row `main` inserts,
    // category `RET`, so the sequence goes on past the login.
    void mostraLogin() override
    {
        ateLogin = double(relogio.nsecsElapsed()) / 1e6;
        Usuario.NomPessoa = QStringLiteral("Responsável");
        Usuario.CodCategoriaPessoa = QStringLiteral("RET");
    }
    // Only loads before the login count, so work after the login stays out of the breakdown.
    void atualizarStatusEstabelecimento() override
    {
        QElapsedTimer t;
        t.start();
        CarregaDadosEstabelecimento();
        if (ateLogin < 0)
            status += double(t.nsecsElapsed()) / 1e6;
    }
    void defineTitulos(const QString &, const QString &) override {}
    void aplicaPermissoesOperador() override {}
    void importaListaProdutos() override {}
    void abreInventario() override {}
    void mostraImportarMovimentacao(bool) override {}
    void armaTimerStatusTransmissao() override {}
};

// Collects one sample per start of one kind.
struct Medida
{
    QVector<double> tempos;
    QVector<double> estrutura;
    QVector<double> status;
    bool verificouAntes = false;
    bool adiou = false;
};

// One start after a clean end (`limpo`) or an unclean one, to the login window.
void inicia(const QString &pasta, bool limpo, Medida &medida)
{
    // The marker of a clean end lives at a path derived from the database file's path.
    const QString banco = Sistema.PastaSistema + Sistema.ArquivoBanco;
    // A clean start records a clean end first; an unclean one deletes that record, so the sequence
    // finds no clean end.
    if (limpo)
        EstadoBanco::registraFimLimpo(banco);
    else
        QFile::remove(EstadoBanco::caminhoRegistro(banco));
    // Resets the globals so each start begins from the same state and not from what the previous
    // start left.
    RestauraGlobaisPadrao();
    Portas portas;
    Inicializacao::Sequencia sequencia(portas);
    sequencia.criacao(pasta);
    // The clock starts after `criacao`, so the measured span is the `timerLogin` step alone.
    portas.relogio.start();
    const Inicializacao::Desfecho d = sequencia.timerLogin();
    // Either a different outcome or a login window never shown ends the whole benchmark, because
    // the time would not be a start to the login.
    if (d != Inicializacao::Desfecho::Pronto || portas.ateLogin < 0) {
        line(QStringLiteral("The start did not reach the login (outcome %1).").arg(int(d)));
        std::exit(bench::Failed);
    }
    medida.tempos << portas.ateLogin;
    medida.estrutura << portas.estrutura;
    medida.status << portas.status;
    // Flags are OR-ed across runs: a single run that took a path marks the whole kind.
    medida.verificouAntes = medida.verificouAntes || portas.verificouAntes;
    medida.adiou = medida.adiou || portas.adiou;
}

// Whole milliseconds, no decimals.
QString ms(double v) { return QString::number(v, 'f', 0) + QStringLiteral(" ms"); }

// Takes the vector by value so sorting leaves the caller's order alone; of five samples it returns
// index 2, the third smallest, and of an even count the upper middle.
double mediana(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchDatabase bench(args);
    Database *const db = bench.db.get();
    // Generates the ten years of books on the scratch database.
    const LedgerGeneratorResult data = LedgerGenerator(*db, bench.size).run();
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    // Rebuilds the ledger, then stores the current recalculation version in the configuration.
    RecalculaEstoque(0);
    Configuracao::abre().writeString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao,
                                     Configuracao::versaoRecalculoEstoque());
    // The responsible person that `mostraLogin` logs in as.
    db->exec(QStringLiteral("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ) "
                            "VALUES ('RET', 'Responsável', '11144477735')"));
    // Drops the current database and closes the benchmark's handle so every start opens the file
    // itself.
    Database::setCurrent(nullptr);
    bench.db.reset();
    const QString pasta = Sistema.PastaSistema;
    // An empty terms-of-use file is written into the system folder before any start.
    QFile termo(pasta + TermoUso::ArquivoTermoUso);
    termo.open(QIODevice::WriteOnly);
    termo.close();
    // The file's size in decimal megabytes, read once the handle is closed.
    const double megabytes = double(QFileInfo(bench.path).size()) / 1e6;

    // The first start runs whatever the upgrade still had to do; the measured ones find nothing.
    Medida aquecimento, limpo, sujo;
    // The warm-up is an unclean start and its figures are never reported.
    inicia(pasta, false, aquecimento);
    // Clean and unclean starts alternate so that any drift in the machine touches both kinds
    // alike.
    for (int rodada = 0; rodada < 5; ++rodada) {
        inicia(pasta, true, limpo);
        inicia(pasta, false, sujo);
    }
    const double medianaLimpo = mediana(limpo.tempos);
    const double medianaSujo = mediana(sujo.tempos);
    // Sorted after the medians are taken, so `last()` below is the worst run.
    std::sort(limpo.tempos.begin(), limpo.tempos.end());
    std::sort(sujo.tempos.begin(), sujo.tempos.end());
    // The goal needs both the time and the right path: no check before the login and the check
    // deferred.
    const bool limpoMet = medianaLimpo < 300 && !limpo.verificouAntes && limpo.adiou;

    line(QStringLiteral("Data: the ledger benchmark's books (%1 movement items, %2 notes, %3 people); database "
                        "%4 MB, ledger current. Five starts of each kind, interleaved, after one start that "
                        "settles the upgrade.")
             .arg(data.items)
             .arg(data.notes)
             .arg(data.people)
             .arg(megabytes, 0, 'f', 1));
    line(QString());
    line(QStringLiteral("| Measure | Median | Worst | Goal | |"));
    line(QStringLiteral("|---|---|---|---|---|"));
    line(QStringLiteral("| Clean end: start to the login window (whole-file check deferred to after the login: "
                        "%1) | %2 | %3 | under 300 ms | %4 |")
             .arg(limpo.adiou && !limpo.verificouAntes ? QStringLiteral("yes") : QStringLiteral("NO"))
             .arg(ms(medianaLimpo), ms(limpo.tempos.last()))
             .arg(bench::verdict(limpoMet)));
    line(QStringLiteral("| Unclean end: start to the login window (quick check before the login: %1) | %2 | %3 | "
                        "| |")
             .arg(sujo.verificouAntes ? QStringLiteral("yes") : QStringLiteral("NO"))
             .arg(ms(medianaSujo), ms(sujo.tempos.last())));
    line(QString());
    // The rest is the median total less the medians of the two parts; medians of separate series,
    // so it is an estimate and can come out small or even negative.
    line(QStringLiteral("Of a clean start (medians): the structure upgrade %1, the establishment's loading %2; the "
                        "rest (opening, write probe, counts) %3.")
             .arg(ms(mediana(limpo.estrutura)), ms(mediana(limpo.status)))
             .arg(ms(medianaLimpo - mediana(limpo.estrutura) - mediana(limpo.status))));
    // A start that took the wrong path measured something else.
    return limpo.adiou && !limpo.verificouAntes && sujo.verificouAntes ? bench::exitCode() : bench::Failed;
}
