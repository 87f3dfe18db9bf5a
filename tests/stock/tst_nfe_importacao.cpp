#include "LedgerTestSupport.h"
#include "NfeAmostras.h"
#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"
#include "stock/ImportacaoNfe.h"
#include "testsupport/FixtureDb.h"

#include <QScopeGuard>
#include <QSqlRecord>
#include <QtTest>

using namespace nfe;

// The NF-e writer on a fixture database: one unit per invoice, re-imports that add only what is
// missing, exits checked against the stock, the dates the ledger books on, and the processed folder.
class TestNfeImportacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    int m_produto = 0;
    QHash<int, QString> m_outros; // the other registered medicines, by key: their names in the ledger lines

    // The 2-batch sample with a registered bar code, sold in boxes.
    static QByteArray amostra(std::initializer_list<std::pair<const char *, const char *>> trocas = {})
    {
        return editaNfe(editaNfe(amostraNfe(Nfe2Lotes), {{"<cEAN>SEM GTIN", "<cEAN>7891"}, {"<uCom>UN", "<uCom>cx"}}),
                        trocas);
    }
    Importacao le(const QByteArray &xml, const QString &proprio, const QDate &data, const QString &codigo = {})
    {
        Importacao imp;
        imp.nota = nfe::le(xml, "nota.xml");
        imp.classificacao = classifica(imp.nota, proprio);
        imp.codigo = codigo.isEmpty() ? imp.classificacao.codigo : codigo;
        imp.dataMovimentacao = data;
        imp.linhas = leLinhas(m_fx->db(), imp.nota, notaExistente(m_fx->db(), imp.nota.chave).seq, false).linhas;
        return imp;
    }
    int conta(const char *tabela)
    {
        return m_fx->db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabela))).toInt();
    }
    // Every table an import may write, to tell that a refusal left all as it was.
    QStringList tudo()
    {
        QStringList out = booksDump(m_fx->db());
        for (const char *tabela : {"PESSOA", "PRODUTO"}) {
            QSqlQuery q = m_fx->db().exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tabela)));
            while (q.next()) {
                QStringList v;
                for (int i = 0; i < q.record().count(); ++i)
                    v << q.value(i).toString();
                out << QLatin1String(tabela) + u':' + v.join(u'|');
            }
        }
        return out;
    }
    void ledgerIgualAoRecalculo()
    {
        const QStringList antes = ledgerLines(m_fx->db());
        RecalculaEstoque(0);
        QCOMPARE(ledgerLines(m_fx->db()), antes);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.cnpj = "58716523000119", .datInventario = QDate(2018, 1, 10)});
        m_produto =
            m_fx->produto("Clonazepam 2mg", {}, "2", {{"COD_BARRA", "7891"}, {"COD_UNIDADE_MEDIDA", QVariant()}});
        m_outros.clear();
        for (const auto &[nome, barra] : {std::pair{"ALPRAZOLAM", "7897345002294"}, {"CLONAZEPAM", "7896543210012"}})
            m_outros.insert(m_fx->produto(nome, {}, "2", {{"COD_BARRA", barra}}), nome);
    }
    void cleanup() { m_fx.reset(); }

    void compraEReimportacao()
    {
        Importacao imp = le(amostra(), "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.codigo, QStringLiteral("EPC"));
        QCOMPARE(imp.linhas.size(), 2);
        ResultadoImportacao r = importa(m_fx->db(), imp);
        QCOMPARE(r.itensGravados, 2);
        QSqlQuery p = m_fx->db().exec("SELECT COD_CATEGORIA_PESSOA, NOM_PESSOA, COD_MUNICIPIO, NUM_FONE FROM PESSOA "
                                      "WHERE NUM_CPF_CNPJ = '06929383000163'");
        QVERIFY(p.next());
        QCOMPARE(p.value(0).toString(), QStringLiteral("FOR"));
        QCOMPARE(p.value(2).toInt(), 4319901);
        QCOMPARE(p.value(3).toString(), FormataTelefone("5190909090"));
        QCOMPARE(m_fx->db().scalar("SELECT DAT_OPERACAO FROM NOTA_FISCAL").toDate(), QDate(2018, 10, 2));
        QCOMPARE(m_fx->db().scalar("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_produto}).toInt(),
                 1);
        QCOMPARE(ledgerLines(m_fx->db()), QStringList({QStringLiteral("%1|AB1234|2018-10|6").arg(m_produto),
                                                       QStringLiteral("%1|AB1299|2018-10|4").arg(m_produto)}));
        ledgerIgualAoRecalculo();

        // Again: every row is "Mig" and nothing doubles, whatever date is typed.
        imp = le(amostra(), "58716523000119", QDate(2018, 11, 5));
        QVERIFY(std::all_of(imp.linhas.begin(), imp.linhas.end(), [](const Linha &l) { return l.situacao == SitMig; }));
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);

        // A second batch of the same medicine and expiry is still imported.
        imp = le(
            amostra({{"</rastro>\n                    <med>",
                      "</rastro><rastro><nLote>AB1300</nLote><qLote>3</qLote><dVal>2026-01-31</dVal></rastro><med>"}}),
            "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 3);
        QCOMPARE(imp.linhas[2].situacao, SitSim);
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 1);
        QCOMPARE(conta("NOTA_FISCAL"), 1);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 3);
        QCOMPARE(conta("PESSOA"), 2); // the establishment and the supplier
        ledgerIgualAoRecalculo();
    }

    // The user corrects a batch or an expiry the supplier typed wrong, as the grid does, and imports:
    // a later reading of the same invoice knows those items as imported and adds nothing.
    void correcaoAntesDeImportar_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("validade");
        QTest::addColumn<QString>("gravadoAntes"); // what items written by earlier versions lack
        QTest::newRow("lote") << amostra() << 0 << "AB1235"
                              << ""
                              << "";
        QTest::newRow("validade") << amostra() << 1 << ""
                                  << "30/04/2026"
                                  << "";
        QTest::newRow("validade ilegivel na nota") << amostra({{"<dVal>2026-03-31", "<dVal>31/03/2026"}}) << 1 << ""
                                                   << "31/03/2026"
                                                   << "";
        // Items written before the invoice's code, batch and expiry were kept are known by the booked
        // ones and the digits of the code.
        const QString semCodigo = "COD_ITEM_NFE = NULL, COD_BARRA_NFE = NULL";
        QTest::newRow("item gravado antes") << amostra() << 0 << ""
                                            << ""
                                            << "NUM_LOTE_NFE = NULL, DAT_VALIDADE_NFE = NULL, " + semCodigo;
        QTest::newRow("item gravado antes do codigo inteiro") << amostra() << 0 << "AB1235"
                                                              << "" << semCodigo;
        // A batch longer than its column is known by the form the writer stores; an item written
        // when the batch was stored whole is known by it too.
        const QByteArray longo = amostra({{"AB1234", "LOTE FX2699 FAB 09/2026 VAL 08/2028 X"}});
        QTest::newRow("lote de 37 caracteres") << longo << 0 << "FX2699"
                                               << ""
                                               << "";
        QTest::newRow("lote de 37 caracteres gravado inteiro antes")
            << longo << 0 << "FX2699"
            << ""
            << "NUM_LOTE_NFE = CASE WHEN NUM_LOTE_PRODUTO = 'FX2699' THEN 'LOTE FX2699 FAB 09/2026 VAL 08/2028 X' "
               "ELSE NUM_LOTE_NFE END, "
                   + semCodigo;
    }
    void correcaoAntesDeImportar()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, linha);
        QFETCH(QString, lote);
        QFETCH(QString, validade);
        QFETCH(QString, gravadoAntes);
        Importacao imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 2);
        Linha &l = imp.linhas[linha];
        if (!lote.isEmpty())
            l.numLote = lote;
        if (!validade.isEmpty())
            l.validade = QDate::fromString(validade, "dd/MM/yyyy");
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 2);
        if (!gravadoAntes.isEmpty())
            m_fx->db().exec("UPDATE NOTA_FISCAL_ITEM SET " + gravadoAntes);
        QCOMPARE(m_fx->db()
                     .scalar("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_PRODUTO = ? AND DAT_VALIDADE = ?",
                             {l.numLote, l.validade})
                     .toInt(),
                 1);
        const QStringList livro = ledgerLines(m_fx->db());

        imp = le(xml, "58716523000119", QDate(2018, 11, 5));
        for (const Linha &lida : imp.linhas)
            QCOMPARE(situacaoTexto(lida), QStringLiteral("Importado"));
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 2);
        QCOMPARE(ledgerLines(m_fx->db()), livro);
        ledgerIgualAoRecalculo();
    }

    // The key's forms are cut to the columns the writer stores them in.
    void colunasDaChave()
    {
        importgate::TamanhoColunas tamanho(m_fx->db());
        QCOMPARE(tamanho("NOTA_FISCAL_ITEM", "COD_ITEM_NFE"), kTamanhoCodigoNfe);
        QCOMPARE(tamanho("NOTA_FISCAL_ITEM", "COD_BARRA_NFE"), kTamanhoBarraNfe);
        QCOMPARE(tamanho("NOTA_FISCAL_ITEM", "NUM_LOTE_NFE"), kTamanhoLoteNfe);
    }

    // Two batches of one item whose expiries are not dates are told apart by nothing the writer
    // stores: importing one with its corrected expiry while the other waits is refused, both
    // corrected are both imported, and a later reading knows both.
    void validadesCorrigidasDeUmLote()
    {
        const QByteArray xml =
            montaNfe("06929383000163", "58716523000119", "2018-09-25",
                     {DetNfe{"1", "7891", "A", {{"AB2", "2", "2028-02-30"}, {"AB2", "3", "2028-13-01"}}}});
        Importacao imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 2);
        QCOMPARE(situacaoTexto(imp.linhas[1]), MsgValidadeInvalida.arg("2028-13-01"));
        imp.linhas[0].validade = QDate(2028, 2, 29);
        const QStringList antes = tudo();
        try {
            importa(m_fx->db(), imp, "/pasta/nota.xml");
            QFAIL("imported");
        } catch (const importgate::ImportacaoRecusada &e) {
            QCOMPARE(e.message(), "Arquivo nota.xml, item A (lote AB2): " + MsgValidadeIrma.arg("2028-13-01"));
        }
        QCOMPARE(tudo(), antes);
        imp.linhas[1].validade = QDate(2028, 12, 1);
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 2);
        QCOMPARE(m_fx->db()
                     .scalar("SELECT GROUP_CONCAT(QTD_PRODUTO || '@' || DAT_VALIDADE, ' ') FROM "
                             "(SELECT * FROM NOTA_FISCAL_ITEM ORDER BY DAT_VALIDADE)")
                     .toString(),
                 QStringLiteral("2@2028-02-29 3@2028-12-01"));
        imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        for (const Linha &l : imp.linhas)
            QCOMPARE(situacaoTexto(l), QStringLiteral("Importado"));
    }

    // An earlier version merged the batches of two medicines whose codes have the same digits (here
    // none) into one item of the first: read again, both rows are known as imported, so a re-import
    // books nothing twice.
    void duasLinhasNumItemAntigo()
    {
        const QByteArray xml = montaNfe("06929383000163", "58716523000119", "2018-09-25",
                                        {DetNfe{"ALPZ-SA", "7897345002294", "ALPRAZOLAM", {{"L2611A", "5"}}},
                                         DetNfe{"CLNZ-AV", "7896543210012", "CLONAZEPAM", {{"L2611A", "3"}}}});
        Importacao imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 2);
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 2);
        m_fx->db().exec("DELETE FROM NOTA_FISCAL_ITEM WHERE COD_BARRA_NFE = '7896543210012'");
        m_fx->db().exec("UPDATE NOTA_FISCAL_ITEM SET QTD_PRODUTO = 8, COD_ITEM_NFE = NULL, COD_BARRA_NFE = NULL");
        RecalculaEstoque(0);
        const QStringList antes = tudo();
        imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 2);
        for (const Linha &l : imp.linhas)
            QCOMPARE(situacaoTexto(l), QStringLiteral("Importado"));
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);
        QCOMPARE(tudo(), antes);
    }

    void saidaSemEstoqueNaoGravaNada()
    {
        const QByteArray xml = amostra({{"<CNPJ>58716523000119", "<CNPJ>06929383000244"}});
        Importacao imp = le(xml, "06929383000163", QDate(2018, 10, 2));
        QCOMPARE(imp.codigo, QStringLiteral("SPT"));
        m_fx->inventario(m_produto, "AB1234", 6);
        RecalculaEstoque(0);
        const QStringList livros = booksDump(m_fx->db());
        const int pessoas = conta("PESSOA");
        try {
            importa(m_fx->db(), imp);
            QFAIL("imported");
        } catch (const InsufficientStock &e) {
            const QString m = MsgEstoqueNfe(e, imp.linhas);
            QVERIFY2(m.startsWith(MsgEstoqueInsuficiente) && m.contains("CLONAZEPAM 2MG") && m.contains("Lote: AB1299"),
                     qPrintable(m));
        }
        QCOMPARE(booksDump(m_fx->db()), livros);
        QCOMPARE(conta("PESSOA"), pessoas);

        m_fx->inventario(m_produto, "AB1299", 5);
        RecalculaEstoque(0);
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 2);
        // A transfer exit books on its exit, the date typed, as the exit window does.
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|AB1299|2018-10|1").arg(m_produto)));
        ledgerIgualAoRecalculo();
    }

    // A return imported again keeps its operation: as a sale it is refused and nothing changes (a
    // sale would move its ledger date and its place in the movement file); as the return it adds
    // nothing, on the found note's own exit.
    void devolucaoNaoViraVenda()
    {
        const QByteArray xml = amostra({{"<CNPJ>58716523000119", "<CNPJ>11444777000161"}});
        m_fx->inventario(m_produto, "AB1234", 20);
        m_fx->inventario(m_produto, "AB1299", 20);
        RecalculaEstoque(0);
        Importacao imp = le(xml, "06929383000163", QDate(2018, 10, 20), "SPD");
        QVERIFY(imp.classificacao.escolheOperacao);
        importa(m_fx->db(), imp);
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|AB1234|2018-10|14").arg(m_produto)));
        const QStringList antes = tudo();
        imp = le(xml, "06929383000163", QDate(2018, 10, 20), "SPV");
        QVERIFY_THROWS_EXCEPTION(importgate::ImportacaoRecusada, importa(m_fx->db(), imp));
        QCOMPARE(tudo(), antes);
        imp.codigo = QStringLiteral("SPD");
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);
        QCOMPARE(m_fx->db().scalar("SELECT COD_TIPO_OPERACAO_NF FROM NOTA_FISCAL").toString(), QStringLiteral("SPD"));
        ledgerIgualAoRecalculo();
        // The date a re-import books on is the found note's own exit.
        QCOMPARE(dataDoLivro(imp, notaExistente(m_fx->db(), imp.nota.chave), imp.classificacao.categoria),
                 QDate(2018, 10, 20));
    }

    // A re-import finds the note by its NF-e key and the person by the document, whatever became of
    // them since the first import: a category changed (before the register refused it), an exit date
    // left empty, which dates the note by its invoice as the ledger and the file do. One key is never
    // two notes, and the date the gate judges is that one.
    void reimportacaoAchaANotaPelaChave_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("reimportado"); // the operation chosen at the re-import
        QTest::addColumn<QString>("destino");     // the other party's CNPJ in the invoice
        QTest::addColumn<QString>("mudanca");     // run between the two imports
        QTest::addColumn<QString>("recusa");      // the re-import's refusal; empty: it adds nothing
        const QString semSaida = QStringLiteral("UPDATE NOTA_FISCAL SET DAT_OPERACAO = NULL");
        const QString laboratorio =
            QStringLiteral("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = 'LAB' WHERE NUM_CPF_CNPJ = '11444777000161'");
        const QString setembroAceito = QStringLiteral(
            "; INSERT INTO TRANSMISSAO (DAT_INICIO_PERIODO, DAT_FIM_PERIODO, TIP_TRANSMISSAO, SIT_ACEITO) "
            "VALUES ('2018-09-01', '2018-09-30', 'M', 'S')");
        QTest::newRow("venda a fornecedor que virou laboratório") << "SPV"
                                                                  << "SPV"
                                                                  << "11444777000161" << laboratorio << QString();
        QTest::newRow("transferência sem data de saída") << "SPT"
                                                         << "SPT"
                                                         << "06929383000244" << semSaida << QString();
        QTest::newRow("transferência com data de saída vazia")
            << "SPT"
            << "SPT"
            << "06929383000244"
            << "UPDATE NOTA_FISCAL SET DAT_OPERACAO = ''" << QString();
        QTest::newRow("transferência sem data de saída, emitida em período aceito")
            << "SPT"
            << "SPT"
            << "06929383000244" << semSaida + setembroAceito
            << "Nota Fiscal já importada em 25/09/2018 (data enviada à Anvisa).\n\r";
        // A return to a company now registered as a laboratory, re-imported as a sale: the sale would
        // count on its invoice, inside the accepted period; the note keeps its operation.
        QTest::newRow("devolução que volta como venda a laboratório, emitida em período aceito")
            << "SPD"
            << "SPV"
            << "11444777000161" << laboratorio + setembroAceito
            << QStringLiteral("Arquivo NFe: ") + MsgOperacaoDiferente.section(u'%', 0, 0);
    }
    void reimportacaoAchaANotaPelaChave()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, reimportado);
        QFETCH(QString, destino);
        QFETCH(QString, mudanca);
        QFETCH(QString, recusa);
        const QByteArray xml = amostra({{"<CNPJ>58716523000119", "<CNPJ>" + destino.toLatin1()}});
        m_fx->inventario(m_produto, "AB1234", 20);
        m_fx->inventario(m_produto, "AB1299", 20);
        RecalculaEstoque(0);
        QCOMPARE(importa(m_fx->db(), le(xml, "06929383000163", QDate(2018, 10, 2), codigo)).itensGravados, 2);
        m_fx->db().execScript(mudanca);
        RecalculaEstoque(0);
        const QStringList antes = tudo();

        try {
            const ResultadoImportacao r =
                importa(m_fx->db(), le(xml, "06929383000163", QDate(2018, 10, 3), reimportado));
            QVERIFY2(recusa.isEmpty(), "imported");
            QCOMPARE(r.itensGravados, 0);
        } catch (const importgate::ImportacaoRecusada &e) {
            QVERIFY2(!recusa.isEmpty() && e.message().startsWith(recusa), qPrintable(e.message()));
        }
        QCOMPARE(tudo(), antes);
        QCOMPARE(conta("NOTA_FISCAL"), 1);
        QCOMPARE(m_fx->db().scalar("SELECT COUNT(*) FROM PESSOA WHERE NUM_CPF_CNPJ = ?", {destino}).toInt(), 1);
        ledgerIgualAoRecalculo();
    }

    // Each case: an invoice (and the date typed) -> the refusal, with every table as it was, or the
    // ledger lines it adds, equal to a rebuild afterwards. The establishment 58716523000119 holds 50
    // of batch AB1 since its inventory of 10/01/2018; today is 10/10/2018.
    void casos_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QDate>("digitada");
        QTest::addColumn<QDate>("aceitaAte");       // end of a period ANVISA accepted
        QTest::addColumn<QString>("recusa");        // the refusal starts with this; empty: imported
        QTest::addColumn<QStringList>("livro");     // "BATCH|yyyy-mm|balance" lines added to the ledger
        QTest::addColumn<QString>("lote");          // typed over the batch of every row before importing
        QTest::addColumn<QString>("reimportaComo"); // the operation chosen when it is imported again: refused

        const QByteArray proprio = "58716523000119", fornecedor = "06929383000163", filial = "58716523000200";
        const QDate recebida(2018, 10, 2);
        const auto det = [](QList<LoteNfe> lotes, const QByteArray &descricao = "CLONAZEPAM 2MG",
                            const QByteArray &codBarra = "7891") {
            DetNfe d;
            d.lotes = lotes;
            d.descricao = descricao;
            d.codBarra = codBarra;
            return d;
        };
        const auto compra = [&](QList<DetNfe> itens, const QByteArray &emissao = "2018-09-25") {
            return montaNfe(fornecedor, proprio, emissao, itens);
        };
        const auto transferencia = [&](QList<DetNfe> itens, const QByteArray &emissao = "2018-09-25") {
            return montaNfe(proprio, filial, emissao, itens);
        };
        const auto item = [](const QByteArray &codigo, const QByteArray &codBarra, const QByteArray &descricao,
                             QList<LoteNfe> lotes) {
            return DetNfe{codigo, codBarra, descricao, lotes};
        };
        const QByteArray alprazolam = "7897345002294", clonazepam = "7896543210012";
        const QString nada = "Arquivo nota.xml: " + MsgNadaAImportar;
        const QString inventario = " deve ser maior que a data de fechamento do inventário: 10/01/2018";

        QTest::newRow("compra") << compra({det({{"AB2", "10.0000"}})}) << "" << recebida << QDate() << ""
                                << QStringList{"AB2|2018-10|10"} << QString() << QString();
        // A bonus line described apart is the same item for the writer: one row of 12.
        QTest::newRow("bonificacao descrita a parte")
            << compra({det({{"AB2", "10"}}), det({{"AB2", "2"}}, "CLONAZEPAM 2MG - BONIFICACAO")}) << "" << recebida
            << QDate() << "" << QStringList{"AB2|2018-10|12"} << QString() << QString();
        // A row is one medicine: items of different medicines never merge, whatever their codes.
        QTest::newRow("codigos sem digitos")
            << compra({item("ALPZ-SA", alprazolam, "ALPRAZOLAM", {{"L2611A", "5"}}),
                       item("CLNZ-AV", clonazepam, "CLONAZEPAM", {{"L2611A", "3"}})})
            << "" << recebida << QDate() << ""
            << QStringList{"ALPRAZOLAM|L2611A|2018-10|5", "CLONAZEPAM|L2611A|2018-10|3"} << QString() << QString();
        QTest::newRow("codigos de mesmos digitos")
            << compra({item("A100", alprazolam, "ALPRAZOLAM", {{"L2611A", "5"}}),
                       item("B100", clonazepam, "CLONAZEPAM", {{"L2611A", "3"}})})
            << "" << recebida << QDate() << ""
            << QStringList{"ALPRAZOLAM|L2611A|2018-10|5", "CLONAZEPAM|L2611A|2018-10|3"} << QString() << QString();
        QTest::newRow("dois codigos de barras sob um codigo")
            << compra({item("11", alprazolam, "ALPRAZOLAM", {{"L2611A", "5"}}),
                       item("11", clonazepam, "CLONAZEPAM", {{"L2611A", "3"}})})
            << "" << recebida << QDate() << ""
            << QStringList{"ALPRAZOLAM|L2611A|2018-10|5", "CLONAZEPAM|L2611A|2018-10|3"} << QString() << QString();
        // The same medicine under two codes: two rows, each booked.
        QTest::newRow("um medicamento sob dois codigos")
            << compra({item("A100", "7891", "CLONAZEPAM 2MG", {{"AB2", "5"}}),
                       item("B100", "7891", "CLONAZEPAM 2MG", {{"AB2", "3"}})})
            << "" << recebida << QDate() << "" << QStringList{"AB2|2018-10|8"} << QString() << QString();
        // A bonus line without GTIN is the medicine of the line of its code that has one, listed before or after.
        QTest::newRow("bonificacao sem GTIN antes")
            << compra({item("ZP08", "SEM GTIN", "CLONAZEPAM 2MG BONIFICACAO", {{"ZP0800", "2"}}),
                       item("ZP08", "7891", "CLONAZEPAM 2MG", {{"ZP0800", "10"}})})
            << "" << recebida << QDate() << "" << QStringList{"ZP0800|2018-10|12"} << QString() << QString();
        QTest::newRow("bonificacao sem GTIN depois")
            << compra({item("ZP08", "7891", "CLONAZEPAM 2MG", {{"ZP0800", "10"}}),
                       item("ZP08", "", "CLONAZEPAM 2MG BONIFICACAO", {{"ZP0800", "2"}})})
            << "" << recebida << QDate() << "" << QStringList{"ZP0800|2018-10|12"} << QString() << QString();
        // ... but not when its code carries two bar codes: which medicine it is cannot be told.
        QTest::newRow("sem GTIN num codigo de dois medicamentos")
            << compra({item("11", "SEM GTIN", "BONIFICACAO", {{"L2611A", "2"}}),
                       item("11", alprazolam, "ALPRAZOLAM", {{"L2611A", "5"}}),
                       item("11", clonazepam, "CLONAZEPAM", {{"L2611A", "3"}})})
            << "" << recebida << QDate() << ""
            << QStringList{"ALPRAZOLAM|L2611A|2018-10|5", "CLONAZEPAM|L2611A|2018-10|3"} << QString() << QString();
        // An invoice without fiscal value is refused when read: only its protocol of status 100 or 150 books it.
        const QByteArray emProducao = compra({det({{"AB2", "5"}})});
        const auto semValor = [](const QString &motivo) { return MsgSemValorFiscal.arg(motivo) + "\n\r\n\rnota.xml"; };
        const auto protocolo = [&](const QByteArray &situacao) {
            return editaNfe(emProducao, {{"<cStat>100</cStat>", "<cStat>" + situacao + "</cStat>"}});
        };
        const QByteArray semProtocolo = emProducao.left(emProducao.indexOf("<protNFe")) + "</nfeProc>";
        const QString naoAutorizada = semValor("o arquivo não traz o protocolo de autorização de uso (protNFe); "
                                               "importe o XML da nota autorizada (nfeProc)");
        QTest::newRow("nfeProc sem protocolo")
            << semProtocolo << "" << recebida << QDate() << naoAutorizada << QStringList{} << QString() << QString();
        QTest::newRow("dentro de enviNFe")
            << editaNfe(semProtocolo, {{"<nfeProc ", "<enviNFe "},
                                       {"<NFe>", "<idLote>1</idLote><indSinc>1</indSinc><NFe>"},
                                       {"</nfeProc>", "</enviNFe>"}})
            << "" << recebida << QDate() << naoAutorizada << QStringList{} << QString() << QString();
        QTest::newRow("protocolo de outra nota")
            << editaNfe(emProducao,
                        {{"<chNFe>43180906929383000163550010000000261", "<chNFe>43180906929383000163550010000000262"}})
            << "" << recebida << QDate()
            << semValor("o protocolo de autorização (protNFe) é de outra NF-e (chave "
                        "\"43180906929383000163550010000000262\")")
            << QStringList{} << QString() << QString();
        QTest::newRow("homologacao") << editaNfe(emProducao, {{"</nNF>", "</nNF><tpAmb>2</tpAmb>"}}) << "" << recebida
                                     << QDate()
                                     << semValor("foi emitida em ambiente de homologação (tpAmb 2), SEM VALOR FISCAL")
                                     << QStringList{} << QString() << QString();
        QTest::newRow("cancelada") << protocolo("101") << "" << recebida << QDate()
                                   << semValor("o protocolo de autorização (protNFe) tem a situação 101 (cancelada), e "
                                               "só as situações 100 e 150 autorizam o uso da NF-e")
                                   << QStringList{} << QString() << QString();
        QTest::newRow("denegada") << protocolo("302") << "" << recebida << QDate()
                                  << semValor(
                                         "o protocolo de autorização (protNFe) tem a situação 302 (uso denegado), e "
                                         "só as situações 100 e 150 autorizam o uso da NF-e")
                                  << QStringList{} << QString() << QString();
        QTest::newRow("protocolo sem situacao")
            << protocolo("") << "" << recebida << QDate()
            << semValor("o protocolo de autorização (protNFe) não informa a situação "
                        "(cStat)")
            << QStringList{} << QString() << QString();
        QTest::newRow("autorizada") << protocolo("100") << "" << recebida << QDate() << ""
                                    << QStringList{"AB2|2018-10|5"} << QString() << QString();
        QTest::newRow("autorizada fora de prazo") << protocolo("150") << "" << recebida << QDate() << ""
                                                  << QStringList{"AB2|2018-10|5"} << QString() << QString();
        // More than 990 items are refused while the file is parsed: what follows the item too many is
        // never read (here it is not even well-formed).
        QTest::newRow("991 itens")
            << compra(QList<DetNfe>(991, det({{"AB2", "1"}}))).replace("<total/></infNFe></NFe><protNFe", "<total")
            << "" << recebida << QDate() << MsgItensDemais + "\n\r\n\rnota.xml" << QStringList{} << QString()
            << QString();
        // ... and so are more than 500 batches in one item.
        QList<LoteNfe> lotes;
        for (int i = 0; i < 501; ++i)
            lotes << LoteNfe{"L" + QByteArray::number(i), "1"};
        QTest::newRow("501 lotes num item")
            << compra({det({{"AB2", "1"}}), det(lotes)}).replace("<total/></infNFe></NFe><protNFe", "<total") << ""
            << recebida << QDate() << MsgLotesDemais.arg(2) + "\n\r\n\rnota.xml" << QStringList{} << QString()
            << QString();
        // ... and so are more than 10,000 batches in the whole invoice, each item within its 500.
        QList<DetNfe> muitos;
        for (int i = 0; i < 21; ++i)
            muitos << item(QByteArray::number(100 + i), "7891", "CLONAZEPAM 2MG", lotes.mid(0, 500));
        QTest::newRow("10.500 lotes na nota")
            << compra(muitos) << "" << recebida << QDate() << MsgLotesNotaDemais + "\n\r\n\rnota.xml" << QStringList{}
            << QString() << QString();
        // The user types the batch printed on the box over a batch the supplier wrote too long: the
        // item is stored once, and a later reading knows it as imported.
        QTest::newRow("lote de 37 caracteres corrigido")
            << compra({det({{"LOTE FX2699 FAB 09/2026 VAL 08/2028 X", "6"}})}) << "" << recebida << QDate() << ""
            << QStringList{"FX2699|2018-10|6"} << "FX2699" << QString();
        // An expiry that is not a date is the row's own problem: never merged, never booked without one.
        QTest::newRow("validades que nao sao datas")
            << compra({det({{"AB2", "2", "2028-02-30"}, {"AB2", "3", "2028-13-01"}})}) << "" << recebida << QDate()
            << nada << QStringList{} << QString() << QString();
        QTest::newRow("validade que nao e data ao lado de uma boa")
            << compra({det({{"AB2", "3"}, {"AB3", "2", "2028-02-30"}})}) << "" << recebida << QDate() << ""
            << QStringList{"AB2|2018-10|3"} << QString() << QString();
        // A re-import keeps the note's operation: another one is refused naming both.
        const QByteArray saida = montaNfe(proprio, "11444777000161", "2018-09-25", {det({{"AB1", "5"}})});
        QTest::newRow("venda importada de novo como devolucao")
            << saida << "SPV" << recebida << QDate() << "" << QStringList{"AB1|2018-10|45"} << QString() << "SPD";
        QTest::newRow("devolucao importada de novo como venda")
            << saida << "SPD" << recebida << QDate() << "" << QStringList{"AB1|2018-10|45"} << QString() << "SPV";
        QTest::newRow("lote em caixas diferentes")
            << compra({det({{"ab2", "5"}, {"AB2", "7"}})}) << "" << recebida << QDate() << ""
            << QStringList{"AB2|2018-10|12"} << QString() << QString();
        QTest::newRow("sem cadastro") << compra({det({{"AB2", "5"}}, "X", "7899")}) << "" << recebida << QDate() << nada
                                      << QStringList{} << QString() << QString();
        QTest::newRow("qtde 0") << compra({det({{"AB2", "0"}})}) << "" << recebida << QDate() << nada << QStringList{}
                                << QString() << QString();
        QTest::newRow("quantidade 6,5") << compra({det({{"AB2", "6,5"}})}) << "" << recebida << QDate() << nada
                                        << QStringList{} << QString() << QString();
        QTest::newRow("quantidade -5") << compra({det({{"AB2", "-5"}})}) << "" << recebida << QDate() << nada
                                       << QStringList{} << QString() << QString();
        QTest::newRow("quantidade 1e400") << compra({det({{"AB2", "1e400"}})}) << "" << recebida << QDate() << nada
                                          << QStringList{} << QString() << QString();
        QTest::newRow("soma acima de 999.999") << compra({det({{"AB2", "999999"}, {"ab2", "1"}})}) << "" << recebida
                                               << QDate() << nada << QStringList{} << QString() << QString();
        QTest::newRow("so a linha boa") << compra({det({{"AB2", "3"}, {"AB3", "0"}})}) << "" << recebida << QDate()
                                        << "" << QStringList{"AB2|2018-10|3"} << QString() << QString();
        QTest::newRow("lote longo") << compra({det({{QByteArray(21, 'L'), "3"}})}) << "" << recebida << QDate()
                                    << "Arquivo nota.xml, item CLONAZEPAM 2MG (lote " << QStringList{} << QString()
                                    << QString();
        QTest::newRow("saida sem emissao")
            << transferencia({det({{"AB1", "5"}})}, "") << "" << recebida << QDate()
            << "Arquivo nota.xml: " + MsgEmissaoInvalida << QStringList{} << QString() << QString();
        QTest::newRow("saida com emissao ilegivel")
            << transferencia({det({{"AB1", "5"}})}, "25/09/2018") << "" << recebida << QDate()
            << "Arquivo nota.xml: " + MsgEmissaoInvalida << QStringList{} << QString() << QString();
        // Issued in September, leaving on the date typed in October: October's.
        QTest::newRow("transferencia") << transferencia({det({{"AB1", "5"}})}) << "" << recebida << QDate() << ""
                                       << QStringList{"AB1|2018-10|45"} << QString() << QString();
        // Received on the inventory's own day: the books start the day after.
        QTest::newRow("recebida no dia do inventario")
            << compra({det({{"AB2", "5"}})}, "2018-01-05") << "" << QDate(2018, 1, 10) << QDate()
            << "A DATA DO RECEBIMENTO" + inventario << QStringList{} << QString() << QString();
        QTest::newRow("recebida antes da emissao")
            << compra({det({{"AB2", "5"}})}) << "" << QDate(2018, 9, 24) << QDate() << MsgRecebimentoAntesEmissao
            << QStringList{} << QString() << QString();
        QTest::newRow("recebida amanha") << compra({det({{"AB2", "5"}})}) << "" << QDate(2018, 10, 11) << QDate()
                                         << MsgDataFutura << QStringList{} << QString() << QString();
        QTest::newRow("recebida no periodo aceito")
            << compra({det({{"AB2", "5"}})}) << "" << QDate(2018, 9, 30) << QDate(2018, 9, 30)
            << "A DATA DO RECEBIMENTO deve ser maior que a data da última "
               "transmissão aceita, 30/09/2018"
            << QStringList{} << QString() << QString();
        // A transfer exit goes to ANVISA on its exit, the date typed: the rules judge that date.
        QTest::newRow("transferencia saindo antes do inventario")
            << transferencia({det({{"AB1", "5"}})}, "2018-01-05") << "" << QDate(2018, 1, 9) << QDate()
            << "A data da SAÍDA" + inventario << QStringList{} << QString() << QString();
        QTest::newRow("transferencia saindo no periodo aceito")
            << transferencia({det({{"AB1", "5"}})}) << "" << QDate(2018, 9, 29) << QDate(2018, 9, 30)
            << "A data da SAÍDA deve ser maior que a data da última transmissão aceita pela Anvisa, 30/09/2018"
            << QStringList{} << QString() << QString();
        // A sale to a supplier is a distributor's sale: its exit, the date typed, goes to ANVISA.
        QTest::newRow("venda com saida no periodo aceito")
            << montaNfe(proprio, "11444777000161", "2018-09-25", {det({{"AB1", "5"}})}) << "SPV" << QDate(2018, 9, 29)
            << QDate(2018, 9, 30)
            << "A data da VENDA deve ser maior que a data da última transmissão aceita pela Anvisa, 30/09/2018"
            << QStringList{} << QString() << QString();
    }
    void casos()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, codigo);
        QFETCH(QDate, digitada);
        QFETCH(QDate, aceitaAte);
        QFETCH(QString, recusa);
        QFETCH(QStringList, livro);
        QFETCH(QString, lote);
        QFETCH(QString, reimportaComo);
        Clock::set(QDateTime(QDate(2018, 10, 10), QTime(9, 0)));
        const auto limpa = qScopeGuard([] { Clock::reset(); });
        m_fx->inventario(m_produto, "AB1", 50);
        if (aceitaAte.isValid())
            m_fx->transmissao(aceitaAte.addDays(1 - aceitaAte.day()), aceitaAte, "M", {{"SIT_ACEITO", "S"}});
        RecalculaEstoque(0);
        const QStringList antes = tudo();
        const QStringList linhasAntes = ledgerLines(m_fx->db());
        Importacao imp;
        try {
            imp = le(xml, "58716523000119", digitada, codigo);
            if (!lote.isEmpty())
                for (Linha &l : imp.linhas)
                    l.numLote = lote;
            importa(m_fx->db(), imp, "/pasta/nota.xml");
            QVERIFY2(recusa.isEmpty(), "imported");
        } catch (const Error &e) { // refused when read (LeituraInvalida) or by the gate (ImportacaoRecusada)
            QVERIFY2(!recusa.isEmpty() && e.message().startsWith(recusa), qPrintable(e.message()));
            QCOMPARE(tudo(), antes);
            return;
        }
        // The lines of the medicine of bar code 7891 without its name, the others' with it.
        QStringList novas;
        for (const QString &l : ledgerLines(m_fx->db()))
            if (!linhasAntes.contains(l)) {
                const QString nome = m_outros.value(l.section(u'|', 0, 0).toInt());
                novas << (nome.isEmpty() ? QString() : nome + u'|') + l.section(u'|', 1);
            }
        QCOMPARE(novas, livro);
        ledgerIgualAoRecalculo();

        // Read again: every row it imported shows "Importado", each on its own row; imported again, it
        // adds nothing and says so.
        const QVector<Linha> primeira = imp.linhas;
        imp = le(xml, "58716523000119", digitada, codigo);
        QCOMPARE(imp.linhas.size(), primeira.size());
        for (qsizetype i = 0; i < imp.linhas.size(); ++i)
            QCOMPARE(imp.linhas[i].situacao, primeira[i].importavel() ? SitMig : primeira[i].situacao);
        const QStringList depois = tudo();
        if (!reimportaComo.isEmpty()) {
            imp.codigo = reimportaComo;
            try {
                importa(m_fx->db(), imp, "/pasta/nota.xml");
                QFAIL("imported again as another operation");
            } catch (const importgate::ImportacaoRecusada &e) {
                const auto nome = [](const QString &c) {
                    return QString::fromUtf8(movement::kindOf(c)->label) + " (" + c + ")";
                };
                QCOMPARE(e.message(),
                         "Arquivo nota.xml: " + MsgOperacaoDiferente.arg(nome(codigo), nome(reimportaComo)));
            }
            QCOMPARE(tudo(), depois);
            return;
        }
        const ResultadoImportacao r = importa(m_fx->db(), imp, "/pasta/nota.xml");
        QCOMPARE(r.itensGravados, 0);
        QCOMPARE(tudo(), depois);
        QVERIFY2(MsgResultadoImportacao(r, MsgSucessoMovido, imp.linhas)
                     .startsWith(MsgNadaAcrescentado + "\n\r\n\r" + MsgArquivoMovido),
                 qPrintable(MsgResultadoImportacao(r, MsgSucessoMovido, imp.linhas)));
    }

    // A sale to a CNPJ registered as a laboratory names that person: a sale on prescription's kind, which
    // the books date by its invoice. The gate judges that date, not the exit typed (inventory of
    // 10/01/2018; today 10/10/2018).
    void vendaAPessoaJaCadastrada_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QByteArray>("emissao");
        QTest::addColumn<QDate>("digitada");
        QTest::addColumn<QDate>("aceitaAte");
        QTest::addColumn<QString>("livro"); // the ledger line added; empty: refused
        QTest::newRow("laboratório, emitida no período aceito")
            << "LAB" << QByteArray("2018-09-25") << QDate(2018, 10, 2) << QDate(2018, 9, 30) << QString();
        QTest::newRow("laboratório, emitida antes do inventário")
            << "LAB" << QByteArray("2018-01-05") << QDate(2018, 1, 12) << QDate() << QString();
        QTest::newRow("laboratório, emitida depois do período aceito")
            << "LAB" << QByteArray("2018-10-01") << QDate(2018, 10, 2) << QDate(2018, 9, 30) << "AB1|2018-10|45";
        // A supplier: a distributor's sale, dated by its exit.
        QTest::newRow("fornecedor, emitida no período aceito")
            << "FOR" << QByteArray("2018-09-25") << QDate(2018, 10, 2) << QDate(2018, 9, 30) << "AB1|2018-10|45";
    }
    void vendaAPessoaJaCadastrada()
    {
        QFETCH(QString, categoria);
        QFETCH(QByteArray, emissao);
        QFETCH(QDate, digitada);
        QFETCH(QDate, aceitaAte);
        QFETCH(QString, livro);
        Clock::set(QDateTime(QDate(2018, 10, 10), QTime(9, 0)));
        const auto limpa = qScopeGuard([] { Clock::reset(); });
        m_fx->inventario(m_produto, "AB1", 50);
        m_fx->db().exec("INSERT INTO PESSOA (NUM_CPF_CNPJ, COD_CATEGORIA_PESSOA, NOM_PESSOA) VALUES (?, ?, 'Lab')",
                        {"11444777000161", categoria});
        if (aceitaAte.isValid())
            m_fx->transmissao(aceitaAte.addDays(1 - aceitaAte.day()), aceitaAte, "M", {{"SIT_ACEITO", "S"}});
        RecalculaEstoque(0);
        const QStringList antes = tudo();
        const QByteArray xml =
            montaNfe("58716523000119", "11444777000161", emissao, {DetNfe{"1", "7891", "X", {{"AB1", "5"}}}});
        const Importacao imp = le(xml, "58716523000119", digitada, "SPV");
        QCOMPARE(categoriaDaNota(m_fx->db(), imp), categoria);
        try {
            importa(m_fx->db(), imp, "/pasta/nota.xml");
            QVERIFY2(!livro.isEmpty(), "imported");
        } catch (const importgate::ImportacaoRecusada &e) {
            QVERIFY2(livro.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDate::fromString(QString::fromLatin1(emissao), Qt::ISODate)
                                              .toString(QStringLiteral("dd/MM/yyyy"))),
                     qPrintable(e.message()));
            QCOMPARE(tudo(), antes);
            return;
        }
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|").arg(m_produto) + livro));
        ledgerIgualAoRecalculo();
    }

    // The success message tells what was left out, and why.
    void resumoDoQueFicouDeFora()
    {
        const QByteArray xml = montaNfe(
            "06929383000163", "58716523000119", "2018-09-25",
            {DetNfe{"11", "7891", "A", {{"AB2", "3"}, {"AB3", "0"}, {"AB4", "6,5"}}},
             DetNfe{"12", "7899", "B", {{"AB5", "1"}}}, DetNfe{"11", "7899", "C", {{"AB6", "1"}}},
             DetNfe{"11", "SEM GTIN", "D", {{"AB7", "1"}}}, DetNfe{"13", "7891", "E", {{"AB8", "1", "2028-02-30"}}}});
        const Importacao imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(resumoNaoImportados(imp.linhas),
                 "6 item(ns) da Nota Fiscal não foram importados: 2 sem cadastro (código de barras não cadastrado ou "
                 "cancelado); 1 sem código de barras, sob um código de produto com mais de um na nota; 1 com "
                 "quantidade 0; 1 com quantidade inválida; 1 com validade que não é uma data.");
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 1);
    }

    // The hint says which date goes to ANVISA.
    void hintDaData()
    {
        QCOMPARE(hintDataMovimentacao("EPC", "FOR"), HintDataMovimentacao);
        QCOMPARE(hintDataMovimentacao("SPD", "FOR"), HintDataMovimentacao);
        // A transfer exit and a sale to a supplier (a distributor's sale): booked and sent on their exit date.
        QCOMPARE(hintDataMovimentacao("SPT", "FIL"), HintDataMovimentacao);
        QCOMPARE(hintDataMovimentacao("SPV", "FOR"), HintDataMovimentacao);
    }

    void arquivoVaiParaProcessadas()
    {
        const QString pasta = m_fx->pasta().path() + "nfe/";
        QDir().mkpath(pasta + "processadas");
        writeFile(pasta + "a.xml", "novo");
        writeFile(pasta + "processadas/a.xml", "velho");
        QCOMPARE(moveParaProcessadas(pasta + "a.xml", pasta), MsgSucessoMovido);
        QCOMPARE(readFile(pasta + "processadas/a.xml"), QByteArray("novo"));
        QVERIFY(!QFile::exists(pasta + "a.xml"));
        QCOMPARE(moveParaProcessadas(pasta + "processadas/a.xml", pasta), MsgSucesso);
        QVERIFY(QFile::exists(pasta + "processadas/a.xml"));
    }
};

QTEST_GUILESS_MAIN(TestNfeImportacao)
#include "tst_nfe_importacao.moc"
