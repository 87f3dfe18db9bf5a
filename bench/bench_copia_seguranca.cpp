// Benchmark of the backups over the ledger benchmark's establishment: the automatic backup's work
// (snapshot of the open database and its level-9 archive), the restore of that archive (extract,
// checks, swap; no rebuild) and the repair of that file, sound and with a page of it zeroed. Then
// the archive alone, side by side with `zip -9` of the same snapshot (the one-core floor). Prints a
// Markdown report against the goals of 30 s, 15 s and a third of zip's time.
//
//     bench_copia_seguranca [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/CopiaSeguranca.h"
#include "platform/db/Database.h"
#include "platform/zip/Zip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString mb(qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB"); }

QByteArray pagina(QFile &f, qint64 numero, qint64 tamanho)
{
    f.seek((numero - 1) * tamanho);
    return f.read(tamanho);
}

quint32 bigEndian(const QByteArray &b, int em, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b.at(em + i));
    return v;
}

// A leaf page in the middle of the table's b-tree: from the root, the child of the middle cell, down.
qint64 folhaDoMeio(const QString &banco, const QString &tabela)
{
    qint64 numero = 0, tamanho = 0;
    {
        auto db = Database::open(banco);
        numero = db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {tabela}).toLongLong();
        tamanho = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile f(banco);
    f.open(QIODevice::ReadOnly);
    for (;;) {
        const QByteArray p = pagina(f, numero, tamanho);
        if (quint8(p.at(0)) != 0x05) // no longer an interior page
            return numero;
        const int celulas = int(bigEndian(p, 3, 2));
        numero = bigEndian(p, int(bigEndian(p, 12 + 2 * (celulas / 2), 2)), 4);
    }
}

void zeraPagina(const QString &banco, qint64 numero)
{
    qint64 tamanho = 0;
    {
        auto db = Database::open(banco);
        tamanho = db->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile f(banco);
    f.open(QIODevice::ReadWrite);
    f.seek((numero - 1) * tamanho);
    f.write(QByteArray(tamanho, '\0'));
}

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
        return bench::Failed;
    }

    // The snapshot the backup archived, taken back out of its archive: the program and zip -9 compress
    // the same bytes, one after the other, in this run.
    const QString snapshot = Sistema.PastaSistema + QStringLiteral("snapshot.dat");
    QFile::remove(snapshot);
    Zip::extraiEntrada(arquivo, QStringLiteral("quivarel.dat"), snapshot);
    const QString arquivoPrograma = Sistema.PastaSistema + QStringLiteral("programa.zip");
    const QString arquivoZip = Sistema.PastaSistema + QStringLiteral("zip9.zip");
    QFile::remove(arquivoZip);
    t.restart();
    Zip::compactaArquivoComo(snapshot, QStringLiteral("quivarel.dat"), arquivoPrograma);
    const double msPrograma = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    const int saidaZip = QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-j"),
                                                                   QStringLiteral("-q"), arquivoZip, snapshot});
    const double msZip = double(t.nsecsElapsed()) / 1e6;
    const bool temZip = saidaZip == 0;
    const bool rapido = temZip && msPrograma * 3 <= msZip;

    bench.db.reset();
    Database::setCurrent(nullptr);
    t.restart();
    const QString copia = CopiaSeguranca::extraiCopiaVerificada(arquivo, QStringLiteral("quivarel.dat"), banco);
    CopiaSeguranca::substituiBanco(copia, banco);
    const double msRestauracao = double(t.nsecsElapsed()) / 1e6;

    // The repair of that file: every table rebuilt from its rows, the indexes built anew, the checks.
    t.restart();
    QFile::remove(CopiaSeguranca::copiaCompactada(banco));
    const double msReparo = double(t.nsecsElapsed()) / 1e6;
    // Then with a leaf page of the items zeroed: every other row kept, the lost ones named.
    const qint64 folha = folhaDoMeio(banco, QStringLiteral("NOTA_FISCAL_ITEM"));
    zeraPagina(banco, folha);
    CopiaSeguranca::Perdas perdas;
    t.restart();
    QFile::remove(CopiaSeguranca::copiaCompactada(banco, &perdas));
    const double msResgate = double(t.nsecsElapsed()) / 1e6;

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
             .arg(bench::verdict(msCopia < 30000)));
    line(QStringLiteral("| Restore of that archive: extract, checks, swap (no rebuild) | %1 ms | under 15 s | %2 |")
             .arg(msRestauracao, 0, 'f', 0)
             .arg(bench::verdict(msRestauracao < 15000)));
    line(QStringLiteral("| Repair of that database: every table rebuilt from its rows, indexes built anew, checks | %1 "
                        "ms | | |")
             .arg(msReparo, 0, 'f', 0));
    line(QStringLiteral("| The same with one leaf page of the items zeroed: every readable row kept, %1 movement(s) "
                        "lost named | %2 ms | | |")
             .arg(perdas.movimentos.size())
             .arg(msResgate, 0, 'f', 0));
    if (temZip) {
        line(QStringLiteral("| Floor: `zip -9` of the same snapshot (one core) | %1 ms (archive %2) | | |")
                 .arg(msZip, 0, 'f', 0)
                 .arg(mb(QFileInfo(arquivoZip).size())));
    } else {
        line(QStringLiteral("| Floor: `zip -9` of the same snapshot | zip not found | | |"));
    }
    line(QStringLiteral("| The program's level-9 archive of that snapshot, %1 cores | %2 ms (%3 × zip; archive %4) | "
                        "at most 0.33 × zip | %5 |")
             .arg(QThread::idealThreadCount())
             .arg(msPrograma, 0, 'f', 0)
             .arg(temZip ? QString::number(msPrograma / msZip, 'f', 2) : QStringLiteral("?"))
             .arg(mb(QFileInfo(arquivoPrograma).size()))
             .arg(bench::verdict(rapido)));
    QFile::remove(snapshot);
    QFile::remove(arquivoPrograma);
    QFile::remove(arquivoZip);
    return bench::exitCode();
}
