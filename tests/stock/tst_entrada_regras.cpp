/*
 * Qt Test suite that checks the free functions of namespace entrada, which are the rules for
 * purchase and transfer entries, against a fixture database. QtTest calls init before every test
 * function, so each test gets a fresh FixtureDb with an establishment, two suppliers, a branch and
 * one product. cleanup then undoes the administrator flag and drops the fixture. The data-driven
 * tests pair each `_data` table with QFETCH in the test of the same name, and most tests compare a
 * function's return value with the expected column.
 */
#include "frame/global.h"
#include "platform/db/Database.h"
#include "stock/Entrada_Compra.h"
#include "testsupport/FixtureDb.h"

#include <QFile>
#include <QtTest>

using namespace entrada;

// The windowless rules of the purchase and transfer entries: the header checks, the duplicate
// invoice, the item checks, the batch-change report and the refusal texts.
class TestEntradaRegras : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Row ids returned by the fixture. init reassigns them for every test, and the tests pass them
    // back as issuers and products.
    int m_fornecedor = 0, m_outro = 0, m_filial = 0, m_produto = 0;

private slots:
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.datInventario = QDate(2024, 1, 10)});
        m_fornecedor = m_fx->pessoa("FOR", "Distribuidora Um", "11444777000161");
        m_outro = m_fx->pessoa("FOR", "Distribuidora Dois", "11222333000181");
        m_filial = m_fx->pessoa("FIL", "Filial", "11222333000262");
        m_produto = m_fx->produto("Clonazepam", "1.0023.0081.002-0");
    }
    void cleanup()
    {
        // This runs even when a QVERIFY returns early, so the administrator mode switched on in
        // notaDuplicadaNaoSeAchaATiMesma cannot leak into the next test.
        Sistema.ModoAdministrador = false;
        m_fx.reset();
    }

    // NumeroNota keeps only the digits, in their order, and keeps leading zeros. For example,
    // "NF12A" drops N, F and A to give "12".
    void numeroNota_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("dash") << "12-34" << "1234";
        QTest::newRow("dots and blanks") << " 1.234 5" << "12345";
        QTest::newRow("zeros kept") << "000123" << "000123";
        QTest::newRow("letters") << "NF12A" << "12";
    }
    void numeroNota()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        QCOMPARE(NumeroNota(digitado), gravado);
    }

    // One note is stored with the given number, type code and issuer, then an "EPC" duplicate is
    // searched for m_fornecedor. A match needs the same code and issuer, and either number may
    // carry leading zeros or extra leading digits ("4123" for "123"). An empty typed number finds
    // nothing.
    void notaDuplicada_data()
    {
        QTest::addColumn<QString>("existente");
        QTest::addColumn<QString>("codigoExistente");
        QTest::addColumn<bool>("mesmoEmitente");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("encontrada");
        QTest::newRow("000123 found by 123") << "000123" << "EPC" << true << "123" << "000123";
        QTest::newRow("same number") << "123" << "EPC" << true << "123" << "123";
        QTest::newRow("ends with its digits") << "4123" << "EPC" << true << "123" << "4123";
        QTest::newRow("typed with zeros") << "123" << "EPC" << true << "000123" << "123";
        QTest::newRow("another supplier") << "000123" << "EPC" << false << "123" << "";
        QTest::newRow("a transfer of the issuer") << "000123" << "EPT" << true << "123" << "";
        QTest::newRow("different number") << "124" << "EPC" << true << "123" << "";
        QTest::newRow("empty number asks nothing") << "124" << "EPC" << true << "" << "";
    }
    void notaDuplicada()
    {
        QFETCH(QString, existente);
        QFETCH(QString, codigoExistente);
        QFETCH(bool, mesmoEmitente);
        QFETCH(QString, digitado);
        QFETCH(QString, encontrada);
        m_fx->nota(codigoExistente, mesmoEmitente ? m_fornecedor : m_outro, QDate(2024, 2, 1), {}, {{"NUM_NF", existente}});
        // Passing 0 as the sequence leaves the stored note eligible; the next test passes its own
        // sequence instead.
        QCOMPARE(NotaDuplicada(m_fx->db(), "EPC", m_fornecedor, 0, digitado), encontrada);
    }
    void notaDuplicadaNaoSeAchaATiMesma()
    {
        const int seq = m_fx->nota("EPC", m_fornecedor, QDate(2024, 2, 1), {}, {{"NUM_NF", "000123"}});
        // seq is the note being edited, so its own "000123" is not reported as a duplicate of
        // itself.
        QCOMPARE(NotaDuplicada(m_fx->db(), "EPC", m_fornecedor, seq, "000123"), QString());
        // In support mode the statement goes to a.sql, with its values.
        Sistema.ModoAdministrador = true;
        NotaDuplicada(m_fx->db(), "EPC", m_fornecedor, seq, "123");
        // The logged statement keeps the LIKE placeholder and shows the bound pattern. "123"
        // becomes "%123", which is why "000123" and "4123" match in the rows above.
        QFile f(Sistema.PastaSistema + "a.sql");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(texto.contains("NUM_NF LIKE ?"));
        QVERIFY(texto.contains("= %123"));
        // The message embeds the stored number and breaks lines with "\n\r" pairs.
        QCOMPARE(MsgNotaDuplicada("000123"),
                 QString("Nota fiscal de nº 000123 já existe no banco de dados!\n\r\n\rDeseja gravá-la assim mesmo ?"));
    }

    // Only a purchase is refused when its receipt comes before the invoice date. Receipt on the
    // same day passes, a transfer is never refused, and an invalid invoice date refuses nothing.
    void recebimentoAntesDaNota_data()
    {
        QTest::addColumn<bool>("compra");
        QTest::addColumn<QDate>("nf");
        QTest::addColumn<QDate>("recebimento");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("purchase, a day before") << true << QDate(2024, 3, 10) << QDate(2024, 3, 9) << true;
        QTest::newRow("purchase, same day") << true << QDate(2024, 3, 10) << QDate(2024, 3, 10) << false;
        QTest::newRow("purchase, after") << true << QDate(2024, 3, 10) << QDate(2024, 3, 12) << false;
        QTest::newRow("transfer, a day before") << false << QDate(2024, 3, 10) << QDate(2024, 3, 9) << false;
        QTest::newRow("purchase, no invoice date") << true << QDate() << QDate(2024, 3, 9) << false;
    }
    void recebimentoAntesDaNota()
    {
        QFETCH(bool, compra);
        QFETCH(QDate, nf);
        QFETCH(QDate, recebimento);
        QFETCH(bool, recusa);
        QCOMPARE(RecebimentoAntesDaNota(compra ? Compra() : Transferencia(), nf, recebimento), recusa);
    }

    // Quantity 99 passes, while 100 only asks (P). Zero or a null quantity is an error (Q), a
    // batch of blanks counts as empty (L), and a null or 0 unit fails (U). The last row shows
    // every finding is listed in the order P, L, U.
    void checagensItem_data()
    {
        QTest::addColumn<QVariant>("quantidade");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QVariant>("unidade");
        QTest::addColumn<QList<int>>("checagens");
        const int Q = int(ChecagemItem::Quantidade), P = int(ChecagemItem::PerguntaQuantidade),
                  L = int(ChecagemItem::Lote), U = int(ChecagemItem::Unidade);
        QTest::newRow("complete, 99") << QVariant(99) << "A1" << QVariant(3) << QList<int>{};
        QTest::newRow("100 asks") << QVariant(100) << "A1" << QVariant(3) << QList<int>{P};
        QTest::newRow("zero") << QVariant(0) << "A1" << QVariant(3) << QList<int>{Q};
        QTest::newRow("no quantity") << QVariant() << "A1" << QVariant(3) << QList<int>{Q};
        QTest::newRow("blank batch") << QVariant(5) << "  " << QVariant(3) << QList<int>{L};
        QTest::newRow("no unit") << QVariant(5) << "A1" << QVariant() << QList<int>{U};
        QTest::newRow("unit 0") << QVariant(5) << "A1" << QVariant(0) << QList<int>{U};
        QTest::newRow("in order") << QVariant(150) << "" << QVariant() << QList<int>{P, L, U};
    }
    void checagensItem()
    {
        QFETCH(QVariant, quantidade);
        QFETCH(QString, lote);
        QFETCH(QVariant, unidade);
        QFETCH(QList<int>, checagens);
        QList<int> obtidas;
        // Each ChecagemItem is cast to int so the lists compare, and print on failure, as plain
        // numbers.
        for (ChecagemItem c : ChecagensItem(quantidade, lote, unidade))
            obtidas << int(c);
        QCOMPARE(obtidas, checagens);
    }

    // MesmoLote ignores letter case. ContaItensDoLote counts the product's items with that batch
    // in any case, and the optional note argument leaves that note out, so 2 becomes 1. Another
    // product id gives 0.
    void lotesIgnoramCaixa()
    {
        QVERIFY(MesmoLote("ab12", "AB12"));
        QVERIFY(!MesmoLote("AB12", "AB13"));
        const int nota = m_fx->nota("EPC", m_fornecedor, QDate(2024, 2, 1));
        const int outra = m_fx->nota("EPC", m_fornecedor, QDate(2024, 2, 2));
        m_fx->item(nota, m_produto, "AB12", 5);
        m_fx->item(outra, m_produto, "AB12", 5);
        QCOMPARE(ContaItensDoLote(m_fx->db(), m_produto, "ab12"), 2);
        QCOMPARE(ContaItensDoLote(m_fx->db(), m_produto, "ab12", nota), 1);
        QCOMPARE(ContaItensDoLote(m_fx->db(), m_produto + 1, "ab12"), 0);
    }

    // T and U: the items still carrying the old batch, by whether their note lies in a period sent
    // (a sale judged by its invoice date, an entry by its receipt).
    void contagemTrocaLote_data()
    {
        // With no period sent, all four items with the old batch are unsent. With February sent,
        // the 29/02 sale and the entry received 15/02 count as sent.
        QTest::addColumn<bool>("comPeriodo");
        QTest::addColumn<int>("transmitidas");
        QTest::addColumn<int>("naoTransmitidas");
        QTest::newRow("no period sent") << false << 0 << 4;
        QTest::newRow("period to 29/02") << true << 2 << 2;
    }
    void contagemTrocaLote()
    {
        QFETCH(bool, comPeriodo);
        QFETCH(int, transmitidas);
        QFETCH(int, naoTransmitidas);
        // This doctor is only the issuer of the SPV sale note.
        const int medico = m_fx->pessoa("MED", "Dr. Um");
        // Entry received on 01/03 with its invoice of 28/02: not sent. Sale of 29/02 recorded on
        // 01/03: sent. Entry received 15/02: sent. Entry of April: not sent.
        m_fx->item(m_fx->nota("EPC", m_fornecedor, QDate(2024, 2, 28), QDate(2024, 3, 1)), m_produto, "OLD", 1);
        m_fx->item(m_fx->nota("SPV", medico, QDate(2024, 2, 29), QDate(2024, 3, 1)), m_produto, "old", 1);
        m_fx->item(m_fx->nota("EPT", m_filial, QDate(2024, 2, 14), QDate(2024, 2, 15)), m_produto, "OLD", 1);
        m_fx->item(m_fx->nota("EPC", m_fornecedor, QDate(2024, 4, 2), QDate(2024, 4, 3)), m_produto, "OLD", 1);
        // Only this item carries a different batch, so it is left out of both counts.
        m_fx->item(m_fx->nota("EPC", m_fornecedor, QDate(2024, 4, 2), QDate(2024, 4, 3)), m_produto, "NEW", 1);
        if (comPeriodo) {
            // Only this period carries a result text, so it is the one that counts as sent.
            m_fx->transmissao(QDate(2024, 2, 1), QDate(2024, 2, 29), "M", {{"DES_RESULTADO_TRANSMISSAO", "ok"}});
            // Opened but never sent: does not count.
            m_fx->transmissao(QDate(2024, 3, 1), QDate(2024, 3, 31));
        }
        // "OLD" also catches the sale's "old", the same case-blind match as MesmoLote, giving four
        // items in all.
        const ContagemTrocaLote c = ContaTrocaLote(m_fx->db(), m_produto, "OLD");
        QCOMPARE(c.transmitidas, transmitidas);
        QCOMPARE(c.naoTransmitidas, naoTransmitidas);
    }

    void mensagemTrocaLote()
    {
        // With both counts zero no warning is built. With {0, 1} the "JÁ transmitidas" line is
        // left out and only the "NÃO" line remains.
        QCOMPARE(MensagemTrocaLote("A", "B", {}), QString());
        const QString ambos = MensagemTrocaLote("A", "B", {2, 3});
        QVERIFY(ambos.startsWith("Atenção,\n\rvocê alterou o lote A foi para B:\n\r\n\r- existe(m) 2 movimentação(ões) JÁ"));
        QVERIFY(ambos.contains("\n\r\n\r- existe(m) 3 movimentação(ões) NÃO transmitidas para a Anvisa com o lote A.\n\r"));
        QVERIFY(ambos.endsWith("que precisam ser alteradas para o lote B."));
        const QString soNao = MensagemTrocaLote("A", "B", {0, 1});
        QVERIFY(!soNao.contains("JÁ transmitidas"));
        QVERIFY(soNao.contains("- existe(m) 1 movimentação(ões) NÃO"));
    }

    void mensagemExclusaoRecusada()
    {
        // The second shortfall repeats batch A1 of the same product in lowercase, and the message
        // lists it once. Three shortfalls therefore give the two numbered lines "1)" and "2)",
        // with names taken from the callback.
        const QVector<InsufficientStock::Shortfall> faltas{
            {m_produto, "A1", 0, 3}, {m_produto, "a1", 1, 2}, {m_produto + 1, "B2", 0, 0}};
        auto nome = [&](int p) { return p == m_produto ? QString("Clonazepam 2mg") : QString("Outro 5mg"); };
        QCOMPARE(MensagemExclusaoRecusada(Compra(), faltas, nome),
                 QString("Não é possível excluir esta compra, pois, o(s) seguinte(s) produto(s) ficariam sem estoque:"
                         "\n\r\n\r1) Clonazepam 2mg Lote:A1\n\r2) Outro 5mg Lote:B2"));
        // For a transfer the text says "transferência" and "medicamento(s)" where a purchase says
        // "compra" and "produto(s)".
        QVERIFY(MensagemExclusaoRecusada(Transferencia(), faltas, nome)
                    .startsWith("Não é possível excluir esta transferência, pois, o(s) seguinte(s) medicamento(s)"));
    }

    void camposExibidos()
    {
        // The stored digits "11444777000161" come back punctuated as "11.444.777/0001-61".
        QCOMPARE(LeEmitente(m_fx->db(), m_fornecedor).cnpj, QString("11.444.777/0001-61"));
        QCOMPARE(LeEmitente(m_fx->db(), m_fornecedor).nome, QString("Distribuidora Um"));
        QCOMPARE(LeEmitente(m_fx->db(), 0).nome, QString());
        QCOMPARE(NomeProduto(m_fx->db(), 0), QString("???"));
        QVERIFY(NomeProduto(m_fx->db(), m_produto).startsWith("Clonazepam "));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because this Q_OBJECT class is declared
// inside the .cpp file.
QTEST_MAIN(TestEntradaRegras)
#include "tst_entrada_regras.moc"
