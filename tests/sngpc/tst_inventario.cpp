// The inventory: item rules, the confirmation counts and dates, confirming (one unit of work with
// the ledger rebuilt) and reopening, the rebuild from the current stock, the inventory file (golden
// file, schema, error lines, selection) and the window's main path.

#include "frame/global.h"
#include "frame/Configuracao.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "sngpc/EnvioInventario.h"
#include "sngpc/Inventario.h"
#include "sngpc/MensagemInventario.h"
#include "sngpc/MensagemSngpc.h"
#include "sngpc/windows/uCad_Inventario.h"
#include "stock/Estoque.h"
#include "platform/net/Transfer.h"
#include "platform/zip/Zip.h"
#include "sngpc/windows/uEnviar_Inventario.h"
#include "testsupport/EsquemaSngpc.h"
#include "testsupport/FakeAnvisa.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/Digitacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

using namespace Inventario;

namespace {

// Parses day/month/year text with the same fixed pattern the window's date fields use, so test
// dates read as they are typed; text that does not match yields an invalid QDate.
QDate d(const char *dma) { return QDate::fromString(QString::fromLatin1(dma), QStringLiteral("dd/MM/yyyy")); }

// Expected bytes of the inventory file, compared byte for byte with what MensagemInventario::monta
// produces; it is rewritten only when QUIVAREL_REGRAVA_GOLDEN is set.
const QString Golden = QStringLiteral(QUIVAREL_TEST_DATA "/sngpc/inventario_2026-03-01.xml");

// The ledger rows as "product|batch|year-month=quantity".
QStringList estoque(Database &db)
{
    // Ordering by all four key columns makes the list order fixed, so two snapshots taken at
    // different moments compare equal with QCOMPARE. For example, product 1, batch L1, year 2026,
    // month 3, quantity 13 reads "1|L1|2026-3=13".
    QStringList l;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE ORDER BY 1, 2, 3, 4"));
    while (q.next())
        l << QStringLiteral("%1|%2|%3-%4=%5")
                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString());
    return l;
}

// Inventory rows as "product|batch|quantity", ordered by product then batch. The tests use it to
// check exactly which items were saved, kept or rebuilt.
QStringList itens(Database &db)
{
    QStringList l;
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO FROM INVENTARIO ORDER BY 1, 2"));
    while (q.next())
        l << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return l;
}

} // namespace

// Every test that touches the database calls base() itself, and cleanup() undoes the clock, the
// fixture and the globals. This keeps the in-memory establishment fields (such as DatInventario)
// and the configuration from carrying over from one test into the next.
class TstInventario : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Keys the fixture returned for the two medicines and the supplier. They are refreshed by each
    // call to base() and are valid only for the fixture it created.
    int m_clonazepam = 0;
    int m_amoxicilina = 0;
    int m_fornecedor = 0;

    // An establishment with its inventory open and two medicines; today 20/03/2026.
    void base(const QDate &inventario = {})
    {
        // A new fixture replaces any earlier one, so every test starts from an empty database.
        m_fx = std::make_unique<FixtureDb>();
        DadosEstabelecimento e;
        // An empty date leaves the inventory open. The tests that pass a date start with the
        // inventory already confirmed on that day.
        e.datInventario = inventario;
        m_fx->estabelecimento(e);
        m_clonazepam = m_fx->produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0023.0081.002-0"));
        // Amoxicilina is given class "1" and unit code 2 explicitly. Its registration number sorts
        // after clonazepam's, which the order checked in selecaoDoArquivo depends on.
        m_amoxicilina = m_fx->produto(QStringLiteral("AMOXICILINA"), QStringLiteral("1.0235.0123.001-5"),
                                      QStringLiteral("1"), {{"COD_UNIDADE_MEDIDA", 2}});
        m_fornecedor = m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora"), QStringLiteral("33444555000100"));
        // Fixing the clock keeps every "today" and "now" check repeatable: future-date refusals,
        // the rebuild cut-off and the suggested file name.
        Clock::set(QDateTime(d("20/03/2026"), QTime(10, 0)));
    }

private slots:
    // Fixes the screen width the windows lay out against before each test, so the window tests do
    // not depend on the machine running them.
    void init() { Tform_modelo::setLarguraTela(1280); }
    // The clock is reset first and the fixture is freed before the globals are restored, so no
    // later step sees the frozen clock or the test database.
    void cleanup()
    {
        Clock::reset();
        m_fx.reset();
        RestauraGlobaisPadrao();
    }

    void item_data();
    void item();
    void pendencias();
    void dataConfirmacao_data();
    void dataConfirmacao();
    void confirmaReconstroiEstoqueEReabre();
    void confirmacaoQueFalhaNadaGuarda();
    void recriaDoEstoque();
    void situacao_data();
    void situacao();
    void arquivoIgualAoGoldenEValido();
    void arquivoComErros_data();
    void arquivoComErros();
    void selecaoDoArquivo();
    void janelaConfirmaEReabre();
    void envioAoFakeAnvisa();
    void salvarEmDisco();
    void portaoDoArquivo();
    void transmissoesDoInventario();
    void janelaItemGravaUnidadeNoProduto();
    // The rows (digitado, mostrado, guardada) come from linhasDeDigitacao, the same set of rows
    // shared by the typing tests.
    void janelaQuantidadeDigitada_data() { linhasDeDigitacao(); }
    void janelaQuantidadeDigitada();
};

void TstInventario::item_data()
{
    // Column produto is a flag: 0 sends product key 0 to verificaItem, and 1 sends the clonazepam
    // key.
    QTest::addColumn<int>("produto");   // 0 none, 1 clonazepam
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QVariant>("quantidade");
    QTest::addColumn<int>("unidade");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("aceito") << 1 << "L2" << QVariant(5) << 1 << QString();
    QTest::newRow("mesmo produto e lote") << 1 << "L1" << QVariant(5) << 1 << MsgJaCadastrado;
    // Leading and trailing blanks and lower case still match the stored "L1", so batches are
    // compared after trimming and without regard to case.
    QTest::newRow("mesmo lote com brancos") << 1 << " l1 " << QVariant(5) << 1 << MsgJaCadastrado;
    // Zero, an empty value and the fractional text "2.6" all give the same message. Only a
    // positive whole number passes this check.
    QTest::newRow("quantidade 0") << 1 << "L2" << QVariant(0) << 1 << MsgQuantidade;
    QTest::newRow("quantidade vazia") << 1 << "L2" << QVariant() << 1 << MsgQuantidade;
    QTest::newRow("quantidade 2.6") << 1 << "L2" << QVariant(QStringLiteral("2.6")) << 1 << MsgQuantidade;
    // One million is over the ceiling, while 999999 is accepted (the golden file's second item
    // uses it).
    QTest::newRow("quantidade 1000000") << 1 << "L2" << QVariant(1000000) << 1 << MsgQuantidadeMaxima;
    // Unit 0 stands for no unit chosen.
    QTest::newRow("sem unidade") << 1 << "L2" << QVariant(5) << 0 << MsgInformeUnidade;
    QTest::newRow("sem produto") << 0 << "L2" << QVariant(5) << 1 << MsgSelecioneMedicamento;
}

void TstInventario::item()
{
    QFETCH(int, produto);
    QFETCH(QString, lote);
    QFETCH(QVariant, quantidade);
    QFETCH(int, unidade);
    QFETCH(QString, mensagem);
    base();
    // Every row is checked against this existing item with batch L1.
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    // The fields are {sequence, product, batch, quantity, unit}. Sequence 0 marks a new item, so
    // any existing row with the same product and batch counts as a duplicate.
    const Recusa r = verificaItem(m_fx->db(), {0, produto ? m_clonazepam : 0, lote, quantidade, unidade});
    QCOMPARE(r.mensagem, mensagem);
    // The item being edited is not its own duplicate.
    const qint64 seq = m_fx->db().scalar(QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO")).toLongLong();
    // Passing its own sequence lets an item keep its product and batch when edited. With sequence
    // 0, the same values would be refused as MsgJaCadastrado.
    QCOMPARE(verificaItem(m_fx->db(), {seq, m_clonazepam, QStringLiteral("L1"), 3, 1}).mensagem, QString());
}

void TstInventario::pendencias()
{
    base();
    // Created with an empty therapeutic class, while its unit is left as the fixture sets it.
    const int semClasse = m_fx->produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0001.0001.001-1"), QStringLiteral(""));
    // Created with class "2" and a NULL unit code.
    const int semUnidade = m_fx->produto(QStringLiteral("FENOBARBITAL"), QStringLiteral("1.0001.0002.001-1"),
                                         QStringLiteral("2"), {{"COD_UNIDADE_MEDIDA", QVariant()}});
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    // With only a complete product in the inventory, the message is empty.
    QCOMPARE(mensagemPendencias(contaPendencias(m_fx->db())), QString());
    m_fx->inventario(semClasse, QStringLiteral("L1"), 10);
    m_fx->inventario(semUnidade, QStringLiteral("L1"), 10);
    // Two items of the same product bring semUnidade to 2, so pendencies are counted per inventory
    // row, not per distinct product.
    m_fx->inventario(semUnidade, QStringLiteral("L2"), 10);
    const Pendencias p = contaPendencias(m_fx->db());
    QCOMPARE(p.semUnidade, 2);
    QCOMPARE(p.semClasse, 1);
    // Lines are separated by "\n\r" pairs, and a doubled pair follows the heading.
    QCOMPARE(mensagemPendencias(p),
             QStringLiteral("Problema(s) Encontrado(s):\n\r\n\rEncontrado(s) 2 produto(s) sem UNIDADE DE MEDIDA "
                            "cadastrada.\n\rEncontrado(s) 1 produto(s) sem CLASSE TERAPÊUTICA definida.\n\r"));
}

void TstInventario::dataConfirmacao_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QDate>("data");
    // The bare mask placeholder stands for a field where nothing was typed.
    QTest::newRow("vazia") << "__/__/____" << MsgInformeData << QDate();
    // A day that does not exist and a year before 2000 both give MsgDataInvalida with an invalid
    // date.
    QTest::newRow("inválida") << "31/02/2026" << MsgDataInvalida << QDate();
    QTest::newRow("antes de 2000") << "01/01/1999" << MsgDataInvalida << QDate();
    QTest::newRow("válida") << "15/04/2013" << QString() << d("15/04/2013");
    // A future date would keep every movement until then outside the books.
    QTest::newRow("hoje") << Clock::today().toString(QStringLiteral("dd/MM/yyyy")) << QString() << Clock::today();
    QTest::newRow("amanhã") << Clock::today().addDays(1).toString(QStringLiteral("dd/MM/yyyy")) << MsgDataFutura << QDate();
    QTest::newRow("20/12/2027") << "20/12/2027" << MsgDataFutura << QDate();
}

void TstInventario::dataConfirmacao()
{
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    QFETCH(QDate, data);
    // verificaData returns both the message and the parsed date. A refused text comes back with an
    // invalid QDate.
    const DataConfirmacao r = verificaData(texto);
    QCOMPARE(r.mensagem, mensagem);
    QCOMPARE(r.data, data);
}

void TstInventario::confirmaReconstroiEstoqueEReabre()
{
    base();
    // The inventory counts 10 of clonazepam L1 and 4 of amoxicilina A1.
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->inventario(m_amoxicilina, QStringLiteral("A1"), 4);
    // One entry before the date (deleted) and one after (kept and booked).
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("27/02/2026"), d("28/02/2026")), m_clonazepam,
               QStringLiteral("L1"), 7);
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("04/03/2026"), d("05/03/2026")), m_clonazepam,
               QStringLiteral("L1"), 3);
    // A transmission that ends before the inventory date. After the confirmation the TRANSMISSAO
    // count is 0, so it is removed.
    m_fx->transmissao(d("01/02/2026"), d("07/02/2026"));

    // The third argument is true here and false for the second confirmation below. Both runs end
    // with the same ledger.
    confirma(m_fx->db(), d("01/03/2026"), true);
    // A confirmation sets DatInventario and clears DatInventarioAntiga in memory. The date is also
    // written to the establishment's PESSOA row (category EST).
    QCOMPARE(Estabelecimento.DatInventario.date(), d("01/03/2026"));
    QVERIFY(!Estabelecimento.DatInventarioAntiga.isValid());
    // The rebuild is recorded, so the next start does not rebuild (and announce) it again.
    QCOMPARE(Configuracao::abre().readString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO"),
             Configuracao::versaoRecalculoEstoque());
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT DAT_INVENTARIO FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'EST'"))
                 .toDate(),
             d("01/03/2026"));
    // Only the later note survives. Both inventory items have their inclusion date set to the
    // confirmation day.
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), 1);
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 0);
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO WHERE date(DAT_INCLUSAO) = '2026-03-01'"))
                 .toInt(),
             2);
    // The ledger booked by the confirmation equals a rebuild.
    const QStringList booked = estoque(m_fx->db());
    // 10 counted plus 3 from the later entry makes 13 for clonazepam L1 in the inventory's month.
    QVERIFY(booked.contains(QStringLiteral("%1|L1|2026-3=13").arg(m_clonazepam)));
    // Rebuilding the ledger from scratch must reproduce exactly what the confirmation booked.
    RecalculaEstoque(0);
    QCOMPARE(estoque(m_fx->db()), booked);

    // Reopening moves the date into DatInventarioAntiga, both in memory and in PESSOA, and keeps
    // both items.
    reabre(m_fx->db());
    QVERIFY(!Estabelecimento.DatInventario.isValid());
    QCOMPARE(Estabelecimento.DatInventarioAntiga.date(), d("01/03/2026"));
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT DAT_INVENTARIO_ANTIGA FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'EST'"))
                 .toDate(),
             d("01/03/2026"));
    QCOMPARE(itens(m_fx->db()).size(), 2);

    // Confirmed again on the old date.
    confirma(m_fx->db(), Estabelecimento.DatInventarioAntiga.date(), false);
    QCOMPARE(Estabelecimento.DatInventario.date(), d("01/03/2026"));
    QCOMPARE(estoque(m_fx->db()), booked);
}

void TstInventario::confirmacaoQueFalhaNadaGuarda()
{
    base();
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("27/02/2026"), d("28/02/2026")), m_clonazepam,
               QStringLiteral("L1"), 7);
    // The ledger cannot be rebuilt.
    m_fx->db().exec(QStringLiteral("DROP TABLE ESTOQUE"));
    // With ESTOQUE gone the confirmation throws Error. The checks below show nothing from it was
    // kept.
    QVERIFY_THROWS_EXCEPTION(Error, confirma(m_fx->db(), d("01/03/2026"), true));
    // After the throw the in-memory date is still invalid, the rebuild version key is still empty,
    // the establishment's date is NULL, the older note remains and the item's inclusion date was
    // not moved.
    QVERIFY(!Estabelecimento.DatInventario.isValid());
    QVERIFY(Configuracao::abre().readString("SISTEMA", "RECALCULAR_ESTOQUE_VERSAO").isEmpty());
    QVERIFY(m_fx->db().scalar(QStringLiteral("SELECT DAT_INVENTARIO FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'EST'")).isNull());
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), 1);
    QVERIFY(m_fx->db().scalar(QStringLiteral("SELECT DAT_INCLUSAO FROM INVENTARIO")).toString() != u"2026-03-01");
}

void TstInventario::recriaDoEstoque()
{
    // Starts with the inventory already confirmed, so the movements below are dated after it.
    base(d("01/03/2026"));
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->inventario(m_clonazepam, QStringLiteral("VAZIO"), 2);
    m_fx->inventario(m_amoxicilina, QStringLiteral("A1"), 4);
    const int cliente = m_fx->pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente"), QStringLiteral("52998224725"));
    // The entry's batch "l1" is summed into the counted L1, so the batch match here also ignores
    // case.
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("04/03/2026"), d("05/03/2026")), m_clonazepam,
               QStringLiteral("l1"), 5);
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("04/03/2026"), d("05/03/2026")), m_amoxicilina,
               QStringLiteral("A2"), 6);
    m_fx->item(m_fx->nota(QStringLiteral("SPV"), cliente, d("10/03/2026")), m_clonazepam, QStringLiteral("L1"), 3);
    m_fx->item(m_fx->nota(QStringLiteral("SPD"), m_fornecedor, d("11/03/2026")), m_amoxicilina, QStringLiteral("A1"), 1);
    // Selling the whole VAZIO batch (2 counted, 2 sold) leaves zero, and a zero-stock batch
    // produces no item.
    m_fx->item(m_fx->nota(QStringLiteral("SPV"), cliente, d("12/03/2026")), m_clonazepam, QStringLiteral("VAZIO"), 2);
    m_fx->perda(m_amoxicilina, QStringLiteral("A2"), 2, d("12/03/2026"));
    // Dated after now: neither summed nor deleted.
    m_fx->item(m_fx->nota(QStringLiteral("SPV"), cliente, d("25/03/2026")), m_clonazepam, QStringLiteral("L1"), 1);
    m_fx->transmissao(d("02/03/2026"), d("08/03/2026"));
    QVERIFY(existeMovimentacao(m_fx->db()));

    // Clock::now() is the cut-off, and the folder receives estoque_atual.sql. The return value is
    // the number of items created. Tracing them: clonazepam L1 is 10+5−3=12, amoxicilina A1 is
    // 4−1=3, A2 is 6−2=4, and VAZIO drops out, giving 3.
    QCOMPARE(Inventario::recriaDoEstoque(m_fx->db(), Clock::now(), m_fx->pasta().path(), {}), 3);
    QCOMPARE(itens(m_fx->db()),
             (QStringList{QStringLiteral("%1|L1|12").arg(m_clonazepam), QStringLiteral("%1|A1|3").arg(m_amoxicilina),
                          QStringLiteral("%1|A2|4").arg(m_amoxicilina)}));
    // The summed movements, the loss and the transmission are deleted. Only the future-dated note
    // stays.
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), 1);
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM SAIDA_PRODUTO_PERDA")).toInt(), 0);
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 0);
    QVERIFY(QFile::exists(m_fx->pasta().path() + QStringLiteral("estoque_atual.sql")));

    // Nothing recorded: nothing to rebuild from.
    m_fx->db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL"));
    QVERIFY(!existeMovimentacao(m_fx->db()));
}

void TstInventario::situacao_data()
{
    // existe says whether a transmission row exists. resultado, aceito and erros are that row's
    // result text, acceptance flag and ANVISA's error text.
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("aceito");
    QTest::addColumn<QString>("erros");
    QTest::addColumn<QStringList>("linhas");
    const QString s = QStringLiteral("Situação do Inventário:"), c = QStringLiteral("Confirmado!");
    // Without a transmission only the heading and "Confirmado!" are shown.
    QTest::newRow("sem transmissão") << false << "" << "" << "" << QStringList{s, c};
    // A row with an empty result means the file has not yet been sent.
    QTest::newRow("não enviado") << true << "" << "" << "" << QStringList{s, c, QStringLiteral("Ainda não foi enviado para Anvisa!")};
    // The error text is trimmed. Empty strings in the expected list are blank lines between the
    // blocks.
    QTest::newRow("recusado") << true << "Arquivo recebido com sucesso" << "N" << " Lote inválido "
                              << QStringList{s, c, QStringLiteral("Já enviado para Anvisa!"), {},
                                             QStringLiteral("Ainda NÃO foi aceito"), {}, QStringLiteral("Problema:"),
                                             QStringLiteral("Lote inválido")};
    QTest::newRow("aceito") << true << "Arquivo recebido com sucesso" << "S" << ""
                            << QStringList{s, c, QStringLiteral("Já enviado para Anvisa!"), {}, QStringLiteral("Foi aceito!")};
}

void TstInventario::situacao()
{
    QFETCH(bool, existe);
    QFETCH(QString, resultado);
    QFETCH(QString, aceito);
    QFETCH(QString, erros);
    QFETCH(QStringList, linhas);
    QStringList obtidas;
    // The initializer follows the field order {existe, resultado, aceito, erros}. Only each line's
    // text is compared.
    for (const LinhaSituacao &l : Inventario::situacao({existe, resultado, aceito, erros}))
        obtidas << l.texto;
    QCOMPARE(obtidas, linhas);
}

void TstInventario::arquivoIgualAoGoldenEValido()
{
    MensagemInventario::Inventario inv;
    inv.cnpjEmissor = QStringLiteral("11.222.333/0001-81");
    inv.cpfTransmissor = QStringLiteral("529.982.247-25");
    inv.data = d("01/03/2026");
    // The batch " L&01 " has leading and trailing blanks and an ampersand, so the golden file pins
    // both the escaping and the kept spaces. The quantity 999999 is the top of the accepted range.
    inv.itens = {{QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"), QStringLiteral(" L&01 "), 30, QStringLiteral("1")},
                 {QStringLiteral("1.0235.0123.001-5"), QStringLiteral("1"), QStringLiteral("AB-2"), 999999, QStringLiteral("2")}};
    const MensagemInventario::Resultado r = MensagemInventario::monta(inv);
    QCOMPARE(r.erros, QStringList());
    // The text is compared as Latin-1 bytes, the same encoding used when the golden file is
    // rewritten.
    const QByteArray bytes = r.texto().toLatin1();
    QFile golden(Golden);
    // With the variable set the golden file is rewritten from the current output, and the
    // comparison that follows then passes by construction. Nothing is written if the file cannot
    // be opened.
    if (qEnvironmentVariableIsSet("QUIVAREL_REGRAVA_GOLDEN") && golden.open(QIODevice::WriteOnly))
        golden.write(bytes), golden.close();
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(bytes, golden.readAll());
    QCOMPARE(validaEsquemaSngpc(bytes), QStringList());
    // The hash ignores the line breaks the file keeps.
    QCOMPARE(MensagemInventario::hash(bytes), MensagemInventario::hash(QByteArray(bytes).replace("\r\n", "")));
    // Whatever the input, the hash is a 32-character string.
    QCOMPARE(MensagemInventario::hash(bytes).size(), 32);
}

void TstInventario::arquivoComErros_data()
{
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QVariant>("quantidade");
    QTest::addColumn<QString>("unidade");
    QTest::addColumn<QStringList>("erros");
    // Every expected error starts with the registration number and "Lote:", followed by the batch.
    const QString o = QStringLiteral("Erro: 1.0023.0081.002-0 Lote: ");
    // The second item has an empty batch, so every row ends with the same "sem número do lote"
    // error. Errors are listed in item order.
    QTest::newRow("sem unidade e sem lote (outro item)")
        << "L1" << QVariant(3) << "" << QStringList{o + QStringLiteral("L1 sem unidade de medida."), o + QStringLiteral(" sem número do lote.")};
    QTest::newRow("quantidade acima do limite") << "L1" << QVariant(1000000) << "1"
                                                << QStringList{o + QStringLiteral("L1 com quantidade 1000000 fora do intervalo de 1 a 999.999."),
                                                               o + QStringLiteral(" sem número do lote.")};
    // Twenty-one characters, one more than the 20 the message allows.
    QTest::newRow("lote de 21 caracteres") << "ABCDEFGHIJKLMNOPQRSTU" << QVariant(3) << "1"
                                           << QStringList{o + QStringLiteral("ABCDEFGHIJKLMNOPQRSTU com número do lote maior que 20 caracteres."),
                                                          o + QStringLiteral(" sem número do lote.")};
    // \x01 is a control character, and it is repeated inside the error text as it stands.
    QTest::newRow("caractere de controle no lote")
        << "L\x01" << QVariant(3) << "1"
        << QStringList{o + QStringLiteral("L\x01 com caracteres de controle no número do lote."), o + QStringLiteral(" sem número do lote.")};
}

void TstInventario::arquivoComErros()
{
    QFETCH(QString, lote);
    QFETCH(QVariant, quantidade);
    QFETCH(QString, unidade);
    QFETCH(QStringList, erros);
    // The aggregate's order is {CNPJ of the issuer, CPF of the transmitter, date, items}. Unlike
    // the golden test, both numbers are given without punctuation here.
    MensagemInventario::Inventario inv{QStringLiteral("11222333000181"), QStringLiteral("52998224725"), d("01/03/2026"), {}};
    inv.itens = {{QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"), lote, quantidade, unidade},
                 {QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"), QString(), 5, QStringLiteral("1")}};
    const MensagemInventario::Resultado r = MensagemInventario::monta(inv);
    QCOMPARE(r.erros, erros);
    // When there are errors the built text has no <entradaMedicamentos> section.
    QVERIFY(!r.texto().contains(QStringLiteral("<entradaMedicamentos>")));
    // With a count of 2 the message is in the plural; with 1 the singular form is used.
    QCOMPARE(MensagemInventario::mensagemErros(2),
             QStringLiteral("Atenção\n\r\n\rForam encontrados 2 erros nos registros do inventário que precisam\n\r"
                            "ser corrigidos para que a transmissão seja realizada."));
    QVERIFY(MensagemInventario::mensagemErros(1).contains(QStringLiteral("Foi encontrado 1 erro")));
}

void TstInventario::selecaoDoArquivo()
{
    base(d("01/03/2026"));
    // SIT_ANVISA "I" is left out of the file, while "P" is still included.
    const int invalido = m_fx->produto(QStringLiteral("INVALIDO"), QStringLiteral("1.0000.0000.001-0"), QStringLiteral("2"),
                                       {{"SIT_ANVISA", "I"}});
    const int pendente = m_fx->produto(QStringLiteral("PENDENTE"), QStringLiteral("1.0999.0000.001-0"), QStringLiteral("2"),
                                       {{"SIT_ANVISA", "P"}});
    m_fx->inventario(m_amoxicilina, QStringLiteral("A1"), 4);
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->inventario(invalido, QStringLiteral("X"), 1);
    m_fx->inventario(pendente, QStringLiteral("P1"), 1);
    QStringList registros;
    for (const MensagemInventario::Item &i : MensagemInventarioRepositorio::le(m_fx->db()))
        registros << i.registro;
    // The items come out ordered by registration number, not by insertion order: amoxicilina was
    // counted first but sorts second.
    QCOMPARE(registros, (QStringList{QStringLiteral("1.0023.0081.002-0"), QStringLiteral("1.0235.0123.001-5"),
                                     QStringLiteral("1.0999.0000.001-0")}));

    // Written without a name: inventario.xml and the log beside it; the file validates.
    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
    const QString pasta = m_fx->pasta().path();
    // With an empty destination the file goes to ArquivoPadrao in the folder, and the send log and
    // SQL files are written beside it.
    const EnvioInventario::Geracao g = EnvioInventario::gerarXml(m_fx->db(), {}, QStringLiteral("52998224725"), pasta, true);
    QVERIFY(g.gerado);
    QCOMPARE(g.caminho, pasta + EnvioInventario::ArquivoPadrao);
    QVERIFY(QFile::exists(pasta + EnvioInventario::ArquivoLogEnvio));
    QVERIFY(QFile::exists(pasta + EnvioInventario::ArquivoSql));
    QFile f(g.caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(validaEsquemaSngpc(f.readAll()), QStringList());

    // Errors: no file at all.
    m_fx->db().exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = NULL WHERE SEQ_PRODUTO = ?"), {m_clonazepam});
    const QString outro = pasta + QStringLiteral("outro.xml");
    const EnvioInventario::Geracao e = EnvioInventario::gerarXml(m_fx->db(), outro, QStringLiteral("52998224725"), pasta, false);
    QVERIFY(!e.gerado);
    QCOMPARE(e.erros, 1);
    // The log ends with the error total, and the named destination is never created.
    QCOMPARE(e.log.last(), QStringLiteral("Total de 1 erro(s) encontrado(s)."));
    QVERIFY(!QFile::exists(outro));
}

void TstInventario::janelaConfirmaEReabre()
{
    base();
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, d("27/02/2026"), d("28/02/2026")), m_clonazepam,
               QStringLiteral("L1"), 7);
    // ScriptedDialogs answers the window's questions in the order they were queued and records
    // every text shown.
    ScriptedDialogs dialogos;
    auto *w = TfCad_Inventario::Abre(nullptr);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->btnEncerrarInventario->isEnabled());
    w->btnEncerrarInventarioClick();
    // The close button switches the window to the confirmation tab before anything is saved.
    QCOMPARE(w->pgControl->currentWidget(), w->abaConfirmacao);

    // 15/04/2013 is refused after the question; nothing changes.
    w->fldDataEncerramento->setText(QStringLiteral("15/04/2013"));
    dialogos.answerConfirm(true);
    w->btnGravarEncerramentoClick();
    QCOMPARE(dialogos.lastText(), MsgDataMinima);
    QVERIFY(!Estabelecimento.DatInventario.isValid());

    // "Não" to deleting the older movements keeps the inventory open.
    w->fldDataEncerramento->setText(QStringLiteral("01/03/2026"));
    // Two answers are queued: yes to the confirmation, then no to deleting the older movements.
    // The older note stays, so nothing was deleted.
    dialogos.answerConfirm(true);
    dialogos.answerConfirm(false);
    w->btnGravarEncerramentoClick();
    QVERIFY(!Estabelecimento.DatInventario.isValid());
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), 1);

    // Yes to both confirms. The main button becomes "Reabrir Inventário", sending is enabled and
    // rebuilding from stock is disabled.
    dialogos.answerConfirm(true);
    dialogos.answerConfirm(true);
    w->btnGravarEncerramentoClick();
    QCOMPARE(Estabelecimento.DatInventario.date(), d("01/03/2026"));
    QVERIFY(dialogos.texts().contains(MsgConfirmado));
    QCOMPARE(w->btnGravarEncerramento->text(), QStringLiteral("Reabrir Inventário"));
    QVERIFY(w->btnEnviarXml->isEnabled());
    QVERIFY(!w->btnRecriarInventarioEstoque->isEnabled());

    // Confirmed: Novo and Excluir refuse.
    dialogos.clear();
    w->actNovoExecute();
    w->actExcluirExecute();
    QCOMPARE(dialogos.texts(), (QStringList{MsgJaConfirmado, MsgJaConfirmado}));

    // An opened item takes only its expiry date.
    w->grideLancamentoDblClick();
    QVERIFY(w->SomenteLeitura);
    QVERIFY(w->fldQTD_PRODUTO->isReadOnly());
    // digitaNoInicio types the keys from the start of the editor, as a user typing into the masked
    // field would.
    digitaNoInicio(w->fldDAT_VALIDADE, QStringLiteral("31122027"));
    QVERIFY(w->actGravarExecute());
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT DAT_VALIDADE FROM INVENTARIO")).toDate(), d("31/12/2027"));

    // Reopening.
    QPointer<TfCad_Inventario> janela = w;
    dialogos.answerConfirm(true);
    w->reabrirInventario();
    QVERIFY(dialogos.texts().contains(MsgReaberto));
    QVERIFY(!Estabelecimento.DatInventario.isValid());
    QCOMPARE(Estabelecimento.DatInventarioAntiga.date(), d("01/03/2026"));
    waitForDeletion(janela);
}

// Typed into the real editors: what the quantity editor keeps and what is saved; the batch is
// stored as the other movements store theirs.
void TstInventario::janelaQuantidadeDigitada()
{
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(int, guardada);
    base();
    ScriptedDialogs dialogos;
    auto *w = TfCad_Inventario::Abre(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The sequence follows the user's steps: new item, search "AMOXI", enter the quantity field,
    // then type.
    w->actNovoExecute();
    w->fldPesquisaNome->setText(QStringLiteral("AMOXI"));
    w->btnLocalizarProdutoClick();
    w->fldQTD_PRODUTOEnter();
    digitaNoInicio(w->fldQTD_PRODUTO, digitado);
    // mostrado is the text the quantity editor keeps after typing, which may differ from what was
    // typed.
    QCOMPARE(w->fldQTD_PRODUTO->text(), mostrado);
    // The batch is typed in lower case and stored as "LOTE001".
    digitaNoInicio(w->fldNUM_LOTE, QStringLiteral("lote001"));
    // The save succeeds exactly when the row expects a positive quantity. Otherwise no inventory
    // row exists.
    QCOMPARE(w->actGravarExecute(), guardada > 0);
    QCOMPARE(itens(m_fx->db()),
             guardada ? QStringList{QStringLiteral("%1|LOTE001|%2").arg(m_amoxicilina).arg(guardada)} : QStringList());
    // The window was opened without a parent, so it is cancelled, closed and deleted here.
    w->actCancelarExecute();
    w->close();
    delete w;
}

void TstInventario::janelaItemGravaUnidadeNoProduto()
{
    base();
    const int semUnidade = m_fx->produto(QStringLiteral("FENOBARBITAL"), QStringLiteral("1.0001.0002.001-1"),
                                         QStringLiteral("2"), {{"COD_UNIDADE_MEDIDA", QVariant()}});
    ScriptedDialogs dialogos;
    auto *w = TfCad_Inventario::Abre(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->actNovoExecute();
    w->fldPesquisaNome->setText(QStringLiteral("FENO"));
    w->btnLocalizarProdutoClick();
    QCOMPARE(w->qryProdutos->recordCount(), 1);
    w->fldQTD_PRODUTOEnter();
    // The unit combo is enabled because the chosen product has no unit of its own.
    QVERIFY(w->fldUnidadeMedida->isEnabled());
    digitaNoInicio(w->fldQTD_PRODUTO, QStringLiteral("12"));
    digitaNoInicio(w->fldNUM_LOTE, QStringLiteral("F1"));
    // The first save is refused with MsgInformeUnidade because no unit has been picked yet.
    w->actGravarExecute();
    QCOMPARE(dialogos.lastText(), MsgInformeUnidade);
    // Selects the combo entry whose data is unit code 2.
    w->fldUnidadeMedida->setCurrentIndex(w->fldUnidadeMedida->findData(2));
    dialogos.clear();
    const bool gravou = w->actGravarExecute();
    QVERIFY2(gravou, qPrintable(dialogos.texts().join(u'|')));
    // Saving the item also writes the chosen unit into the product's own row.
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {semUnidade}).toInt(), 2);
    QCOMPARE(itens(m_fx->db()), QStringList{QStringLiteral("%1|F1|12").arg(semUnidade)});
    // The next item is open; the same product and batch is refused.
    QVERIFY(w->qryEdicao->isEditing());
    w->fldPesquisaNome->setText(QStringLiteral("FENO"));
    w->btnLocalizarProdutoClick();
    w->fldQTD_PRODUTOEnter();
    digitaNoInicio(w->fldQTD_PRODUTO, QStringLiteral("1"));
    // "f1" is refused as a duplicate of the stored "F1".
    digitaNoInicio(w->fldNUM_LOTE, QStringLiteral("f1"));
    QVERIFY(!w->actGravarExecute());
    QCOMPARE(dialogos.lastText(), MsgJaCadastrado);
    w->actCancelarExecute();
    w->close();
    delete w;
}

void TstInventario::envioAoFakeAnvisa()
{
    // The test certificate is installed as the certificate authority, so the client accepts the
    // local server's certificate. The scope guard clears it on every exit from the test.
    TestCertificate cert;
    QVERIFY(cert.ok());
    net::setCertificateAuthorities(cert.certificate());
    const auto semCa = qScopeGuard([] { net::setCertificateAuthorities(QString()); });
    base(d("01/03/2026"));
    // The batch keeps its blanks; the sent file later shows them inside numeroLoteMedicamento.
    m_fx->inventario(m_clonazepam, QStringLiteral(" L1 "), 10);
    m_fx->inventario(m_amoxicilina, QStringLiteral("A1"), 4);
    const int rt = m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Farmacêutica"), QStringLiteral("52998224725"),
                                {{"DES_EMAIL", "rt@farmacia.test"}});
    FakeAnvisa anvisa(cert.certificate(), cert.key());
    anvisa.apontaConfiguracao();
    // The server's reception moment is fixed so that it can be compared with the time the row
    // records.
    anvisa.defineMomento(QDateTime(d("20/03/2026"), QTime(10, 5, 7)));
    ScriptedDialogs dialogos;
    const QString pasta = m_fx->pasta().path();
    // Counts only inventory transmissions, those of type 'I'.
    auto linhas = [this] {
        return m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO WHERE TIP_TRANSMISSAO = 'I'")).toInt();
    };

    // For each send the window opens with the first responsible selected and their email filled
    // in. Send stays disabled until a password is typed, and the window is enabled again after the
    // click.
    auto envia = [&](const QString &senha) {
        TfEnviar_Inventario w;
        QCOMPARE(w.cbResponsavel->currentIndex(), 0);
        QCOMPARE(w.fldEmail->text(), QStringLiteral("rt@farmacia.test"));
        QVERIFY(!w.btnEnviar->isEnabled());
        w.fldSenha->setText(senha);
        QVERIFY(w.btnEnviar->isEnabled());
        w.btnEnviarClick();
        QVERIFY(w.isEnabled());
    };

    // A wrong password: one check, nothing sent, nothing kept.
    envia(QStringLiteral("errada"));
    // A wrong password stops after a single call. No row is written and no password is stored.
    QCOMPARE(anvisa.chamadas().size(), 1);
    QVERIFY(dialogos.lastText().contains(FakeAnvisa::MsgSenhaIncorreta));
    QCOMPARE(linhas(), 0);
    QVERIFY(m_fx->db().scalar(QStringLiteral("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?"), {rt}).isNull());

    // Accepted: the row records ANVISA's answer; the file ANVISA received is the archived copy.
    envia(QStringLiteral("segredo"));
    QCOMPARE(anvisa.chamadas(QStringLiteral("EnviaArquivoSNGPC")).size(), 1);
    // The archived copy is named after the inventory date. Its zip holds one entry, and the hash
    // the server computed from those bytes is among the files it received.
    const QString copia = pasta + QStringLiteral("xml/inventario-01-03-2026");
    QFile xml(copia + QStringLiteral(".xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    const QByteArray bytes = xml.readAll();
    QVERIFY(bytes.contains("<numeroLoteMedicamento> L1 </numeroLoteMedicamento>"));
    QCOMPARE(Zip::leEntradasArquivo(copia + QStringLiteral(".zip")).size(), 1);
    const QString hash = FakeAnvisa::hashDe(bytes);
    QVERIFY(anvisa.recebidos().contains(hash));
    // The temporary zip and the default-named XML are gone after sending.
    QVERIFY(!QFile::exists(pasta + QStringLiteral("temp.zip")));
    QVERIFY(!QFile::exists(pasta + QStringLiteral("inventario.xml")));
    QCOMPARE(linhas(), 1);
    auto linha = EnvioInventario::linhaInventario(m_fx->db(), d("01/03/2026"));
    QVERIFY(linha);
    QVERIFY(linha->resultado.contains(QStringLiteral("sucesso")));
    // The row keeps the server's hash, its reception moment, the exact XML bytes and empty errors.
    QCOMPARE(linha->hash, hash);
    QCOMPARE(linha->recebimento, QDateTime(d("20/03/2026"), QTime(10, 5, 7)));
    QCOMPARE(linha->xml.toLatin1(), bytes);
    QCOMPARE(linha->erros, QString());
    // The value stored for the password does not contain the typed text.
    QVERIFY(!m_fx->db().scalar(QStringLiteral("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?"), {rt})
                 .toString()
                 .contains(QStringLiteral("segredo")));

    // Sent again and refused: the same row, ANVISA's text in its errors, no result.
    anvisa.enfileiraResposta(QStringLiteral("OK"));
    anvisa.enfileiraResposta(QStringLiteral("Arquivo inválido<br>Lote|inexistente"));
    envia(QStringLiteral("segredo"));
    QCOMPARE(linhas(), 1);
    linha = EnvioInventario::linhaInventario(m_fx->db(), d("01/03/2026"));
    QCOMPARE(linha->resultado, QString());
    // "<br>" and "|" in ANVISA's text become spaces, and the refusal prefix is added in front. The
    // same row is updated and the result is cleared.
    QCOMPARE(linha->erros, EstadoTransmissao::PrefixoRecusaEnvio + QStringLiteral("Arquivo inválido Lote inexistente"));
    QVERIFY(QFile::exists(pasta + EnvioInventario::ArquivoLogXml));

    // Once ANVISA accepted it, the inventory is not sent again.
    m_fx->db().exec(QStringLiteral("UPDATE TRANSMISSAO SET SIT_ACEITO = 'S'"));
    anvisa.limpaChamadas();
    envia(QStringLiteral("segredo"));
    QCOMPARE(dialogos.lastText(), EnvioInventario::MsgJaAceito);
    QCOMPARE(anvisa.chamadas().size(), 0);
}

void TstInventario::salvarEmDisco()
{
    base(d("01/03/2026"));
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Farmacêutica"), QStringLiteral("52998224725"));
    ScriptedDialogs dialogos;
    const QString destino = m_fx->pasta().path() + QStringLiteral("escolhido.xml");
    // The save dialog is answered with this path.
    dialogos.answerFile(destino);
    TfEnviar_Inventario w;
    w.fldSenha->setText(QStringLiteral("x"));
    w.btnSalvarEmDiscoClick();
    QCOMPARE(dialogos.shown().first().caption, QStringLiteral("Salvar arquivo XML para Envio Anvisa"));
    // The suggested name carries today's date from the frozen clock.
    QCOMPARE(EnvioInventario::nomeSugerido(Clock::today()), QStringLiteral("Quivarel Inventario 20-03-2026.xml"));
    QCOMPARE(dialogos.lastText(), EnvioInventario::MsgGravado);
    QFile f(destino);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(validaEsquemaSngpc(f.readAll()), QStringList());
    // Saving to disk writes a file that passes the schema, leaves no temporary zip behind and
    // records no transmission.
    QVERIFY(!QFile::exists(m_fx->pasta().path() + QStringLiteral("temp.zip")));
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 0);
}

// What the file names must be sound before anything is written: the technical responsible's CPF
// (checked by the window first, and by the schema in any case) and a CNPJ ANVISA's format takes.
void TstInventario::portaoDoArquivo()
{
    base(d("01/03/2026"));
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    const QString pasta = m_fx->pasta().path();
    const QString destino = pasta + QStringLiteral("escolhido.xml");

    // A CPF of "123" fails the header format. The result is one invalid entry, no file, and a log
    // ending in the total.
    EnvioInventario::Geracao g = EnvioInventario::gerarXml(m_fx->db(), destino, QStringLiteral("123"), pasta, false);
    QVERIFY(!g.gerado);
    QVERIFY(!QFile::exists(destino));
    QCOMPARE(g.invalidos.size(), 1);
    QVERIFY2(g.invalidos.first().texto().startsWith(
                 QStringLiteral("Cabeçalho do arquivo: o campo cpfTransmissor (\"123\") não está no formato exigido")),
             qPrintable(g.invalidos.first().texto()));
    QCOMPARE(g.log.last(), QStringLiteral("Total de 1 erro(s) encontrado(s)."));

    // An alphanumeric CNPJ is shown masked in the log's first line with MsgCnpjAlfanumerico
    // appended, and no file is written.
    Estabelecimento.NumCpfCnpj = QStringLiteral("12ABC34501DE35");
    g = EnvioInventario::gerarXml(m_fx->db(), destino, QStringLiteral("52998224725"), pasta, false);
    QVERIFY(!QFile::exists(destino));
    QCOMPARE(g.log.first(), QStringLiteral("Erro: o CNPJ 12.ABC.345/01DE-35 é alfanumérico: ")
                                + MensagemSngpc::MsgCnpjAlfanumerico + u'.');

    // The window refuses a CPF whose check digits do not hold before any dialog or call.
    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
    m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Farmacêutica"), QStringLiteral("529.982.247-26"),
                 {{"DES_EMAIL", "rt@farmacia.test"}});
    ScriptedDialogs dialogos;
    TfEnviar_Inventario w;
    w.fldSenha->setText(QStringLiteral("x"));
    // Each button shows its CPF refusal once, giving exactly two dialogs, and no transmission is
    // written.
    w.btnSalvarEmDisco->click();
    w.btnEnviar->click();
    QCOMPARE(dialogos.shown().size(), 2);
    for (const ScriptedDialogs::Shown &m : dialogos.shown())
        QVERIFY2(m.text.startsWith(QStringLiteral("O CPF do Responsável Técnico Farmacêutica (529.982.247-26) não é")),
                 qPrintable(m.text));
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 0);
}

void TstInventario::transmissoesDoInventario()
{
    base(d("01/03/2026"));
    m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 10);
    // The newer inventory transmission is the accepted one. The older one is left without an
    // acceptance flag.
    m_fx->transmissao(d("01/03/2026"), d("01/03/2026"), EstadoTransmissao::TipoInventario,
                      {{"SIT_ACEITO", "S"}, {"DAT_TRANSMISSAO", "2026-03-02 10:00:00"}});
    m_fx->transmissao(d("01/02/2026"), d("01/02/2026"), EstadoTransmissao::TipoInventario,
                      {{"DAT_TRANSMISSAO", "2026-02-02 10:00:00"}});
    ScriptedDialogs dialogos;
    auto *w = TfCad_Inventario::Abre(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->pgControl->setCurrentWidget(w->abaTransmissoes);
    QVERIFY(w->btnVerXml->isVisible());
    // Both inventory transmissions are listed.
    QCOMPARE(w->qryTransmissoes->recordCount(), 2);
    // The latest row is the accepted one: kept.
    w->actExcluirTransmissaoExecute();
    QCOMPARE(dialogos.lastText(), MsgTransmissaoAceita);
    // The other row: the result pasted from ANVISA's site gives its hash.
    w->qryTransmissoes->setRecNo(1);
    w->grideTransmissoesDblClick();
    QVERIFY(w->pnlCorrecao->isVisible());
    const QString hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // The correction takes the hash from the quoted text at the end of the result copied from
    // ANVISA's site and stores it in DES_HASH.
    w->fldResultado->setText(QStringLiteral("Arquivo recebido com sucesso, em 02/02/2026, ás 10:00:00. O Hash calculado foi '")
                             + hash + u'\'');
    w->btnGravarCorrecaoClick();
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT DES_HASH FROM TRANSMISSAO WHERE substr(DAT_INICIO_PERIODO, 1, 10) = '2026-02-01'"))
                 .toString(),
             hash);
    w->qryTransmissoes->setRecNo(1);
    // After a yes, the unaccepted row is deleted and the accepted one remains.
    dialogos.answerConfirm(true);
    w->actExcluirTransmissaoExecute();
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO")).toInt(), 1);
    w->close();
    delete w;
}

QTEST_MAIN(TstInventario)
#include "tst_inventario.moc"
