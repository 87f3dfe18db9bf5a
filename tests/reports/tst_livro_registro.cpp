/*
 * Checks the specific registration book (Rel_019, namespace livro): its criteria checks, its
 * printed text helpers, the folding of movements into book lines, the opening balances taken from
 * the monthly ledger, and the running balance matched against ledger::balanceAt. Farmacia builds a
 * fixture with a confirmed inventory, a DCB, a supplier and a client; produto and movimento add
 * products and one-item notes. The window tests print through a viewer hook into a PDF, and
 * confereFolhas checks that the sheet count stated in the terms and footers matches the PDF's
 * pages. init fixes the screen width at 1280 and the clock at 05/03/2024, which the expected
 * widths and date texts rely on.
 */
#include "frame/global.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/Rel_019.h"
#include "reports/windows/uRel_019.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/Digitacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// resumo keeps only the first six characters of these, "1.0001" and "1.0002", to tell the two
// registrations apart.
const QString MsA = QStringLiteral("1.0001.0001.001-1");
const QString MsB = QStringLiteral("1.0002.0002.002-2");

// A pharmacy whose inventory was confirmed on 15/01/2024 (inventory rows in December 2023), with a
// controlled medicine of list A1/A2 (BMPO flag) and a supplier and a client.
struct Farmacia
{
    FixtureDb fx;
    int fornecedor = 0, cliente = 0;

    Farmacia()
    {
        DadosEstabelecimento e;
        e.datInventario = QDate(2024, 1, 15);
        fx.estabelecimento(e);
        // Every product created through produto points to this DCB unless its extra columns
        // override COD_DCB.
        fx.insere(QStringLiteral("DCB"), {{"COD_DCB", "Z0001"}, {"DES_DCB", "DIAZEPAM"}, {"COD_LISTA_SUBSTANCIA", "B1"}});
        fornecedor = fx.pessoa(QStringLiteral("FOR"), QStringLiteral("DROGARIA COMERCIAL DE MEDICAMENTOS LTDA"),
                               QStringLiteral("11444777000161"));
        cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria Silva"), QStringLiteral("52998224725"));
    }

    // Defaults to DCB Z0001 with SIT_BMPO "S" and class "2"; the extra columns override key by
    // key, so {"COD_DCB", QVariant()} gives a product with no DCB.
    int produto(const QString &nome, const QString &ms, const QVariantMap &extra = {})
    {
        QVariantMap v{{"COD_DCB", "Z0001"}, {"SIT_BMPO", "S"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v.insert(it.key(), it.value());
        return fx.produto(nome, ms, QStringLiteral("2"), v);
    }
    // A note of one item, dated on its ledger date (both dates alike).
    int movimento(const QString &tipo, int produto, int quantidade, const QDate &data, const QString &lote = "L1",
                  int pessoa = -1)
    {
        // A negative pessoa picks the supplier for types starting with 'E' (EPC, EPT) and the
        // client otherwise; 0 or more is used as given. Both note dates are set to data.
        const int nota = fx.nota(tipo, pessoa >= 0 ? pessoa : (tipo.startsWith(u'E') ? fornecedor : cliente), data, data);
        return fx.item(nota, produto, lote, quantidade);
    }
    // Defaults to list 1, the list that BMPO products fall in, as saldosDoLivro shows.
    QVector<livro::Linha> livro(const QDate &inicio, const QDate &fim, int lista = 1)
    {
        return livro::calcula(fx.db(), {inicio, fim, lista});
    }
};

// The ledger balance of every product with the registration at the end of `mes`.
int saldoLedger(Database &db, const QString &ms, int mes)
{
    // Sums ledger::balanceAt over each distinct product and batch pair that carries the
    // registration, so two products sharing one registration both count.
    int total = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT e.SEQ_PRODUTO, e.NUM_LOTE FROM ESTOQUE e JOIN PRODUTO p "
                                         "ON p.SEQ_PRODUTO = e.SEQ_PRODUTO WHERE p.NUM_REG_MIN_SAUDE = ?"),
                          {ms});
    while (q.next())
        total += ledger::balanceAt(db, q.value(0).toInt(), q.value(1).toString(), mes);
    return total;
}

// For example, "1.0001 10/03 DROGA +5 -0 p0 =15" is registration, date, the first five characters
// of the party, entries, exits, losses and running balance. An empty party leaves two spaces
// before the "+".
QStringList resumo(const QVector<livro::Linha> &linhas)
{
    QStringList r;
    for (const livro::Linha &l : linhas)
        r << QStringLiteral("%1 %2 %3 +%4 -%5 p%6 =%7")
                 .arg(l.numMs.left(6), l.data.toString(QStringLiteral("dd/MM")), l.pessoa.left(5))
                 .arg(l.entrada)
                 .arg(l.saida)
                 .arg(l.perda)
                 .arg(l.saldo);
    return r;
}

// The sheets the book states, in both terms and in every footer, against the pages of its PDF:
// empty when they agree, else the first disagreement.
QString confereFolhas(const QString &pdf)
{
    const int paginas = PdfTexto::info(pdf).paginas;
    const QStringList textos = PdfTexto::paginas(pdf);
    // A book needs at least an opening term, one page of lines and a closing term, and one text
    // for each page.
    if (paginas < 3 || textos.size() != paginas)
        return QStringLiteral("%1 páginas, %2 textos").arg(paginas).arg(textos.size());
    // The sheet count is padded to four digits; 11 pages gives "0011".
    const QString folhas = QStringLiteral("Este livro que contém %1 folha(s)").arg(paginas, 4, 10, QLatin1Char('0'));
    // Only the first and last pages, the opening and closing terms, state the sheet count.
    for (int p : {0, paginas - 1})
        if (!textos[p].simplified().contains(folhas))
            return QStringLiteral("página %1 sem \"%2\":\n%3").arg(p + 1).arg(folhas, textos[p]);
    for (int p = 0; p < paginas; ++p) {
        // Every page, including the terms, must carry the footer "Pág:n de N".
        const QString rodape = QStringLiteral("Pág:%1 de %2").arg(p + 1).arg(paginas);
        if (!textos[p].simplified().contains(rodape))
            return QStringLiteral("página %1 sem \"%2\":\n%3").arg(p + 1).arg(rodape, textos[p]);
    }
    return {};
}

// The largest window that fits a screen of `largura` x `altura` once the window manager has added
// its title bar (and the desktop its panel).
bool cabeNaTela(const QWidget *janela, int largura, int altura)
{
    const int molduraEPainel = 70;
    // Only the height gets the 70-pixel allowance; for a 1024 x 700 screen, the frame must be at
    // most 1024 wide and 630 high.
    return janela->frameGeometry().width() <= largura && janela->frameGeometry().height() + molduraEPainel <= altura;
}

} // namespace

class TestLivroRegistro : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The screen width the window sizes itself against; with 1280, livroEmPdf expects a width
        // of 776.
        Tform_modelo::setLarguraTela(1280);
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    }
    void cleanup()
    {
        TfForm_Rel_Modelo::setVisualizador({});
        // Resets the screen width to 0, its value when no test has set it.
        Tform_modelo::setLarguraTela(0);
        Clock::reset();
    }

    void verificacoes_data()
    {
        QTest::addColumn<int>("lista");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("erro");
        QTest::addColumn<QString>("controle");
        // The list is checked before the dates; missing values use the Erro box, while invalid or
        // reversed dates use the other kind of box.
        QTest::newRow("sem lista") << 0 << "01/03/2024" << "31/03/2024" << livro::MsgSelecioneLista << true << "fldTipoLista";
        QTest::newRow("sem início") << 1 << "  /  /    " << "31/03/2024" << livro::MsgInformeDataInicial << true
                                    << "fldDataInicial";
        QTest::newRow("sem fim") << 2 << "01/03/2024" << "//" << livro::MsgInformeDataFinal << true << "fldDataFinal";
        QTest::newRow("início inválido") << 3 << "31/02/2024" << "31/03/2024" << livro::MsgDataInicialInvalida << false
                                         << "fldDataInicial";
        QTest::newRow("fim inválido") << 1 << "01/03/2024" << "32/03/2024" << livro::MsgDataFinalInvalida << false
                                      << "fldDataFinal";
        QTest::newRow("fim antes") << 1 << "01/03/2024" << "29/02/2024" << livro::MsgDataFinalMenor << false
                                   << "fldDataFinal";
        // An end equal to the start is accepted, so neither a message nor a control is returned.
        QTest::newRow("mesmo dia") << 1 << "01/03/2024" << "01/03/2024" << QString() << false << QString();
    }
    void verificacoes()
    {
        QFETCH(int, lista);
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(bool, erro);
        QFETCH(QString, controle);
        // An empty optional means the criteria pass; otherwise it carries the message, the kind of
        // box and the name of the control to focus.
        const auto falha = livro::verificaCriterios(lista, inicio, fim);
        QCOMPARE(falha.has_value(), !mensagem.isEmpty());
        if (falha) {
            QCOMPARE(falha->mensagem, mensagem);
            QCOMPARE(falha->caixa == livro::FalhaCriterio::Caixa::Erro, erro);
            QCOMPARE(falha->controle, controle);
        }
    }

    void textosImpressos_data()
    {
        QTest::addColumn<QString>("obtido");
        QTest::addColumn<QString>("esperado");
        // The city is capitalised word by word and the month is spelled out in Portuguese with a
        // capital letter.
        QTest::newRow("hoje") << livro::textoLocalData(QStringLiteral("campinas"), QDate(2024, 3, 5))
                              << "Campinas, 05 de Março de 2024";
        QTest::newRow("hoje dezembro") << livro::textoLocalData(QStringLiteral("SANTO ANDRE"), QDate(2024, 12, 1))
                                       << "Santo Andre, 01 de Dezembro de 2024";
        // Known words are cut to their abbreviations and every other word is capitalised,
        // including connectives such as "De".
        QTest::newRow("drogaria") << livro::abreviaPessoa(QStringLiteral("Drogaria Comercial de Medicamentos Ltda"))
                                  << "Drog. Com. De Med. Ltda";
        QTest::newRow("distribuidora")
            << livro::abreviaPessoa(QStringLiteral("DISTRIBUIDORA DE PRODUTOS FARMACEUTICOS SA")) << "Dist. De Prod. Farm. Sa";
        QTest::newRow("distrib.") << livro::abreviaPessoa(QStringLiteral("distrib. industria laboratorio"))
                                  << "Dist. Ind. Lab.";
        QTest::newRow("laboratórios") << livro::abreviaPessoa(QStringLiteral("Laboratórios Prefeitura Municipal"))
                                      << "Lab. Pref. Mun.";
        // The "(Ms 123)" part is removed from the name, leaving the double space, and "MS:" with
        // the number is placed in front.
        QTest::newRow("ms") << livro::linhaMs(QStringLiteral("123"), QStringLiteral("Diazepam (Ms 123) 10mg"))
                            << "MS:123 Diazepam  10mg";
        QTest::newRow("folhas") << livro::textoFolhas(12) << "0012";
        // Numbers under four digits are padded with zeros; wider numbers print whole.
        QTest::newRow("folhas largas") << livro::textoFolhas(12345) << "12345";
        QTest::newRow("endereço") << livro::enderecoTermo(QStringLiteral("Rua A"), QStringLiteral("10")) << "Rua A, 10";
        QTest::newRow("passo") << livro::textoPasso(3) << "Passo 3/4";
    }
    void textosImpressos()
    {
        QFETCH(QString, obtido);
        QFETCH(QString, esperado);
        QCOMPARE(obtido, esperado);
    }

    // Lines fold on the whole key (long parties too); the quantity goes by the operation.
    void dobraPorChave()
    {
        const QDate d(2024, 3, 10);
        const QString longo = QStringLiteral("Distribuidora de Medicamentos do Brasil Ltda");
        // The first three movements share the date, product, registration and long party, so they
        // fold into one line. The fourth differs only in party, and the fifth falls on the next
        // day.
        const QVector<livro::Movimento> movimentos = {
            {"EPC", d, "DIAZEPAM", "10MG", MsA, longo, 5},
            {"SPD", d, "DIAZEPAM", "10MG", MsA, longo, 2},
            {"SPP", d, "DIAZEPAM", "10MG", MsA, longo, 1},
            {"SPV", d, "DIAZEPAM", "10MG", MsA, "Maria", 3},
            {"EPT", d.addDays(1), "DIAZEPAM", "10MG", MsA, "Maria", 4},
        };
        const QVector<livro::Linha> linhas = livro::dobra(movimentos);
        QCOMPARE(linhas.size(), 3);
        QCOMPARE(linhas[0].entrada, 5);
        // SPD counts as an exit and SPP as a loss on the same folded line.
        QCOMPARE(linhas[0].saida, 2);
        QCOMPARE(linhas[0].perda, 1);
        // The name and presentation are joined and capitalised.
        QCOMPARE(linhas[0].medicamento, QStringLiteral("Diazepam 10mg"));
        QCOMPARE(linhas[1].saida, 3);
        QCOMPARE(linhas[2].entrada, 4);
    }

    // Opening 10, an entry of 5 and a sale of 3 print 15 and 12; a start on 15/03 counts the days
    // from 01/03 but prints from 15/03; a product without DCB and a product of another list stay out.
    void saldosDoLivro()
    {
        Farmacia f;
        const int diazepam = f.produto(QStringLiteral("DIAZEPAM"), MsA);
        // Shares MsB with OUTRA LISTA, yet its entry of 7 appears in neither list, so a product
        // without a DCB stays out of the book.
        const int semDcb = f.produto(QStringLiteral("SEM DCB"), MsB, {{"COD_DCB", QVariant()}});
        // Without BMPO but with RMNRA set, the product lands in list 2, as the check below shows.
        const int outraLista = f.produto(QStringLiteral("OUTRA LISTA"), MsB, {{"SIT_BMPO", "N"}, {"SIT_RMNRA", "S"}});
        f.fx.inventario(diazepam, "L1", 10);
        f.movimento("EPC", diazepam, 5, QDate(2024, 3, 10));
        f.movimento("SPV", diazepam, 3, QDate(2024, 3, 20));
        f.movimento("EPC", semDcb, 7, QDate(2024, 3, 11));
        f.movimento("EPC", outraLista, 9, QDate(2024, 3, 12));
        RecalculaEstoque(0);

        // The opening balance is the inventory's 10; the entry of 5 brings it to 15 and the sale
        // of 3 to 12.
        QCOMPARE(resumo(f.livro({2024, 3, 1}, {2024, 3, 31})),
                 (QStringList{"1.0001 10/03 DROGA +5 -0 p0 =15", "1.0001 20/03 Maria +0 -3 p0 =12"}));
        // The 10/03 entry is counted but not printed, so the 20/03 line still ends at 12.
        QCOMPARE(resumo(f.livro({2024, 3, 15}, {2024, 3, 31})), QStringList{"1.0001 20/03 Maria +0 -3 p0 =12"});
        QCOMPARE(resumo(f.livro({2024, 3, 1}, {2024, 3, 31}, 2)), QStringList{"1.0002 12/03 DROGA +9 -0 p0 =9"});
        QVERIFY(f.livro({2024, 3, 1}, {2024, 3, 31}, 3).isEmpty());
    }

    // The opening balance of a January start is the December row of the year before; a batch takes
    // its latest row before the month; two products sharing registration, batch and quantity both
    // count; no row gives 0.
    void saldoAnterior()
    {
        Farmacia f;
        const int a = f.produto(QStringLiteral("A"), MsA);
        const int b = f.produto(QStringLiteral("B"), MsA);
        f.fx.estoque(a, "L1", 2024, 11, 4);
        f.fx.estoque(a, "L1", 2024, 12, 7);
        f.fx.estoque(a, "L1", 2025, 1, 99);
        f.fx.estoque(b, "L1", 2024, 12, 7);
        f.fx.estoque(b, "L2", 2024, 6, 1);
        // Counts only rows before January 2025: a's latest is December (7), so November's 4 and
        // January's 99 are left out. b's L1 adds 7 and b's L2 adds 1 (June), giving 15 for MsA.
        const QHash<QString, int> saldos = livro::saldosAnteriores(f.fx.db(), ledger::monthIndex(2025, 1));
        QCOMPARE(saldos.value(MsA), 15);
        QVERIFY(!saldos.contains(MsB));

        QVector<livro::Linha> linhas(2);
        linhas[0].numMs = MsB;
        linhas[0].entrada = 2;
        linhas[1].numMs = MsA;
        linhas[1].saida = 1;
        // Each line continues from its registration's opening balance; MsB has none, so 0 + 2 = 2,
        // and MsA gives 15 - 1 = 14.
        livro::calculaSaldos(linhas, saldos);
        QCOMPARE(linhas[0].saldo, 2);
        QCOMPARE(linhas[1].saldo, 14);
    }

    // A start before the inventory's month counts from the inventory's month: the inventory is the
    // opening, the movements before it are not counted twice.
    void inicioAntesDoInventario()
    {
        Farmacia f;
        // With the inventory confirmed on 15/01/2024, an earlier start moves to the inventory's
        // month, while a later start moves to the first of its own month.
        QCOMPARE(livro::inicioContagem(QDate(2023, 11, 20)), QDate(2024, 1, 1));
        QCOMPARE(livro::inicioContagem(QDate(2024, 3, 20)), QDate(2024, 3, 1));
    }

    // The last running stock of each registration at a month's end is the ledger's balance, both
    // as the day-to-day bookings leave it and after a rebuild.
    void ultimoSaldoIgualAoLedger()
    {
        Farmacia f;
        const int a1 = f.produto(QStringLiteral("A UM"), MsA);
        const int a2 = f.produto(QStringLiteral("A DOIS"), MsA);
        const int b = f.produto(QStringLiteral("B"), MsB);
        f.fx.inventario(a1, "L1", 30);
        f.fx.inventario(a2, "L1", 30);
        f.fx.inventario(b, "X9", 12);
        RecalculaEstoque(0);
        struct Mov { const char *tipo; int produto; int qtd; QDate data; const char *lote; };
        const Mov movs[] = {
            {"EPC", a1, 10, {2024, 2, 3}, "L1"}, {"SPV", a1, 4, {2024, 2, 9}, "L1"},  {"SPV", a2, 6, {2024, 3, 1}, "L1"},
            {"EPT", b, 5, {2024, 3, 2}, "x9"},   {"SPT", b, 3, {2024, 3, 30}, "X9"},  {"SPD", a1, 2, {2024, 4, 2}, "L1"},
            {"EPC", a2, 8, {2024, 4, 28}, "L2"}, {"SPV", a2, 1, {2024, 4, 29}, "l2"},
        };
        // Each movement is both stored as a note and booked the day-to-day way through
        // AtualizaEstoque, typed by its first letter ('E' or 'S') at midnight of its date.
        for (const Mov &m : movs) {
            // The lower-case batches "x9" and "l2" stand for the same batches as "X9" and "L2".
            f.movimento(QLatin1String(m.tipo), m.produto, m.qtd, m.data, QLatin1String(m.lote));
            TProdutoEstoque e;
            e.Tipo = QString(QLatin1Char(m.tipo[0]));
            e.SeqProduto = m.produto;
            e.NumLote = QLatin1String(m.lote);
            e.Quantidade = m.qtd;
            e.Data = QDateTime(m.data, QTime(0, 0));
            QVERIFY(AtualizaEstoque(e));
        }
        f.fx.perda(b, "X9", 2, QDate(2024, 4, 11));
        TProdutoEstoque perda;
        perda.Tipo = QStringLiteral("S");
        perda.SeqProduto = b;
        perda.NumLote = QStringLiteral("X9");
        perda.Quantidade = 2;
        perda.Data = QDateTime(QDate(2024, 4, 11), QTime(0, 0));
        QVERIFY(AtualizaEstoque(perda));

        // Round 0 compares the balances as the bookings left them; the rebuild at its end makes
        // round 1 compare them after a full recalculation.
        for (int rodada = 0; rodada < 2; ++rodada) {
            for (int mes = 2; mes <= 4; ++mes) {
                const QDate inicio(2024, mes, 1);
                const QVector<livro::Linha> linhas = f.livro(inicio, inicio.addMonths(1).addDays(-1));
                for (const QString &ms : {MsA, MsB}) {
                    int ultimo = -1;
                    for (const livro::Linha &l : linhas)
                        if (l.numMs == ms)
                            ultimo = l.saldo;
                    // -1 means the registration had no line that month, so there is nothing to
                    // compare.
                    if (ultimo >= 0)
                        QCOMPARE(ultimo, saldoLedger(f.fx.db(), ms, ledger::monthIndex(inicio)));
                }
            }
            RecalculaEstoque(0);
        }
        // MsA opens April at 36 + 24 = 60 (a1: 30 + 10 - 4; a2: 30 - 6), then moves 60 - 2 = 58,
        // 58 + 8 = 66 and 66 - 1 = 65. MsB goes 12 + 5 - 3 = 14, and the loss of 2 brings it to
        // 12.
        QCOMPARE(resumo(f.livro({2024, 4, 1}, {2024, 4, 30})),
                 (QStringList{"1.0001 02/04 Maria +0 -2 p0 =58", "1.0001 28/04 DROGA +8 -0 p0 =66",
                              "1.0001 29/04 Maria +0 -1 p0 =65", "1.0002 11/04  +0 -0 p2 =12"}));
    }

    // The side bar's opener shows the window modally under its title.
    void abreSobOTitulo()
    {
        Farmacia f;
        QString titulo;
        ModalDriver janelas;
        janelas.on<TfRel_019>("fRel_019", [&](TfRel_019 *janela) {
            titulo = janela->lblTitulo->text();
            janela->reject();
        });
        // Abre returns only once the handler has rejected the window, which is shown modally.
        TfRel_019::Abre(nullptr);
        QCOMPARE(janelas.seen(), QStringList{"fRel_019"});
        QCOMPARE(titulo, TfRel_019::Titulo);
    }

    // A run that fails says so with the error's class and message and gives the window back.
    void erroNaExecucao()
    {
        // With no database open, the run fails in its query and the error box reports it.
        TempPastaSistema pasta;   // no database open
        ScriptedDialogs dialogs;
        auto *janela = new TfRel_019;
        janela->show();
        janela->fldTipoLista->setCurrentIndex(2);
        digitaNoInicio(janela->fldDataInicial, QStringLiteral("01032024"));
        digitaNoInicio(janela->fldDataFinal, QStringLiteral("31032024"));
        janela->actImprimirExecute();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("DbError Ocorreu um erro. Mensagem : Sem conexão com o "
                                                             "banco de dados.")});
        // On failure, the window must be enabled again, its wait panel hidden and the override
        // cursor restored.
        QVERIFY(janela->isEnabled());
        QVERIFY(!janela->pnlAguarde->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        delete janela;
    }

    // The window: checks, defaults, "Hoje", a picture that is not a JPEG, then the book of 560
    // lines of one medicine: 9 pages of lines between the opening and the closing terms, 11 pages in
    // all, so 11 sheets. The bar follows the 560 rows of the query, then the pages counted.
    void livroEmPdf()
    {
        Farmacia f;
        Estabelecimento.NomMunicipio = QStringLiteral("CAMPINAS");
        Estabelecimento.Endereco = QStringLiteral("Rua das Flores");
        const int diazepam = f.produto(QStringLiteral("DIAZEPAM"), MsA);
        f.fx.inventario(diazepam, "L1", 1000);
        {
            // 28 clients times 20 days gives 560 one-unit sales, written in one transaction.
            Transaction t(f.fx.db());
            QVector<int> pessoas;
            for (int p = 0; p < 28; ++p)
                pessoas << f.fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente %1").arg(p, 2, 10, QLatin1Char('0')));
            for (int dia = 0; dia < 20; ++dia)
                for (int p = 0; p < 28; ++p)
                    f.movimento("SPV", diazepam, 1, QDate(2024, 3, 1).addDays(dia), "L1", pessoas[p]);
            t.commit();
        }
        RecalculaEstoque(0);

        ScriptedDialogs dialogs;
        Documento *visto = nullptr;
        QString pdf = f.fx.pasta().file(QStringLiteral("livro.pdf"));
        QStringList bandas3;
        int paginas = 0;
        // The hook records the page count and the bands of the third page, exports the PDF and
        // fails the test if any elements overlap.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            visto = &doc;
            QVERIFY(doc.pagina());
            paginas = doc.contagem();
            bandas3 = doc.bandasPagina(2);
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        auto *janela = new TfRel_019;
        janela->show();
        // Defaults come from the establishment: the city is capitalised, the CNPJ is formatted,
        // and the date is taken from the fixed clock.
        QCOMPARE(janela->fldFirma->text(), Estabelecimento.NomPessoa);
        QCOMPARE(janela->fldCidade->text(), QStringLiteral("Campinas"));
        QCOMPARE(janela->fldCnpj->text(), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(janela->fldLocaData->text(), QStringLiteral("Campinas, 05 de Março de 2024"));
        QCOMPARE(janela->width(), 776);

        // Printing with no list chosen stops at the first check and focuses the list combo.
        janela->actImprimirExecute();
        QCOMPARE(dialogs.lastText(), livro::MsgSelecioneLista);
        QCOMPARE(janela->focusWidget(), static_cast<QWidget *>(janela->fldTipoLista));

        QFile falso(f.fx.pasta().file(QStringLiteral("assinatura.jpg")));
        QVERIFY(falso.open(QIODevice::WriteOnly));
        // The file has a GIF header under a .jpg name, so the content check refuses it and no
        // image name is kept.
        falso.write("GIF89a não é jpeg");
        falso.close();
        QVERIFY(!janela->CarregaAssinatura(falso.fileName()));
        QCOMPARE(dialogs.lastText(), relatorios::MsgNaoJpeg);
        QVERIFY(janela->fldNomeImagem->text().isEmpty());

        janela->fldTipoLista->setCurrentIndex(1);
        janela->fldDataInicial->setFocus();
        // The whole masked text is selected so the typed digits replace it instead of being
        // inserted.
        janela->fldDataInicial->selectAll();
        QTest::keyClicks(janela->fldDataInicial, QStringLiteral("01032024"));
        janela->fldDataFinal->selectAll();
        QTest::keyClicks(janela->fldDataFinal, QStringLiteral("31032024"));
        janela->fldTitulo->clear();
        QTest::keyClicks(janela->fldTitulo, QStringLiteral("medicamentos das listas A1 e A2"));
        // The number typed here is joined to the establishment's street in the opening term, as
        // "Rua das Flores, 45".
        QTest::keyClicks(janela->fldNumero, QStringLiteral("45"));
        janela->fldCidade->setText(QStringLiteral("São Paulo"));
        // "Hoje" rebuilds the place-and-date text from the city typed just before and the clock's
        // date.
        QTest::mouseClick(janela->btnHoje, Qt::LeftButton);
        QCOMPARE(janela->fldLocaData->text(), QStringLiteral("São Paulo, 05 de Março de 2024"));
        dialogs.clear();
        QStringList andamento;
        connect(janela->ProgressBar1, &QProgressBar::valueChanged, janela, [&](int valor) {
            andamento << QStringLiteral("%1/%2 %3").arg(valor).arg(janela->ProgressBar1->maximum()).arg(janela->lblStep->text());
        });
        janela->actImprimirExecute();
        QVERIFY(dialogs.texts().isEmpty());
        QVERIFY(visto);
        QCOMPARE(paginas, 11);
        QCOMPARE(janela->TotalFolhas(), 11);
        // The first phase counts the 560 query rows at step 2 of 4; the second phase ends at
        // 100/100 with the label showing the page count.
        QVERIFY2(andamento.contains(QStringLiteral("560/560 Passo 2/4")), qPrintable(andamento.join(u'|')));
        QVERIFY2(andamento.contains(QStringLiteral("100/100 11 páginas")), qPrintable(andamento.join(u'|')));
        QVERIFY(!janela->ProgressBar1->isVisible());
        QCOMPARE(PdfTexto::info(pdf).paginas, 11);
        QVERIFY2(confereFolhas(pdf).isEmpty(), qPrintable(confereFolhas(pdf)));
        // The third page opens by continuing the group started on the page before it.
        QCOMPARE(bandas3.first(), QStringLiteral("bndGrupo (cont.)"));
        QVERIFY(janela->isEnabled());
        QVERIFY(!janela->pnlAguarde->isVisible());

        const QStringList textos = PdfTexto::paginas(pdf);
        QCOMPARE(textos.size(), 11);
        const auto tem = [&](int pagina, const QString &texto) { return textos[pagina].simplified().contains(texto); };
        QVERIFY(tem(0, QStringLiteral("TERMO DE ABERTURA")));
        QVERIFY(tem(0, QStringLiteral("servirá para o registro de medicamentos das listas A1 e A2")));
        QVERIFY(tem(0, QStringLiteral("Estabelecido à Rua das Flores, 45")));
        QVERIFY(tem(0, QStringLiteral("São Paulo, 05 de Março de 2024")));
        QVERIFY(!tem(0, QStringLiteral("FOLHA DO LIVRO")));
        QVERIFY(tem(1, QStringLiteral("FOLHA DO LIVRO DE REGISTRO ESPECÍFICO")));
        QVERIFY(tem(1, QStringLiteral("MS:") + MsA + QStringLiteral(" Diazepam 10 Mg Com Ct Bl X 30")));
        QVERIFY(!tem(1, livro::TextoContinuacao));
        QVERIFY(tem(1, QStringLiteral("Cliente 00")));
        // Pages 3 to 10 are the continuation pages of the one medicine's lines.
        for (int p = 2; p < 10; ++p)
            QVERIFY2(tem(p, livro::TextoContinuacao), qPrintable(QString::number(p)));
        QVERIFY(tem(10, QStringLiteral("Termo de Encerramento")));
        QVERIFY(!tem(10, QStringLiteral("TERMO DE ABERTURA")));
        // The last line of the month: 1000 - 560.
        QVERIFY(tem(9, QStringLiteral("440")));
        delete janela;
    }

    // Two medicines, one section each: four pages and four sheets. The establishment's CNPJ holds
    // letters and shows whole; the one typed instead, letters too, prints whole in both terms and
    // comes back whole with the criteria. The window fits the small screens, running too.
    void duasSecoesCnpjComLetras()
    {
        Farmacia f;
        // An alphanumeric CNPJ is shown formatted, letters kept, by the same mask as a numeric
        // one.
        Estabelecimento.NumCpfCnpj = QStringLiteral("12ABC34501DE35");
        const int a = f.produto(QStringLiteral("DIAZEPAM"), MsA);
        const int b = f.produto(QStringLiteral("ALPRAZOLAM"), MsB);
        f.movimento("EPC", a, 10, QDate(2024, 3, 4));
        f.movimento("SPV", a, 3, QDate(2024, 3, 6));
        f.movimento("EPC", b, 7, QDate(2024, 3, 5));
        const QString pdf = f.fx.pasta().file(QStringLiteral("duas.pdf"));
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
        });
        ScriptedDialogs dialogs;
        auto *janela = new TfRel_019;
        janela->show();
        QCOMPARE(janela->fldCnpj->text(), QStringLiteral("12.ABC.345/01DE-35"));
        // The window must fit a 1024 x 700 screen and a 1366 x 768 screen.
        QVERIFY(cabeNaTela(janela, 1024, 700));
        QVERIFY(cabeNaTela(janela, 1366, 768));
        const int altura = janela->height();

        janela->fldTipoLista->setCurrentIndex(1);
        for (const auto &[campo, texto] : {std::pair{janela->fldDataInicial, QStringLiteral("01032024")},
                                           std::pair{janela->fldDataFinal, QStringLiteral("31032024")},
                                           std::pair{janela->fldCnpj, QStringLiteral("ab1cd2ef3gh421")}})
            digitaNoInicio(campo, texto);
        QCOMPARE(janela->fldCnpj->text(), QStringLiteral("AB.1CD.2EF/3GH4-21"));
        int maisAlta = 0;
        // Records the tallest height seen while the bar moves, so the check below shows the window
        // does not grow during the run.
        connect(janela->ProgressBar1, &QProgressBar::valueChanged, janela,
                [&] { maisAlta = std::max(maisAlta, janela->height()); });
        janela->actImprimirExecute();
        QVERIFY(dialogs.texts().isEmpty());
        QCOMPARE(maisAlta, altura);
        // Opening term, one page per medicine and closing term make four sheets.
        QCOMPARE(janela->TotalFolhas(), 4);
        QCOMPARE(PdfTexto::info(pdf).paginas, 4);
        QVERIFY2(confereFolhas(pdf).isEmpty(), qPrintable(confereFolhas(pdf)));
        const QStringList textos = PdfTexto::paginas(pdf);
        for (int p : {0, 3})
            QVERIFY2(textos[p].contains(QStringLiteral("AB.1CD.2EF/3GH4-21")), qPrintable(textos[p]));
        QVERIFY(textos[1].contains(MsA) && textos[2].contains(MsB));
        delete janela;

        TfRel_019 outra;
        outra.show();
        // A new window shows the CNPJ typed last, which was kept with the criteria.
        QCOMPARE(outra.fldCnpj->text(), QStringLiteral("AB.1CD.2EF/3GH4-21"));
    }
};

QTEST_MAIN(TestLivroRegistro)
#include "tst_livro_registro.moc"
