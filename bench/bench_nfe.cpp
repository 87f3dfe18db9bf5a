// Benchmark of the NF-e import on the generated establishment: an invoice of 990 items, the most the
// layout allows (one or two batches each) of registered medicines, generated, then read, classified, matched to the
// medicines and imported in one committed unit, as "Importar" does. Prints a Markdown section with the median and the
// worst of a few runs (each run a new invoice). Then the invoice the layout allows at its largest, 990 items of 500
// batches each (495,000 rows), read from a file and from memory, and one of 80 batches an item, within the size bound:
// each refused while it is read, its time and the memory the process grew by.
//
//     bench_nfe [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "stock/Estoque.h"
#include "stock/ImportacaoNfe.h"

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
QString ms(qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 1) + QStringLiteral(" ms"); }

const int Itens = nfe::kMaxItens;

QByteArray nota(int numero, const QDate &emissao)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                   "versao=\"4.00\"><NFe><infNFe Id=\"NFeBENCH"
                   + QByteArray::number(numero)
                   + "\" versao=\"4.00\">"
                     "<ide><nNF>"
                   + QByteArray::number(numero) + "</nNF><dhEmi>" + emissao.toString(Qt::ISODate).toUtf8()
                   + "T10:00:00-03:00</dhEmi></ide>"
                     "<emit><CNPJ>11444777000161</CNPJ><xNome>Distribuidora</xNome><enderEmit><xLgr>Rua</xLgr>"
                     "<nro>1</nro><xBairro>Centro</xBairro><cMun>3550308</cMun><fone>1133334444</fone></enderEmit>"
                     "</emit><dest><CNPJ>11222333000181</CNPJ><xNome>Farmacia</xNome></dest>";
    for (int i = 0; i < Itens; ++i) {
        x += "<det nItem=\"" + QByteArray::number(i + 1) + "\"><prod><cProd>" + QByteArray::number(1000 + i)
             + "</cProd><cEAN>789" + QByteArray::number(100000 + i) + "</cEAN><xProd>Medicamento "
             + QByteArray::number(i) + "</xProd><uCom>CX</uCom>";
        for (int b = 0; b < 1 + i % 2; ++b)
            x += "<rastro><nLote>N" + QByteArray::number(numero) + "L" + QByteArray::number(i * 2 + b)
                 + "</nLote><qLote>" + QByteArray::number(5 + b)
                 + ".000</qLote><dFab>2024-01-01</dFab>"
                   "<dVal>2027-01-31</dVal></rastro>";
        x += "<med><cProdANVISA>1005800210011</cProdANVISA></med></prod></det>";
    }
    return x + "<total/></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>BENCH"
           + QByteArray::number(numero) + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>";
}

// 990 items of `porItem` batches each (500: the layout's largest invoice).
QByteArray notaEnorme(int porItem)
{
    QByteArray lotes;
    for (int b = 0; b < porItem; ++b)
        lotes += "<rastro><nLote>L" + QByteArray::number(b)
                 + "</nLote><qLote>1.000</qLote><dFab>2024-01-01</dFab>"
                   "<dVal>2027-01-31</dVal></rastro>";
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                   "versao=\"4.00\"><NFe><infNFe Id=\"NFeENORME\" versao=\"4.00\"><ide><nNF>1</nNF>"
                   "<dhEmi>2026-01-05T10:00:00-03:00</dhEmi></ide><emit><CNPJ>11444777000161</CNPJ></emit>"
                   "<dest><CNPJ>11222333000181</CNPJ></dest>";
    for (int i = 0; i < Itens; ++i)
        x += "<det nItem=\"" + QByteArray::number(i + 1) + "\"><prod><cProd>" + QByteArray::number(1000 + i)
             + "</cProd><cEAN>789" + QByteArray::number(100000 + i) + "</cEAN><xProd>M</xProd><uCom>CX</uCom>" + lotes
             + "<med><cProdANVISA>1005800210011</cProdANVISA></med></prod></det>";
    return x
           + "<total/></infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>ENORME</chNFe><cStat>100</cStat>"
             "</infProt></protNFe></nfeProc>";
}

// The resident memory of the process, in MB.
double residente()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toDouble() * 4096 / 1048576;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    Database &db = *bench.db;
    const LedgerGeneratorResult data = LedgerGenerator(db, bench.size).run();
    Estabelecimento.DatInventario = data.inventoryDate.startOfDay();
    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
    Estabelecimento.SitDistribuidor = false;
    RecalculaEstoque(0);
    db.exec(QStringLiteral("PRAGMA synchronous = FULL")); // what the program runs with
    for (int i = 0; i < Itens; ++i)
        db.exec(QStringLiteral("INSERT INTO PRODUTO (DES_PRODUTO, COD_BARRA, TIP_CLASSE_TERAPEUTICA, SIT_CANCELADO) "
                               "VALUES (?, ?, '2', 'N')"),
                {QStringLiteral("Medicamento %1").arg(i), QStringLiteral("789%1").arg(100000 + i)});

    const QDate dia = QDate::currentDate();
    QVector<qint64> runs;
    int itens = 0;
    for (int r = 0; r < 7; ++r) {
        const QByteArray xml = nota(900000 + r, dia);
        QElapsedTimer t;
        t.start();
        nfe::Importacao imp;
        imp.nota = nfe::le(xml, QStringLiteral("bench.xml"));
        imp.classificacao = nfe::classifica(imp.nota, Estabelecimento.NumCpfCnpj);
        imp.codigo = imp.classificacao.codigo;
        imp.dataMovimentacao = dia;
        imp.linhas = nfe::leLinhas(db, imp.nota, nfe::notaExistente(db, imp.nota.chave).seq, false).linhas;
        itens = nfe::importa(db, imp).itensGravados;
        runs.append(t.nsecsElapsed());
    }
    std::sort(runs.begin(), runs.end());

    // The largest invoice the layout allows, from its file and in memory, and one of 80 batches an
    // item that fits the size bound: each refused while it is read.
    struct Recusa
    {
        QString caso;
        QVector<qint64> ns;
        double cresceu = 0; // MB the process grew by, at most
        QString motivo;
    };
    const QByteArray enorme = notaEnorme(nfe::kMaxLotes), grande = notaEnorme(80);
    const QString arquivo = Sistema.PastaSistema + QStringLiteral("enorme.xml");
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(enorme) != enorme.size())
            return bench::Failed;
    }
    const auto mb = [](const QByteArray &x) { return QString::number(double(x.size()) / 1048576, 'f', 1); };
    QVector<Recusa> recusas(3);
    recusas[0].caso =
        QStringLiteral("NF-e of 990 items of 500 batches (495,000 rows, %1 MB) from its file").arg(mb(enorme));
    recusas[1].caso = QStringLiteral("The same in memory");
    recusas[2].caso = QStringLiteral("NF-e of 990 items of 80 batches (79,200 rows, %1 MB) in memory").arg(mb(grande));
    for (int r = 0; r < 5; ++r)
        for (qsizetype c = 0; c < recusas.size(); ++c) {
            const double antes = residente();
            QElapsedTimer t;
            t.start();
            try {
                if (c == 0)
                    nfe::leArquivo(arquivo);
                else
                    nfe::le(c == 1 ? enorme : grande, QStringLiteral("enorme.xml"));
            } catch (const nfe::LeituraInvalida &e) {
                recusas[c].motivo = e.message().section(QStringLiteral("\n\r"), 0, 0);
            }
            recusas[c].ns.append(t.nsecsElapsed());
            recusas[c].cresceu = std::max(recusas[c].cresceu, residente() - antes);
        }
    if (recusas[0].motivo != nfe::MsgArquivoGrande || recusas[1].motivo != nfe::MsgArquivoGrande
        || recusas[2].motivo != nfe::MsgLotesNotaDemais) {
        line(QStringLiteral("A large invoice was not refused as expected: ") + recusas[0].motivo + QStringLiteral(" / ")
             + recusas[1].motivo + QStringLiteral(" / ") + recusas[2].motivo);
        return bench::Failed;
    }

    line(QStringLiteral("Data: the generator of bench_ledger (%1 notes, %2 items); an invoice of %3 items, %4 batches, "
                        "read, classified, matched and imported in one committed unit (synchronous = FULL); "
                        "%5 runs, each a new invoice.\n")
             .arg(data.notes)
             .arg(data.items)
             .arg(Itens)
             .arg(itens)
             .arg(runs.size()));
    line(QStringLiteral("| Measure | Median | Worst | Goal | |\n|---|---|---|---|---|"));
    line(QStringLiteral("| NF-e of %1 items: read, classified, imported | %2 | %3 | < 1000 ms | %4 |")
             .arg(QString::number(Itens), ms(runs[runs.size() / 2]), ms(runs.last()),
                  bench::verdict(runs[runs.size() / 2] < 1000000000)));
    for (Recusa &c : recusas) {
        std::sort(c.ns.begin(), c.ns.end());
        line(QStringLiteral("| %1: refused (\"%2\"; the process grew by at most %3 MB) | %4 | %5 | < 1000 ms | %6 |")
                 .arg(c.caso, c.motivo.left(40) + QStringLiteral("..."), QString::number(c.cresceu, 'f', 0),
                      ms(c.ns[c.ns.size() / 2]), ms(c.ns.last()), bench::verdict(c.ns[c.ns.size() / 2] < 1000000000)));
    }
    return bench::exitCode();
}
