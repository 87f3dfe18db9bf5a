// Benchmark of the NF-e import on the generated establishment: an invoice of 990 items, the most the
// layout allows (one or two batches each) of registered medicines, generated, then read, classified, matched to the medicines
// and imported in one committed unit, as "Importar" does. Prints a Markdown section with the median
// and the worst of a few runs (each run a new invoice).
//
//     bench_nfe [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "stock/Estoque.h"
#include "stock/ImportacaoNfe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
                   "versao=\"4.00\"><NFe><infNFe Id=\"NFeBENCH" + QByteArray::number(numero) + "\" versao=\"4.00\">"
                   "<ide><nNF>" + QByteArray::number(numero) + "</nNF><dhEmi>" + emissao.toString(Qt::ISODate).toUtf8()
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
                 + "</nLote><qLote>" + QByteArray::number(5 + b) + ".000</qLote><dFab>2024-01-01</dFab>"
                   "<dVal>2027-01-31</dVal></rastro>";
        x += "<med><cProdANVISA>1005800210011</cProdANVISA></med></prod></det>";
    }
    return x + "<total/></infNFe></NFe></nfeProc>";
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
    line(QStringLiteral("Data: the generator of bench_ledger (%1 notes, %2 items); an invoice of %3 items, %4 batches, "
                        "read, classified, matched and imported in one committed unit (synchronous = FULL); "
                        "%5 runs, each a new invoice.\n")
             .arg(data.notes).arg(data.items).arg(Itens).arg(itens).arg(runs.size()));
    line(QStringLiteral("| Measure | Median | Worst | Goal | |\n|---|---|---|---|---|"));
    line(QStringLiteral("| NF-e of %1 items: read, classified, imported | %2 | %3 | < 1000 ms | %4 |")
             .arg(QString::number(Itens), ms(runs[runs.size() / 2]), ms(runs.last()),
                  bench::verdict(runs[runs.size() / 2] < 1000000000)));
    return bench::exitCode();
}
