/*
 * Tests the importgate checks on values given directly, against a fixture database with an
 * inventory date, a fixed clock and two monthly transmissions: one accepted and one received but
 * not accepted. init builds that state before each test function and cleanup undoes it, so every
 * row starts from the same state. Each data-driven pair feeds a table of inputs with the exact
 * expected refusal text to one gate function. An empty refusal means the value was accepted.
 */
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "stock/ImportGate.h"
#include "testsupport/FixtureDb.h"

#include <QtTest>

using namespace importgate;

// The gate every import passes: the windows' date rules and period look-up on a date given
// directly, quantities, batches, texts cut or refused at their column, the inventory date, and
// refusals that name the file, the row and the rule.
class TestImportGate : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;

private slots:
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        // The designated initializer sets only the inventory date; the other fields keep their
        // defaults.
        m_fx->estabelecimento({.datInventario = QDate(2024, 1, 10)});
        // The clock's day is the "today" printed in the expected refusal texts below.
        Clock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
        // March accepted; April sent and awaiting validation; nothing later.
        m_fx->transmissao(QDate(2024, 3, 1), QDate(2024, 3, 31), "M", {{"SIT_ACEITO", "S"}});
        // A transmission that was received, not accepted and has no errors; movement dates inside
        // it must pass with a warning, as the "periodo aguardando validacao" row checks.
        m_fx->transmissao(QDate(2024, 4, 1), QDate(2024, 4, 30), "M",
                          {{"SIT_ACEITO", "N"}, {"DAT_RECEBIMENTO", QDate(2024, 5, 2)}, {"DES_ERROS", ""}});
    }
    void cleanup()
    {
        // Resets the clock before dropping the fixture, so no test inherits the other's state.
        Clock::reset();
        m_fx.reset();
    }

    void dataMovimento_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QDate>("data");
        // recusa is the exact refusal text, empty when the date is accepted; aviso says whether a
        // warning must come back.
        QTest::addColumn<QString>("recusa");
        QTest::addColumn<bool>("aviso");
        // Today as the messages print it, fixed by the clock set in init.
        const QString hoje = "10/05/2024";
        QTest::newRow("compra hoje") << "EPC" << QDate(2024, 5, 10) << "" << false;
        // For entries and sales alike, the day after today is refused, with wording that names the
        // kind's date.
        QTest::newRow("compra amanha") << "EPC" << QDate(2024, 5, 11)
                                       << "A DATA DO RECEBIMENTO deve ser MENOR ou IGUAL a " + hoje << false;
        QTest::newRow("venda amanha") << "SPV" << QDate(2024, 5, 11) << "A data da VENDA deve ser MENOR ou IGUAL a " + hoje
                                      << false;
        // The last day of the accepted transmission is itself refused: a movement must fall
        // strictly after it.
        QTest::newRow("transferencia no fim da aceita")
            << "SPT" << QDate(2024, 3, 31)
            << "A data da SAÍDA deve ser maior que a data da última transmissão aceita pela Anvisa, 31/03/2024"
            << false;
        // Inside the received-but-not-accepted month: accepted, with a warning.
        QTest::newRow("periodo aguardando validacao") << "EPT" << QDate(2024, 4, 15) << "" << true;
        // An invalid date gives the kind's date wording followed by MsgDataMovimentoInvalida.
        QTest::newRow("devolucao em branco")
            << "SPD" << QDate() << "A data da SAÍDA" + MsgDataMovimentoInvalida << false;
        // A day before the lower bound of the range is refused with the range message.
        QTest::newRow("antes de 2000") << "SPV" << QDate(1999, 12, 31)
                                       << "Campos DATA devem estar no intervalo de 01/01/2000 a 31/12/2025" << false;
    }
    void dataMovimento()
    {
        QFETCH(QString, codigo);
        QFETCH(QDate, data);
        QFETCH(bool, aviso);
        // datasAtuais supplies the inventory and transmission dates the check compares against.
        const AvaliacaoData a = verificaDataMovimento(m_fx->db(), codigo, data, datasAtuais());
        QTEST(a.recusa, "recusa");
        // Only the presence of the warning is compared here; its wording is checked just by the
        // tail below.
        QCOMPARE(!a.aviso.isEmpty(), aviso);
        if (aviso)
            QVERIFY(a.aviso.contains("e está aguardando a validação da ANVISA."));
    }

    // The inventory date itself, not only its month; and the transmissions read again at each call.
    void dataInventarioETransmissaoRecente()
    {
        Database &db = m_fx->db();
        // With no transmissions, the inventory date is the only lower bound: that day itself is
        // refused and the next one is accepted.
        db.exec("DELETE FROM TRANSMISSAO");
        Datas d = datasAtuais();
        QCOMPARE(verificaDataMovimento(db, "EPC", QDate(2024, 1, 10), d).recusa,
                 "A DATA DO RECEBIMENTO deve ser maior que a data de fechamento do inventário: 10/01/2024");
        QVERIFY(verificaDataMovimento(db, "EPC", QDate(2024, 1, 11), d).aceita());
        // After an accepted month that ends later is added, a fresh datasAtuais makes the same day
        // fall before that month's end, so the refusal now names it.
        m_fx->transmissao(QDate(2024, 1, 1), QDate(2024, 1, 31), "M", {{"SIT_ACEITO", "S"}});
        d = datasAtuais();
        QVERIFY(verificaDataMovimento(db, "EPC", QDate(2024, 1, 11), d).recusa.contains("31/01/2024"));
    }

    void quantidades_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("inventario");
        // valor is compared only when recusa is empty.
        QTest::addColumn<qint64>("valor");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("inteira") << "12" << false << qint64(12) << "";
        // Trailing zero decimals are read as the whole number.
        QTest::newRow("decimais zero") << "10.0000" << false << qint64(10) << "";
        QTest::newRow("maxima") << "999999" << false << qint64(999999) << "";
        // Comma, fraction, sign, exponent and empty text are all refused as not whole, with the
        // text echoed back.
        QTest::newRow("virgula") << "6,5" << false << qint64(0) << MsgQuantidadeNaoInteira.arg("6,5");
        QTest::newRow("fracao") << "6.5" << false << qint64(0) << MsgQuantidadeNaoInteira.arg("6.5");
        QTest::newRow("negativa") << "-5" << false << qint64(0) << MsgQuantidadeNaoInteira.arg("-5");
        QTest::newRow("expoente") << "1e400" << false << qint64(0) << MsgQuantidadeNaoInteira.arg("1e400");
        QTest::newRow("vazia") << "" << false << qint64(0) << MsgQuantidadeNaoInteira.arg("");
        // The second argument of MsgQuantidadeFaixa is the range's lower end: 1 for movements, 0
        // for inventory, which is why zero passes only there.
        QTest::newRow("zero") << "0" << false << qint64(0) << MsgQuantidadeFaixa.arg("0", "1");
        QTest::newRow("zero no inventario") << "0" << true << qint64(0) << "";
        // The out-of-range value is echoed with thousands dots, so 1000000 prints as 1.000.000;
        // the maximum row shows that 999999 is still accepted.
        QTest::newRow("um milhao") << "1000000" << true << qint64(1000000) << MsgQuantidadeFaixa.arg("1.000.000", "0");
        // A digit string too long for any integer is refused as out of range rather than as not
        // whole, and is echoed without dots.
        QTest::newRow("muitos digitos") << "123456789012345678901234" << false << qint64(0)
                                        << MsgQuantidadeFaixa.arg("123456789012345678901234", "1");
    }
    void quantidades()
    {
        QFETCH(QString, texto);
        QFETCH(bool, inventario);
        QFETCH(QString, recusa);
        const Quantidade q = leQuantidade(texto, inventario ? Faixa::Inventario : Faixa::Movimento);
        QCOMPARE(q.recusa, recusa);
        if (recusa.isEmpty())
            QTEST(q.valor, "valor");
    }

    void lotes_data()
    {
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("texto");
        // texto is the batch trimmed and upper-cased, and it is empty whenever a refusal comes
        // back.
        QTest::addColumn<QString>("recusa");
        QTest::newRow("minusculas") << " ab1 "
                                    << "AB1"
                                    << "";
        QTest::newRow("vinte") << QString(20, 'x') << QString(20, 'X') << "";
        // Over 20 characters is refused, and the message shows the first 20 followed by an
        // ellipsis.
        QTest::newRow("vinte e um") << QString(21, 'x') << "" << MsgLoteLongo.arg(QString(20, 'x') + "...");
        QTest::newRow("vazio") << "  "
                               << "" << MsgLoteVazio;
        // A NUL or a tab inside a batch is refused, and each control character is shown as '?' in
        // the message.
        QTest::newRow("nul") << QString("L1") + QChar(0) + "2"
                             << "" << MsgLoteControle.arg("L1?2");
        QTest::newRow("tab no meio") << "L1\t2"
                                     << "" << MsgLoteControle.arg("L1?2");
    }
    void lotes()
    {
        QFETCH(QString, lote);
        const Lote l = verificaLote(lote);
        QTEST(l.texto, "texto");
        QTEST(l.recusa, "recusa");
    }

    void textos_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<bool>("recusaExcesso");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("recusa");
        // Each control character becomes one blank: A, 0x01, B, line feed, C gives "A B C".
        QTest::newRow("controles viram brancos") << "A\x01"
                                                    "B\nC"
                                                 << 10 << false << "A B C"
                                                 << "";
        QTest::newRow("cortado") << "ABCDEFGH" << 5 << false << "ABCDE"
                                 << "";
        // With refusal on excess, the same 8 characters against 5 give no text and a message
        // naming the field and the size.
        QTest::newRow("recusado") << "ABCDEFGH" << 5 << true << "" << MsgTextoLongo.arg("O nome", "5");
        // Size 0 means no limit: 5000 characters come back whole even with refusal on excess.
        QTest::newRow("sem limite") << QString(5000, 'a') << 0 << true << QString(5000, 'a') << "";
        // A cut never leaves half of a character outside the basic plane.
        QTest::newRow("par substituto") << "ABCD" + QString::fromUcs4(U"\U0001F600") << 5 << false << "ABCD"
                                        << "";
    }
    void textos()
    {
        QFETCH(QString, texto);
        QFETCH(int, tamanho);
        QFETCH(bool, recusaExcesso);
        // The last argument names the field in a refusal, as MsgTextoLongo's first argument.
        const Texto t = textoColuna(texto, tamanho, recusaExcesso ? Excesso::Recusa : Excesso::Corta, "O nome");
        QTEST(t.texto, "resultado");
        QTEST(t.recusa, "recusa");
    }

    void tamanhoDasColunas()
    {
        // Sizes come from the schema; tables and columns match regardless of case, and unknown
        // names give 0.
        TamanhoColunas tamanho(m_fx->db());
        QCOMPARE(tamanho("PRODUTO", "DES_PRODUTO"), 200);
        QCOMPARE(tamanho("nota_fiscal_item", "num_lote_produto"), 30);
        QCOMPARE(tamanho("PRODUTO", "NAO_EXISTE"), 0);
        // A table name carrying a second statement gives 0, and the query below shows the table
        // still exists afterwards.
        QCOMPARE(tamanho("PRODUTO; DROP TABLE PRODUTO", "X"), 0);
        QVERIFY(m_fx->db().scalar("SELECT COUNT(*) FROM PRODUTO").isValid());
    }

    void dataInventario_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("recusa");
        // Dates from the start of 2000 up to today pass; earlier or invalid dates share one
        // message, and any later date gets another.
        QTest::newRow("hoje") << QDate(2024, 5, 10) << "";
        QTest::newRow("2000") << QDate(2000, 1, 1) << "";
        QTest::newRow("1999") << QDate(1999, 12, 31) << MsgDataInventarioInvalida;
        QTest::newRow("1900") << QDate(1900, 1, 1) << MsgDataInventarioInvalida;
        QTest::newRow("amanha") << QDate(2024, 5, 11) << MsgDataInventarioFutura;
        QTest::newRow("2099") << QDate(2099, 12, 31) << MsgDataInventarioFutura;
        QTest::newRow("invalida") << QDate() << MsgDataInventarioInvalida;
    }
    void dataInventario()
    {
        QFETCH(QDate, data);
        QTEST(verificaDataInventario(data, Clock::today()), "recusa");
    }

    void recusaNomeiaArquivoLinhaERegra()
    {
        // The refusal joins file, location and rule; with an empty location the ", location" part
        // is left out.
        QCOMPARE(recusa({"nota.xml", "item 3"}, MsgLoteVazio), "Arquivo nota.xml, item 3: " + MsgLoteVazio);
        QCOMPARE(recusa({"nota.xml", {}}, MsgLoteVazio), "Arquivo nota.xml: " + MsgLoteVazio);
    }
};

QTEST_GUILESS_MAIN(TestImportGate)
#include "tst_import_gate.moc"
