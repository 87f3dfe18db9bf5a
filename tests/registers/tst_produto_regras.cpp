/*
 * Checks the functions behind the medicine register and pickers directly on a fixture database:
 * DCB code padding, save checks, movement locks and delete references, mapping of the maker's
 * answer, bulk marking, the default-values script, the pickers' SQL and the helpers that position
 * and colour their rows. init rebuilds the database for every test with four products: alprazolam
 * (DCB 90001, batch L1 at 0 and L2 in two months), amoxicilina, D'Ávila and a cancelled product
 * with no stock. Statement tests run the built SQL with its bound values and compare the rows as
 * "name|batch" strings.
 */
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "registers/LocalizarCodigo.h"
#include "registers/LocalizarProduto.h"
#include "registers/Produto.h"
#include "testsupport/FixtureDb.h"

#include <QFile>
#include <QtTest>

// The medicine register's rules and the pickers' statements on an installed database, without
// windows.
class TestProdutoRegras : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Keys from init; m_semLote has no stock row and so shows only where every product is listed.
    int m_alprazolam = 0, m_amoxicilina = 0, m_davila = 0, m_semLote = 0;

    // "name|batch" of every row of a statement, in order.
    QStringList linhas(const SqlComValores &sql, const QString &campoNome = QStringLiteral("DES_PRODUTO"),
                       const QString &campoLote = QStringLiteral("NUM_LOTE"))
    {
        // Runs the statement with its bound values; a null column, such as the batch of a product
        // without stock, gives nothing after the bar.
        Query q(sql.sql, sql.valores);
        q.open(m_fx->db());
        QStringList r;
        for (int i = 0; i < q.recordCount(); ++i)
            r << q.value(i, campoNome).toString() + u'|' + q.value(i, campoLote).toString();
        return r;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        // The codes these tests name, whatever the shipped list holds.
        m_fx->db().exec("DELETE FROM DCB WHERE COD_DCB IN ('00012', '90001')");
        m_fx->insere("DCB", {{"COD_DCB", "90001"}, {"DES_DCB", "ALPRAZOLAM"}, {"SIT_CANCELADO", "N"}});
        m_alprazolam = m_fx->produto("ALPRAZOLAM", "1.0001.0001.001-1", "2",
                                     {{"COD_BARRA", "7890000000001"}, {"COD_DCB", "90001"}});
        m_amoxicilina = m_fx->produto("AMOXICILINA", "1.0002.0002.002-2", "1", {{"COD_BARRA", "7890000000002"}});
        // The apostrophe and accent exercise the searches' quoting and accent handling.
        m_davila = m_fx->produto("D'ÁVILA XAROPE", "1.0003.0003.003-3", "2");
        m_semLote = m_fx->produto("SEM LOTE", "1.0004.0004.004-4", "2", {{"SIT_CANCELADO", "S"}});
        m_fx->estoque(m_alprazolam, "L1", 2026, 1, 0);
        m_fx->estoque(m_alprazolam, "L2", 2026, 1, 5);
        // L2 has two months, 5 then 4; the pickers report 4, the later month, and the entry
        // picker's sum 0 + 4 + 7 = 11 uses it too.
        m_fx->estoque(m_alprazolam, "L2", 2026, 2, 4);
        m_fx->estoque(m_amoxicilina, "A1", 2026, 1, 3);
        m_fx->estoque(m_davila, "D1", 2026, 1, 2);
    }
    void cleanup() { m_fx.reset(); }

    // ---- DCB codes ----

    void dcbCodes_data()
    {
        // CodigoDcbProduto pads a whole non-negative number to five digits ("12" gives 00012, " 7
        // " gives 00007) and gives empty for blank or invalid text, where CodigoDcbCadastro gives
        // 00000.
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cadastro");
        QTest::newRow("padded") << "12" << "00012" << "00012";
        QTest::newRow("blanks") << " 7 " << "00007" << "00007";
        QTest::newRow("empty") << "" << "" << "00000";
        QTest::newRow("not a number") << "1a" << "" << "00000";
        QTest::newRow("negative") << "-5" << "" << "00000";
    }
    void dcbCodes()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, produto);
        QFETCH(QString, cadastro);
        QCOMPARE(CodigoDcbProduto(digitado), produto);
        QCOMPARE(CodigoDcbCadastro(digitado), cadastro);
    }

    // ---- Save and delete ----

    void saveRules_data()
    {
        // An empty mensagem means the save passes; classeGravada is the class handed back to save,
        // kept with an unknown DCB and set to 2 for a distributor without one.
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("dcb");
        QTest::addColumn<QString>("classe");
        QTest::addColumn<bool>("distribuidor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("classeGravada");
        QTest::newRow("valid") << qint64(0) << "1.0009.0009.009-9" << "90001" << "1" << false << "" << "1";
        QTest::newRow("unknown DCB") << qint64(0) << "1.0009.0009.009-9" << "00012" << "1" << false << MsgDcbNaoExiste << "1";
        QTest::newRow("no class") << qint64(0) << "1.0009.0009.009-9" << "" << "" << false << MsgInformeClasse << "";
        QTest::newRow("distributor class") << qint64(0) << "1.0009.0009.009-9" << "" << "" << true << "" << "2";
        QTest::newRow("duplicate registration")
            << qint64(0) << "1.0002.0002.002-2" << "" << "2" << false
            << "Número de registro 1.0002.0002.002-2 já cadastrado para o produto AMOXICILINA 10 MG COM CT BL X 30"
            << "2";
    }
    void saveRules()
    {
        QFETCH(qint64, seq);
        QFETCH(QString, registro);
        QFETCH(QString, dcb);
        QFETCH(QString, classe);
        QFETCH(bool, distribuidor);
        QFETCH(QString, mensagem);
        QFETCH(QString, classeGravada);
        // Seq 0 is a product not yet saved, so no row is left out of the duplicate check.
        const VerificacaoProduto v = VerificaGravacaoProduto(m_fx->db(), {seq, registro, dcb, classe}, distribuidor);
        QCOMPARE(v.mensagem, mensagem);
        QCOMPARE(v.classe, classeGravada);
        // The product itself does not hold its own registration against it.
        QVERIFY(VerificaGravacaoProduto(m_fx->db(), {m_amoxicilina, "1.0002.0002.002-2", "", "1"}, false).mensagem.isEmpty());
    }

    void registrationDigits()
    {
        // 1, 0002, 0002, 002 and 2 make 13 digits; dropping the last leaves 12.
        QVERIFY(RegistroCom13Digitos("1.0002.0002.002-2"));
        QVERIFY(!RegistroCom13Digitos("1.0002.0002.002-"));
        QVERIFY(!RegistroCom13Digitos(""));
    }

    void lockAndDeleteFollowMovements()
    {
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora", "11222333000181");
        const int nota = m_fx->nota("EPC", fornecedor, QDate(2026, 1, 5), QDate(2026, 1, 5));
        m_fx->item(nota, m_alprazolam, "L2", 5);
        m_fx->perda(m_amoxicilina, "A1", 1, QDate(2026, 1, 6));
        m_fx->inventario(m_davila, "D1", 2);
        // Items lock registration and unit; a loss alone does not.
        QCOMPARE(ItensDoProduto(m_fx->db(), m_alprazolam), 1);
        QCOMPARE(ItensDoProduto(m_fx->db(), m_amoxicilina), 0);
        // Items, losses and inventory rows each refuse the delete.
        QVERIFY(ProdutoReferenciado(m_fx->db(), m_alprazolam));
        QVERIFY(ProdutoReferenciado(m_fx->db(), m_amoxicilina));
        QVERIFY(ProdutoReferenciado(m_fx->db(), m_davila));
        // The cancelled product has no item, loss or inventory row.
        QVERIFY(!ProdutoReferenciado(m_fx->db(), m_semLote));
        QCOMPARE(MensagemBloqueioProduto("Ana"),
                 QString("Ana!\n\r\n\rOs campos:\n\r1) Nº do Registro no Ministério da Saúde;\n\r2) Unidade de Medida;\n\r\n\r"
                         "não poderão ser alterados porque o medicamento possui movimentação."));
    }

    // ---- Remote answer ----

    void makersAnswerMapping()
    {
        ctGetMedicamentoReturn r;
        r.des_medicamento = "CLONAZEPAM";
        r.des_apresentacao = "2 MG COM CT X 30";
        r.cod_dcb = "02378";
        r.sit_bmpo = "S";
        r.tip_classe_terapeutica = "1";
        r.cod_unidade_medida = "CP";
        QVariantMap c = CamposMedicamentoRemoto(r);
        QCOMPARE(c.value("DES_PRODUTO").toString(), QString("CLONAZEPAM"));
        // SEQ_TIPO_PRODUTO 1 is set though the answer has no such field.
        QCOMPARE(c.value("SEQ_TIPO_PRODUTO").toInt(), 1);
        QCOMPARE(c.value("COD_DCB").toString(), QString("02378"));
        QCOMPARE(c.value("SIT_BMPO").toString(), QString("S"));
        // The answer's class is never copied: the user chooses it.
        QVERIFY(!c.contains("TIP_CLASSE_TERAPEUTICA"));
        QVERIFY(!c.contains("COD_UNIDADE_MEDIDA"));   // not one of the register's numbered units
        QVERIFY(!c.contains("COD_BARRA"));
        QVERIFY(!c.contains("SIT_ANVISA"));
        // A numeric unit code is kept.
        r.cod_unidade_medida = "2";
        c = CamposMedicamentoRemoto(r);
        QCOMPARE(c.value("COD_UNIDADE_MEDIDA").toInt(), 2);
    }

    // ---- Marking and the default-values script ----

    void bulkMarkingChangesOnlyTheKeptRows()
    {
        // Only the listed keys change; amoxicilina stays unmarked.
        MarcaProdutos(m_fx->db(), "SIT_BMPO", "S", {m_alprazolam, m_davila});
        QCOMPARE(m_fx->db().scalar("SELECT group_concat(SEQ_PRODUTO) FROM PRODUTO WHERE SIT_BMPO = 'S'").toString(),
                 QString("%1,%2").arg(m_alprazolam).arg(m_davila));
        MarcaProdutos(m_fx->db(), "COD_DCB", "90001", {m_davila});
        QCOMPARE(m_fx->db().scalar("SELECT COD_DCB FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_davila}).toString(), QString("90001"));
        // A column argument that is not a single column name throws Error.
        QVERIFY_THROWS_EXCEPTION(Error, MarcaProdutos(m_fx->db(), "DES_PRODUTO = 'x', SIT_BMPO", "S", {m_davila}));
        QCOMPARE(PerguntaMarcarTodos(true, "BMPO ?"), QString("Deseja <B>MARCAR</B> todos os medicamentos da coluna BMPO ??"));
    }

    void defaultScriptRunsWholeOrNothing()
    {
        const QString arquivo = m_fx->pasta().file(ArquivoScriptPadrao);
        auto grava = [&](const QByteArray &texto) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto);
        };
        grava("UPDATE PRODUTO SET SIT_RMNRA = 'S';\n\nUPDATE PRODUTO SET NADA = 1\nUPDATE PRODUTO SET SIT_BMPO = 'S'\nX\n");
        ResultadoScript r = ExecutaScriptPadrao(m_fx->db(), arquivo);
        QVERIFY(r.encontrado);
        QVERIFY(!r.aplicado);
        QCOMPARE(r.erros.size(), 2);
        QVERIFY(r.erros[0].startsWith("Erro na linha 3: UPDATE PRODUTO SET NADA = 1"));
        QVERIFY(r.erros[1].startsWith("Erro na linha 5: X"));
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PRODUTO WHERE SIT_RMNRA = 'S' OR SIT_BMPO = 'S'").toInt(), 0);

        // CRLF endings work; all 4 products, the cancelled one included, get both flags.
        grava("UPDATE PRODUTO SET SIT_RMNRA = 'S'\r\nUPDATE PRODUTO SET SIT_BMPO = 'S'\r\n");
        r = ExecutaScriptPadrao(m_fx->db(), arquivo);
        QVERIFY(r.aplicado);
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PRODUTO WHERE SIT_RMNRA = 'S' AND SIT_BMPO = 'S'").toInt(), 4);
        // A missing file reports encontrado false.
        QVERIFY(!ExecutaScriptPadrao(m_fx->db(), arquivo + "x").encontrado);
    }

    // ---- Product-and-batch picker ----

    void pickerList_data()
    {
        QTest::addColumn<QString>("sentido");
        QTest::addColumn<QString>("movimento");
        QTest::addColumn<QString>("receituario");
        QTest::addColumn<bool>("semEstoque");
        QTest::addColumn<bool>("distribuidor");
        QTest::addColumn<QString>("substring");
        QTest::addColumn<QStringList>("esperado");
        // subNenhum is a null QString; pickerList turns any non-null substring into an
        // any-position search.
        const QString subNenhum;
        QTest::newRow("exit, with stock") << "S" << "SPT" << "" << false << false << subNenhum
                                          << QStringList{"ALPRAZOLAM|L2", "AMOXICILINA|A1", "D'ÁVILA XAROPE|D1"};
        QTest::newRow("exit, batches at zero shown")
            << "S" << "SPT" << "" << true << false << subNenhum
            << QStringList{"ALPRAZOLAM|L1", "ALPRAZOLAM|L2", "AMOXICILINA|A1", "D'ÁVILA XAROPE|D1"};
        // Direction E lists every product, even the cancelled one with no batch, giving "SEM
        // LOTE|".
        QTest::newRow("report, every product")
            << "E" << "" << "" << true << false << subNenhum
            << QStringList{"ALPRAZOLAM|L1", "ALPRAZOLAM|L2", "AMOXICILINA|A1", "D'ÁVILA XAROPE|D1", "SEM LOTE|"};
        // Prescription type 5 keeps only amoxicilina, the class-1 product; type 1 keeps the
        // class-2 products with stock.
        QTest::newRow("sale, antimicrobial prescription") << "S" << "SPV" << "5" << true << false << subNenhum
                                                          << QStringList{"AMOXICILINA|A1"};
        QTest::newRow("sale, other prescription") << "S" << "SPV" << "1" << false << false << subNenhum
                                                  << QStringList{"ALPRAZOLAM|L2", "D'ÁVILA XAROPE|D1"};
        // For a loss the zero-stock flag is ignored and L1 stays out.
        QTest::newRow("loss never lists zero") << "S" << "SPP" << "" << true << false << subNenhum
                                               << QStringList{"ALPRAZOLAM|L2", "AMOXICILINA|A1", "D'ÁVILA XAROPE|D1"};
        // Distributor mode leaves out amoxicilina.
        QTest::newRow("distributor") << "S" << "SPT" << "" << false << true << subNenhum
                                     << QStringList{"ALPRAZOLAM|L2", "D'ÁVILA XAROPE|D1"};
        QTest::newRow("substring with apostrophe") << "S" << "SPT" << "" << false << false << "d'ávila"
                                                   << QStringList{"D'ÁVILA XAROPE|D1"};
        QTest::newRow("substring matching nothing") << "S" << "SPT" << "" << false << false << "nada" << QStringList{};
    }
    void pickerList()
    {
        QFETCH(QString, sentido);
        QFETCH(QString, movimento);
        QFETCH(QString, receituario);
        QFETCH(bool, semEstoque);
        QFETCH(bool, distribuidor);
        QFETCH(QString, substring);
        QFETCH(QStringList, esperado);
        FiltroLocalizarProduto f;
        f.sentido = sentido;
        f.tipoMovimento = movimento;
        f.tipoReceituario = receituario;
        f.mostrarSemEstoque = semEstoque;
        f.distribuidor = distribuidor;
        // isNull, not isEmpty, tells subNenhum apart from a given text.
        f.qualquerPosicao = !substring.isNull();
        f.texto = substring;
        QCOMPARE(linhas(SqlLocalizarProduto(f)), esperado);
    }

    void expiryIsTheEarliestDateOfTheBatch()
    {
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora", "11222333000181");
        const int compra = m_fx->nota("EPC", fornecedor, QDate(2026, 1, 5), QDate(2026, 1, 5));
        // The batch is written as l2 and still counts for L2.
        m_fx->item(compra, m_alprazolam, "l2", 5, {{"DAT_VALIDADE", "2027-03-01"}});
        const int venda = m_fx->nota("SPV", fornecedor, QDate(2026, 1, 5), QDate(2026, 1, 5));
        m_fx->item(venda, m_alprazolam, "L2", 1, {{"DAT_VALIDADE", "2020-01-01"}});   // not an entry
        m_fx->inventario(m_alprazolam, "L2", 2, {{"DAT_VALIDADE", "2027-05-01"}});
        FiltroLocalizarProduto f;
        f.sentido = "S";
        // comValidade adds CALC_DAT_VALIDADE, the earliest entry expiry of the batch: the
        // purchase's 2027-03-01 against the inventory's 2027-05-01.
        f.comValidade = true;
        const SqlComValores sql = SqlLocalizarProduto(f);
        Query q(sql.sql, sql.valores);
        q.open(m_fx->db());
        // 3 rows: L2, A1 and D1; L1 at zero stays out.
        QCOMPARE(q.recordCount(), 3);
        const ProdutoEscolhido p = LeProdutoEscolhido([&](const QString &c) { return q.value(0, c); });
        QCOMPARE(p.NUM_LOTE, QString("L2"));
        QCOMPARE(p.ESTOQUE.toInt(), 4);
        QCOMPARE(p.CALC_DAT_VALIDADE, QDate(2027, 3, 1));
        QCOMPARE(p.PRODUTO_APRESENTACAO, QString("ALPRAZOLAM 10 MG COM CT BL X 30"));
        // Amoxicilina's A1 has no dated entry, so its expiry is null.
        QVERIFY(q.value(1, "CALC_DAT_VALIDADE").isNull());
        // CorDaValidade(expiry, today): expired on the day itself, near 10 days ahead, valid from
        // 11 days ahead.
        QCOMPARE(CorDaValidade(QDate(2026, 3, 1), QDate(2026, 3, 1)), CorValidade::Vencida);
        QCOMPARE(CorDaValidade(QDate(2026, 3, 11), QDate(2026, 3, 1)), CorValidade::Proxima);
        QCOMPARE(CorDaValidade(QDate(2026, 3, 12), QDate(2026, 3, 1)), CorValidade::Valida);
    }

    void entryPickerSumsBatchesAndListsCancelled()
    {
        // L3 with 7 makes 0 + 4 + 7 = 11; the cancelled product is listed with an empty quantity.
        m_fx->estoque(m_alprazolam, "L3", 2026, 1, 7);
        const SqlComValores sql = SqlLocalizarProdutoEntrada(false, {});
        QCOMPARE(linhas(sql, "PRODUTO_APRESENTACAO", "QTD_ESTOQUE"),
                 (QStringList{"ALPRAZOLAM 10 MG COM CT BL X 30|11", "AMOXICILINA 10 MG COM CT BL X 30|3",
                              "D'ÁVILA XAROPE 10 MG COM CT BL X 30|2", "SEM LOTE 10 MG COM CT BL X 30|"}));
        // With the first argument true the trimmed text matches inside the name.
        QCOMPARE(linhas(SqlLocalizarProdutoEntrada(true, " xarope "), "PRODUTO_APRESENTACAO", "DES_UNIDADE_MEDIDA"),
                 QStringList{"D'ÁVILA XAROPE 10 MG COM CT BL X 30|Caixa(s)"});
    }

    void choosingAndPositioning()
    {
        // An entry picks even without stock; an exit needs stock above zero, and null counts as
        // none.
        QVERIFY(PodeEscolherProduto("E", QVariant()));
        QVERIFY(PodeEscolherProduto("S", 2));
        QVERIFY(!PodeEscolherProduto("S", 0));
        QVERIFY(!PodeEscolherProduto("S", QVariant()));

        const QStringList codigos{"111", "222", "222", "222", "333"};
        const QVariantList estoques{1, 0, 4, 5, 0};
        // For an exit the first row with the code and stock above zero wins: 222 is in rows 1 to 3
        // with 0, 4 and 5, giving row 2.
        PosicaoCodigoBarra p = PosicionaCodigoBarra(codigos, estoques, "222", true);
        QCOMPARE(p.linha, 2);
        QVERIFY(p.escolher);
        p = PosicionaCodigoBarra(codigos, estoques, "333", true);   // its only batch is at zero
        // The row is still current, but it cannot be chosen.
        QCOMPARE(p.linha, 4);
        QVERIFY(!p.escolher);
        p = PosicionaCodigoBarra(codigos, estoques, "222", false);  // the entry picker takes the first
        QCOMPARE(p.linha, 1);
        QVERIFY(p.escolher);
        // An unknown code gives -1.
        QCOMPARE(PosicionaCodigoBarra(codigos, estoques, "999", true).linha, -1);

        // IndicePrefixo matches by prefix ignoring case and accents; empty text gives -1.
        const IndicePrefixo indice({"ÁCIDO VALPROICO", "ALPRAZOLAM", "ÂMBAR"});
        QCOMPARE(indice.procura("acido"), 0);
        QCOMPARE(indice.procura("AL"), 1);
        QCOMPARE(indice.procura("amb"), 2);
        QCOMPARE(indice.procura("x"), -1);
        QCOMPARE(indice.procura(""), -1);
        // PrefixoRegistro keeps what was typed before the first mask blank; bare digits 10497 are
        // laid into the mask as 1.0497.
        QCOMPARE(PrefixoRegistro("1.0002.0_  .   -"), QString("1.0002.0"));
        QCOMPARE(PrefixoRegistro("10497"), QString("1.0497"));
    }

    void codePickerStatements()
    {
        QCOMPARE(SqlLocalizarCodigo(DefinicaoLocalizarCid(), "COD_CID"), QString("SELECT COD_CID, DES_CID FROM CID10 ORDER BY COD_CID"));
        // Only the definition's own columns order the list.
        QCOMPARE(SqlLocalizarCodigo(DefinicaoLocalizarCid(), "1; DROP TABLE CID10"),
                 QString("SELECT COD_CID, DES_CID FROM CID10 ORDER BY DES_CID"));
        // Without an order column the description orders the list.
        QCOMPARE(SqlLocalizarCodigo(DefinicaoLocalizarDcb()), QString("SELECT COD_DCB, DES_DCB FROM DCB ORDER BY DES_DCB"));
        // Trailing blanks are trimmed from the code.
        QCOMPARE(PrefixoCodigo("A0  "), QString("A0"));
    }
};

// These tests build no windows, so no widget application is needed.
QTEST_GUILESS_MAIN(TestProdutoRegras)
#include "tst_produto_regras.moc"
