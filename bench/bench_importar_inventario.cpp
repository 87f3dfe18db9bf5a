// Benchmark of the inventory import from an ANVISA file: 5,000 batches (1,000 medicines of five
// batches each) read and imported, the ledger rebuilt, on a database without movements. Prints its
// section of RESULTS.md (BenchGoal.h).
//
//     bench_importar_inventario [scratch folder]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "frame/global.h"
#include "platform/db/Database.h"
#include "sngpc/Importar_inventario_xml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // This benchmark has a single size, so the flag is dropped before the arguments reach
    // BenchDatabase.
    args.removeAll(QStringLiteral("--small"));
    BenchDatabase bench(args);
    Database &db = *bench.db;
    const QString cnpj = QStringLiteral("11222333000181");
    const int produtos = 1000;
    const int lotes = 5;
    {
        Transaction tx(db);
        // The establishment is registered under the CNPJ that the file's cnpjEmissor repeats.
        db.exec(QStringLiteral("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, SIT_DISTRIBUIDOR, "
                               "SIT_CANCELADO) VALUES ('EST', 'Drogaria Grande Ltda', ?, 'N', 'N')"),
                {cnpj});
        // Product i gets registration "1.NNNN.0001.001-1" with i in four digits. For example, i =
        // 7 gives "1.0007.0001.001-1".
        for (int i = 0; i < produtos; ++i)
            db.exec(QStringLiteral("INSERT INTO PRODUTO (SEQ_TIPO_PRODUTO, DES_PRODUTO, NUM_REG_MIN_SAUDE, "
                                   "TIP_CLASSE_TERAPEUTICA, COD_UNIDADE_MEDIDA, SIT_CANCELADO) "
                                   "VALUES (1, ?, ?, '2', 1, 'N')"),
                    {QStringLiteral("MEDICAMENTO %1").arg(i), QStringLiteral("1.%1.0001.001-1").arg(i, 4, 10, QLatin1Char('0'))});
        tx.commit();
    }
    // The same digits as cnpjEmissor, set before reading so that the file is the establishment's
    // own.
    Estabelecimento.NumCpfCnpj = cnpj;

    QByteArray xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                     "<mensagemSNGPCInventario xmlns=\"urn:sngpc-schema\"><cabecalho><cnpjEmissor>"
                     + cnpj.toLatin1()
                     + "</cnpjEmissor><cpfTransmissor>52998224725</cpfTransmissor><data>2026-03-01</data>"
                       "</cabecalho><corpo><medicamentos>\n";
    // This writes 5,000 entries. The registration is "1", then i in four digits, then "00010011".
    // For i = 7 that gives 1000700010011, the digits of product 7's registration, so every entry
    // matches a product. Batches LOTE0 to LOTE4 carry quantities 10 to 14.
    for (int i = 0; i < produtos; ++i)
        for (int l = 0; l < lotes; ++l)
            xml += QStringLiteral("<entradaMedicamentos><medicamentoEntrada><classeTerapeutica>2</classeTerapeutica>"
                                  "<registroMSMedicamento>1%1</registroMSMedicamento>"
                                  "<numeroLoteMedicamento>LOTE%2</numeroLoteMedicamento>"
                                  "<quantidadeMedicamento>%3</quantidadeMedicamento>"
                                  "<unidadeMedidaMedicamento>1</unidadeMedidaMedicamento>"
                                  "</medicamentoEntrada></entradaMedicamentos>\n")
                       .arg(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + QStringLiteral("00010011"))
                       .arg(l)
                       .arg(10 + l)
                       .toLatin1();
    xml += "</medicamentos></corpo></mensagemSNGPCInventario>\n";
    const QString arquivo = Sistema.PastaSistema + QStringLiteral("inventario_anvisa.xml");
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    f.close();

    QElapsedTimer t;
    // Nanoseconds are used so the short reading step shows to a tenth of a millisecond. totalNs
    // comes from the same running timer, so it includes reading.
    t.start();
    const Importar_inventario_xml::Leitura leitura = Importar_inventario_xml::le(arquivo);
    const qint64 leituraNs = t.nsecsElapsed();
    const Importar_inventario_xml::Resultado r =
        Importar_inventario_xml::importa(db, leitura.arquivo, QDateTime::currentDateTime(), QString());
    const qint64 totalNs = t.nsecsElapsed();
    // Rows are counted after the import. The exit code requires one inventory row per batch entry,
    // 1,000 × 5 = 5,000.
    const qint64 itens = db.scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO")).toLongLong();
    const qint64 saldos = db.scalar(QStringLiteral("SELECT count(*) FROM ESTOQUE")).toLongLong();

    std::printf("Data: a file of %d batches (%d medicines of %d batches), a database without movements; %lld errors.\n\n",
                produtos * lotes, produtos, lotes, qint64(r.qtdErros()));
    std::printf("| Measure | Result | Goal | |\n|---|---|---|---|\n");
    std::printf("| Reading the file | %.1f ms | | |\n", double(leituraNs) / 1e6);
    // The 2 s goal is judged on reading, import and ledger rebuild together.
    std::printf("| Reading, import and ledger rebuild: %lld inventory rows, %lld ledger rows | %.1f ms | under 2 s | %s |\n",
                itens, saldos, double(totalNs) / 1e6, qPrintable(bench::verdict(totalNs < 2'000'000'000)));
    // A file not imported whole measured something else.
    return leitura.erro.isEmpty() && r.qtdErros() == 0 && itens == produtos * lotes ? bench::exitCode() : bench::Failed;
}
