#include "frame/global.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"
#include "frame/Funcoes.h"
#include "stock/ImportacaoNfe.h"
#include "LedgerTestSupport.h"
#include "NfeAmostras.h"
#include "testsupport/FixtureDb.h"

#include <QtTest>

using namespace nfe;

// The NF-e writer on a fixture database: one unit per invoice, re-imports that add only what is
// missing, exits checked against the stock, the dates the ledger books on, and the processed folder.
class TestNfeImportacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    int m_produto = 0;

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
        m_produto = m_fx->produto("Clonazepam 2mg", {}, "2", {{"COD_BARRA", "7891"}, {"COD_UNIDADE_MEDIDA", QVariant()}});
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
        QCOMPARE(m_fx->db().scalar("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_produto}).toInt(), 1);
        QCOMPARE(ledgerLines(m_fx->db()),
                 QStringList({QStringLiteral("%1|AB1234|2018-10|6").arg(m_produto),
                              QStringLiteral("%1|AB1299|2018-10|4").arg(m_produto)}));
        ledgerIgualAoRecalculo();

        // Again: every row is "Mig" and nothing doubles, whatever date is typed.
        imp = le(amostra(), "58716523000119", QDate(2018, 11, 5));
        QVERIFY(std::all_of(imp.linhas.begin(), imp.linhas.end(), [](const Linha &l) { return l.situacao == SitMig; }));
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);

        // A second batch of the same medicine and expiry is still imported.
        imp = le(amostra({{"</rastro>\n                    <med>",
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
        QTest::addColumn<bool>("gravadoAntes");
        QTest::newRow("lote") << amostra() << 0 << "AB1235" << "" << false;
        QTest::newRow("validade") << amostra() << 1 << "" << "30/04/2026" << false;
        QTest::newRow("validade ilegivel na nota") << amostra({{"<dVal>2026-03-31", "<dVal>31/03/2026"}}) << 1 << ""
                                                   << "31/03/2026" << false;
        // Items written before the invoice's batch and expiry were kept are known by the booked ones.
        QTest::newRow("item gravado antes") << amostra() << 0 << "" << "" << true;
    }
    void correcaoAntesDeImportar()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, linha);
        QFETCH(QString, lote);
        QFETCH(QString, validade);
        QFETCH(bool, gravadoAntes);
        Importacao imp = le(xml, "58716523000119", QDate(2018, 10, 2));
        QCOMPARE(imp.linhas.size(), 2);
        Linha &l = imp.linhas[linha];
        if (!lote.isEmpty())
            l.numLote = lote;
        if (!validade.isEmpty())
            l.validade = QDate::fromString(validade, "dd/MM/yyyy");
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 2);
        if (gravadoAntes)
            m_fx->db().exec("UPDATE NOTA_FISCAL_ITEM SET NUM_LOTE_NFE = NULL, DAT_VALIDADE_NFE = NULL");
        QCOMPARE(m_fx->db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_PRODUTO = ? AND DAT_VALIDADE = ?",
                                   {l.numLote, l.validade}).toInt(), 1);
        const QStringList livro = ledgerLines(m_fx->db());

        imp = le(xml, "58716523000119", QDate(2018, 11, 5));
        for (const Linha &lida : imp.linhas)
            QCOMPARE(situacaoTexto(lida), QStringLiteral("Importado"));
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 2);
        QCOMPARE(ledgerLines(m_fx->db()), livro);
        ledgerIgualAoRecalculo();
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
        // A transfer exit books on its invoice date, as the exit window does.
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|AB1299|2018-09|1").arg(m_produto)));
        ledgerIgualAoRecalculo();
    }

    void devolucaoPassaAVenda()
    {
        const QByteArray xml = amostra({{"<CNPJ>58716523000119", "<CNPJ>11444777000161"}});
        m_fx->inventario(m_produto, "AB1234", 20);
        m_fx->inventario(m_produto, "AB1299", 20);
        RecalculaEstoque(0);
        Importacao imp = le(xml, "06929383000163", QDate(2018, 10, 20), "SPD");
        QVERIFY(imp.classificacao.escolheOperacao);
        importa(m_fx->db(), imp);
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|AB1234|2018-10|14").arg(m_produto)));
        // The found note becomes a sale to that company, which books on its exit as the return did:
        // its items stay in the exit's month, and the ledger equals a rebuild.
        imp = le(xml, "06929383000163", QDate(2018, 10, 20), "SPV");
        QCOMPARE(importa(m_fx->db(), imp).itensGravados, 0);
        QCOMPARE(m_fx->db().scalar("SELECT COD_TIPO_OPERACAO_NF FROM NOTA_FISCAL").toString(), QStringLiteral("SPV"));
        QVERIFY(ledgerLines(m_fx->db()).contains(QStringLiteral("%1|AB1234|2018-10|14").arg(m_produto)));
        ledgerIgualAoRecalculo();
        // The date a re-import books on is the found note's own exit.
        QCOMPARE(dataDoLivro(imp, notaExistente(m_fx->db(), imp.nota.chave)), QDate(2018, 10, 20));
    }

    void datas_data()
    {
        QTest::addColumn<QDate>("digitada");
        QTest::addColumn<QDate>("livro");
        QTest::addColumn<QString>("mensagem");
        const QDate hoje(2024, 5, 10);
        const QString fechamento = " deve ser maior que a data de fechamento do inventário :10/01/2024";
        QTest::newRow("hoje") << hoje << hoje << "";
        QTest::newRow("igual a transmissao") << QDate(2024, 3, 31) << QDate(2024, 3, 31)
                                             << MsgDataAposTransmissao + "31/03/2024";
        QTest::newRow("amanha") << hoje.addDays(1) << hoje.addDays(1) << MsgDataFutura;
        QTest::newRow("invalida") << QDate() << QDate() << MsgDataTransacaoInvalida;
        QTest::newRow("nota ja transmitida") << QDate(2024, 4, 5) << QDate(2024, 3, 2)
                                             << MsgDataAposTransmissao + "31/03/2024";
        QTest::newRow("antes do inventario") << QDate(2024, 4, 5) << QDate(2023, 12, 2) << "A DATA DO RECEBIMENTO" + fechamento;
    }
    void datas()
    {
        QFETCH(QDate, digitada);
        QFETCH(QDate, livro);
        CadastroModelo::DatasReferencia d{QDate(2024, 1, 10), QDate(2024, 3, 31), QDate(2024, 3, 31)};
        // The inventory check alone: no transmission yet.
        if (QTest::currentDataTag() == QByteArray("antes do inventario"))
            d.ultimaTransmissaoAceita = {};
        QTEST(verificaData(digitada, livro, d, QDate(2024, 5, 10), "EPC"), "mensagem");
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
