/*
 * Tests the medicine statements (extrato::calcula) and their windows: fRel_007 by batch and by
 * date, plus the menu commands that open them and the fRel_001/fRel_008 reports. historia builds
 * one shared history of a single medicine, venda books sales to the fixture client, and criterios
 * reads the inventory date from the global Estabelecimento. For that reason criterios only works
 * after the fixture's establishment is written. Each test checks running balances by hand, against
 * VW_ESTOQUE_ATUAL, or through the preview hook, which also walks the printed page map. init and
 * cleanup pin the clock and reset the preview hook and the administrator flag.
 */
#include "app/windows/uMenu.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "registers/windows/uLocalizarProduto.h"
#include "reports/Rel_007.h"
#include "reports/windows/uRel_001.h"
#include "reports/windows/uRel_007.h"
#include "stock/Estoque.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace report;

namespace {

// Day first, then month; the year defaults to 2024, so d(5, 3) is 05/03/2024.
QDate d(int dia, int mes, int ano = 2024) { return QDate(ano, mes, dia); }

// "dd/MM ES qtd batch = saldo[/saldo of the batch]" of every line, and the product's name on a change.
QStringList resumo(const std::vector<extrato::Linha> &linhas, bool porLote)
{
    // produto starts at -1, so the first line always gets a "# name" header. Headers follow
    // seq_produto, not the name, so two products sharing a name each get their own.
    QStringList out;
    int produto = -1;
    for (const extrato::Linha &l : linhas) {
        if (l.seq_produto != produto)
            out << QStringLiteral("# ") + l.produto;
        produto = l.seq_produto;
        out << QStringLiteral("%1 %2 %3 %4 = %5%6")
                   .arg(l.data.toString(QStringLiteral("dd/MM")), l.es)
                   .arg(l.qtd)
                   .arg(l.lote)
                   .arg(l.saldo)
                   .arg(porLote ? QStringLiteral("/%1").arg(l.saldo_lote) : QString());
    }
    return out;
}

} // namespace

// The medicine statements: running balances worked out by hand for both orders, their last lines
// against the ledger, the history texts, the medicines with stock, and the windows (selection,
// questions, the printed statement and its page map).
class TestExtrato : public QObject
{
    Q_OBJECT

    int m_fornecedor = 0, m_cliente = 0, m_filial = 0;

    // Inventory of 01/03 (recorded on 20/03) with DIAZEPAM L1 10 and L2 5, then a purchase and a
    // sale on 05/03, a sale and a transfer out of L2, and a loss of L1.
    int historia(FixtureDb &fx, bool distribuidor = false)
    {
        // The statements below show the inventory on 01/03 even though it was recorded on 20/03.
        // The loss passed as 15/03 shows up on 14/03.
        DadosEstabelecimento e;
        e.datInventario = d(1, 3);
        e.distribuidor = distribuidor;
        fx.estabelecimento(e);
        m_fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        m_filial = fx.pessoa(QStringLiteral("FIL"), QStringLiteral("Filial Norte"), QStringLiteral("11222333000262"));
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        // The statements show this product as "DIAZEPAM 10 MG COM CT BL X 30".
        const int p = fx.produto(QStringLiteral("DIAZEPAM"));
        const QVariantMap registrado{{"DAT_INCLUSAO", QDateTime(d(20, 3), QTime(8, 0))}};
        fx.inventario(p, QStringLiteral("L1"), 10, registrado);
        fx.inventario(p, QStringLiteral("L2"), 5, registrado);
        fx.item(fx.nota(QStringLiteral("EPC"), m_fornecedor, d(5, 3)), p, QStringLiteral("L1"), 5);
        // The batch is typed in lower case here; the statements keep "l1" on the line but count it
        // in L1's batch balance.
        venda(fx, p, QStringLiteral("l1"), 2, d(5, 3));
        venda(fx, p, QStringLiteral("L2"), 3, d(10, 3));
        fx.item(fx.nota(QStringLiteral("SPT"), m_filial, d(12, 3)), p, QStringLiteral("L2"), 1);
        fx.perda(p, QStringLiteral("L1"), 1, d(15, 3));
        return p;
    }

    int venda(FixtureDb &fx, int produto, const QString &lote, int qtd, const QDate &data,
              const QVariantMap &extra = {})
    {
        // The client goes into NUM_PESSOA_CLIENTE and the note's person argument is 0. A key in
        // extra replaces the same key in the note map, as NUM_NF does in historicos.
        QVariantMap nota{{"NUM_PESSOA_CLIENTE", m_cliente}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            nota.insert(it.key(), it.value());
        const int n = fx.nota(QStringLiteral("SPV"), 0, data, {}, nota);
        return fx.item(n, produto, lote, qtd);
    }

    extrato::Criterios criterios(bool porLote) const
    {
        extrato::Criterios c;
        c.porLote = porLote;
        // Reads the global filled by fx.estabelecimento, so the result is only meaningful after
        // historia or estabelecimento has run.
        c.inventario = Estabelecimento.DatInventario.date();
        return c;
    }

private slots:
    // Pins "now" to 02/04/2024 10:00 so date-dependent output is the same on every run.
    void init() { Clock::set(QDateTime(d(2, 4), QTime(10, 0))); }
    void cleanup()
    {
        // The preview hook, the administrator flag and the clock are globals shared by all tests,
        // so each is restored here.
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        Clock::reset();
    }

    // The side bar opens the four statements under their titles once the inventory is confirmed.
    void comandosDoMenu()
    {
        // The ping is replaced by one that always returns false before the menu is built.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        TfMenu menu;
        Usuario.NomPessoa = QStringLiteral("Farmacêutica");
        Usuario.CodCategoriaPessoa = QStringLiteral("RET");
        QStringList titulos;
        // Each window opened modally by a command records "objectName=title" and is rejected, so
        // executaComando returns and the next command runs.
        ModalDriver janelas;
        for (const char *nome : {"fRel_001", "fRel_008", "fRel_007_Lote", "fRel_007_Data"})
            janelas.on<TfForm_Rel_Modelo>(QLatin1String(nome), [&](TfForm_Rel_Modelo *j) {
                titulos << j->objectName() + u'=' + j->lblTitulo->text();
                j->reject();
            });
        // The commands run in this order, so the titles come in the same order: fRel_001,
        // fRel_008, fRel_007_Lote, fRel_007_Data.
        for (const char *comando :
             {"btnRelBalancete", "OutlookButton1", "btnRelExtratoProdutoLote", "btnRelExtratoProdutoData"})
            menu.executaComando(QLatin1String(comando));
        QCOMPARE(titulos,
                 (QStringList{"fRel_001=" + TfRel_001::Titulo, "fRel_008=" + TfRel_001::TituloLote,
                              "fRel_007_Lote=" + TfRel_007::TituloLote, "fRel_007_Data=" + TfRel_007::Titulo}));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // By date the day's entries come before its exits and the inventory stands on the inventory
    // date; by batch the batch's balance restarts and the medicine's runs on across batches.
    // The last balances are the ledger's, kept and rebuilt.
    void saldosCorrentes()
    {
        FixtureDb fx;
        const int p = historia(fx);
        // Worked by date: 10 + 5 = 15; on 05/03 the entry comes before the exit, giving 20 then
        // 18; after that 15, 14 and 13.
        QCOMPARE(resumo(extrato::calcula(fx.db(), criterios(false)), false),
                 (QStringList{"# DIAZEPAM 10 MG COM CT BL X 30", "01/03 E 10 L1 = 10", "01/03 E 5 L2 = 15",
                              "05/03 E 5 L1 = 20", "05/03 S 2 l1 = 18", "10/03 S 3 L2 = 15", "12/03 S 1 L2 = 14",
                              "14/03 S 1 L1 = 13"}));
        // Worked by batch: L1 runs 10, 15, 13, 12. For L2 the medicine balance continues at 12 + 5
        // = 17 while the batch balance restarts at 5, then 14/2 and 13/1.
        const auto porLote = extrato::calcula(fx.db(), criterios(true));
        QCOMPARE(resumo(porLote, true),
                 (QStringList{"# DIAZEPAM 10 MG COM CT BL X 30", "01/03 E 10 L1 = 10/10", "05/03 E 5 L1 = 15/15",
                              "05/03 S 2 l1 = 13/13", "14/03 S 1 L1 = 12/12", "01/03 E 5 L2 = 17/5",
                              "10/03 S 3 L2 = 14/2", "12/03 S 1 L2 = 13/1"}));

        // Two passes. First a plain rebuild, where L1 = 12, L2 = 1 and the total is 13. Then a
        // loss of 1 on "l2" is booked and also posted straight to the ledger through
        // AtualizaEstoque, giving L2 = 0 and a total of 12.
        for (int passo = 0; passo < 2; ++passo) {
            if (passo == 0) {
                RecalculaEstoque(0);
            } else {
                // A booking kept by the ledger, then the rebuild again.
                fx.perda(p, QStringLiteral("l2"), 1, d(20, 3));
                TProdutoEstoque e{QStringLiteral("S"), p, QStringLiteral("l2"), 1, 0, {}, 0, d(20, 3).startOfDay()};
                QVERIFY(AtualizaEstoque(e));
            }
            const auto linhas = extrato::calcula(fx.db(), criterios(true));
            // Lines arrive in order, so after the loop each upper-cased batch keeps its last
            // saldo_lote; "l1" and "L1" share one entry.
            QHash<QString, qint64> ultimoDoLote;
            for (const extrato::Linha &l : linhas)
                ultimoDoLote[l.lote.toUpper()] = l.saldo_lote;
            QSqlQuery v = fx.db().exec(
                QStringLiteral("SELECT NUM_LOTE, QTD_ESTOQUE FROM VW_ESTOQUE_ATUAL WHERE SEQ_PRODUTO = ?"), {p});
            qint64 total = 0;
            int lotes = 0;
            while (v.next()) {
                // The view's NUM_LOTE is looked up as it comes, so it must match the upper-cased
                // key exactly.
                QCOMPARE(ultimoDoLote.value(v.value(0).toString()), v.value(1).toLongLong());
                total += v.value(1).toLongLong();
                ++lotes;
            }
            // Both orders must end on the summed ledger stock. A further rebuild must leave that
            // sum unchanged, including the booking posted directly in the second pass.
            QCOMPARE(lotes, 2);
            QCOMPARE(linhas.back().saldo, total);
            QCOMPARE(extrato::calcula(fx.db(), criterios(false)).back().saldo, total);
            RecalculaEstoque(0);
            QCOMPARE(fx.db().scalar(QStringLiteral("SELECT sum(QTD_ESTOQUE) FROM VW_ESTOQUE_ATUAL")).toLongLong(),
                     total);
        }
    }

    // Filters: the picked medicine, a batch typed in any case, the class.
    void filtros()
    {
        FixtureDb fx;
        const int p = historia(fx);
        // The third argument makes CLONAZEPAM class "1"; it gets an inventory of 4 in its own
        // batch L1.
        const int outro = fx.produto(QStringLiteral("CLONAZEPAM"), {}, QStringLiteral("1"));
        fx.inventario(outro, QStringLiteral("L1"), 4);
        auto c = criterios(false);
        // 7 DIAZEPAM lines plus 1 CLONAZEPAM line.
        QCOMPARE(extrato::calcula(fx.db(), c).size(), size_t(8));
        c.produto = p;
        QCOMPARE(extrato::calcula(fx.db(), c).size(), size_t(7));
        // A lower-case filter still matches the "L1" and "l1" lines, 4 in all, with the balance
        // counted over them alone.
        c.lote = QStringLiteral("l1");
        QCOMPARE(resumo(extrato::calcula(fx.db(), c), false),
                 (QStringList{"# DIAZEPAM 10 MG COM CT BL X 30", "01/03 E 10 L1 = 10", "05/03 E 5 L1 = 15",
                              "05/03 S 2 l1 = 13", "14/03 S 1 L1 = 12"}));
        // Product 0 means every product. With batch l1 that is 4 DIAZEPAM lines plus CLONAZEPAM's
        // L1, so 5.
        c.produto = 0;
        QCOMPARE(extrato::calcula(fx.db(), c).size(), size_t(5));
        // Class 1 leaves only CLONAZEPAM.
        c.classe = 1;
        QCOMPARE(resumo(extrato::calcula(fx.db(), c), false),
                 (QStringList{"# CLONAZEPAM 10 MG COM CT BL X 30", "01/03 E 4 L1 = 4"}));
    }

    void historicos_data()
    {
        QTest::addColumn<QString>("tipo");
        // nota holds extra note columns. NUM_PESSOA_CLIENTE = true is a marker, swapped for the
        // real client in historicos because the rows are built before any fixture exists.
        QTest::addColumn<QVariantMap>("nota");
        QTest::addColumn<QString>("historico");
        const QVariantMap nada;
        QTest::newRow("compra") << "EPC" << nada << "COMPRA NF Nº 123 / Distribuidora Sul";
        QTest::newRow("compra sem fornecedor")
            << "EPC" << QVariantMap{{"NUM_PESSOA", QVariant()}} << "COMPRA NF Nº 123 / ";
        QTest::newRow("transferência de entrada") << "EPT" << nada << "TRANSF NF Nº 123 DE Distribuidora Sul";
        // A null number leaves an empty gap, hence two spaces before "P/".
        QTest::newRow("transferência sem número")
            << "SPT" << QVariantMap{{"NUM_NF", QVariant()}} << "TRANSF NF Nº  P/ Distribuidora Sul";
        QTest::newRow("devolução") << "SPD" << nada << "DEVOLUÇÃO NF Nº 123 P/ Distribuidora Sul";
        QTest::newRow("venda") << "SPV" << QVariantMap{{"NUM_PESSOA_CLIENTE", true}} << "VENDA Nº 123 P/ Maria";
        // An empty sale number drops "Nº 123" altogether.
        QTest::newRow("venda sem número")
            << "SPV" << QVariantMap{{"NUM_PESSOA_CLIENTE", true}, {"NUM_NF", QString()}} << "VENDA P/ Maria";
        // With no client, the patient's name follows "P/" with no space.
        QTest::newRow("venda sem comprador")
            << "SPV" << QVariantMap{{"NOM_PACIENTE", QStringLiteral("João")}} << "VENDA Nº 123 P/João";
        QTest::newRow("venda sem comprador nem paciente") << "SPV" << nada << "VENDA Nº 123 P/";
        QTest::newRow("perda") << "SPP" << nada << "PERDA: Avaria";
        QTest::newRow("perda sem motivo") << "SPP" << QVariantMap{{"SEQ_TIPO_PERDA_PRODUTO", QVariant()}} << "PERDA: ";
    }
    // Every movement is listed and counted, a missing part leaving only itself empty.
    void historicos()
    {
        QFETCH(QString, tipo);
        QFETCH(QVariantMap, nota);
        QFETCH(QString, historico);
        FixtureDb fx;
        fx.estabelecimento();
        m_fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        const int p = fx.produto(QStringLiteral("DIAZEPAM"));
        // Puts the fixture client's id in place of the marker set in the data rows.
        if (nota.value(QStringLiteral("NUM_PESSOA_CLIENTE")) == QVariant(true))
            nota[QStringLiteral("NUM_PESSOA_CLIENTE")] = m_cliente;
        if (tipo == u"SPP") {
            fx.perda(p, QStringLiteral("L1"), 3, d(5, 3), 2, nota);
        } else {
            // A sale's client comes from NUM_PESSOA_CLIENTE, so it gets person 0; every other note
            // gets the supplier.
            fx.item(fx.nota(tipo, tipo == u"SPV" ? 0 : m_fornecedor, d(5, 3), {}, nota), p, QStringLiteral("L1"), 3);
        }
        const auto linhas = extrato::calcula(fx.db(), criterios(false));
        QCOMPARE(linhas.size(), size_t(1));
        QCOMPARE(linhas[0].historico, historico);
        // There is no inventory, so the single line's balance is +3 for an entry type and -3 for
        // an exit.
        QCOMPARE(linhas[0].saldo, tipo.startsWith(u'E') ? 3 : -3);
    }

    // A medicine is its key: two of one name keep their own lines and balances; only medicines
    // that end with stock stay when asked, all of their lines.
    void medicamentosComEstoque()
    {
        FixtureDb fx;
        fx.estabelecimento();
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        const int a = fx.produto(QStringLiteral("ALPRAZOLAM"));
        // Same name as a, but a separate product; the statement keeps two blocks with separate
        // balances.
        const int b = fx.produto(QStringLiteral("ALPRAZOLAM"));
        const int z = fx.produto(QStringLiteral("ZOLPIDEM"));
        const QVariantMap marco{{"DAT_INCLUSAO", QDateTime(d(1, 3), QTime(8, 0))}};
        fx.inventario(a, QStringLiteral("A"), 2, marco);
        venda(fx, a, QStringLiteral("A"), 2, d(3, 3)); // ends at 0
        venda(fx, b, QStringLiteral("B"), 1, d(2, 3)); // dips below 0, ends at 4
        fx.item(fx.nota(QStringLiteral("EPC"), 0, d(4, 3)), b, QStringLiteral("B"), 5);
        fx.inventario(z, QStringLiteral("Z"), 1, marco);
        auto c = criterios(false);
        QCOMPARE(resumo(extrato::calcula(fx.db(), c), false),
                 (QStringList{"# ALPRAZOLAM 10 MG COM CT BL X 30", "01/03 E 2 A = 2", "03/03 S 2 A = 0",
                              "# ALPRAZOLAM 10 MG COM CT BL X 30", "02/03 S 1 B = -1", "04/03 E 5 B = 4",
                              "# ZOLPIDEM 10 MG COM CT BL X 30", "01/03 E 1 Z = 1"}));
        // a ends at 0 and is dropped. b ends at 4 and keeps all of its lines, including the -1.
        c.somenteComEstoque = true;
        QCOMPARE(resumo(extrato::calcula(fx.db(), c), false),
                 (QStringList{"# ALPRAZOLAM 10 MG COM CT BL X 30", "02/03 S 1 B = -1", "04/03 E 5 B = 4",
                              "# ZOLPIDEM 10 MG COM CT BL X 30", "01/03 E 1 Z = 1"}));
        // The first block left must be b's, which shows that the filter goes by product key, not
        // by name.
        QCOMPARE(extrato::calcula(fx.db(), c).front().seq_produto, b);
    }

    // The window's selection: "Todos" and an empty batch at the start (a kept batch is not
    // restored), the batch field and the Delete key govern "Limpar Seleção"; the picker fills
    // the selection; a distributor stays on class 2.
    void selecao()
    {
        FixtureDb fx;
        const int p = historia(fx);
        RecalculaEstoque(0);
        {
            // Saves criteria with batch L1 typed in; the new window opened after it still starts
            // with an empty batch.
            TfRel_007_Data janela;
            janela.show();
            QTest::keyClicks(janela.fldLote, QStringLiteral("L1"));
            janela.GravaCriterios();
        }
        TfRel_007_Data janela;
        janela.show();
        QCOMPARE(janela.objectName(), QStringLiteral("fRel_007_Data"));
        QCOMPARE(janela.fldProduto->toPlainText(), QStringLiteral("Todos"));
        QCOMPARE(janela.fldLote->text(), QString());
        QVERIFY(!janela.btnLimparSelecao->isEnabled());
        // Typing one character into the batch field enables "Limpar Seleção", and deleting it
        // disables the button again.
        QTest::keyClicks(janela.fldLote, QStringLiteral("x"));
        QVERIFY(janela.btnLimparSelecao->isEnabled());
        QTest::keyClick(janela.fldLote, Qt::Key_Backspace);
        QVERIFY(!janela.btnLimparSelecao->isEnabled());

        bool semEstoque = false;
        {
            ModalDriver janelas;
            // Records whether the picker opened with "show without stock" checked, then picks its
            // current row.
            janelas.on<TfLocalizarProduto>(QStringLiteral("fLocalizarProduto"), [&](TfLocalizarProduto *picker) {
                semEstoque = picker->chkMostrarSemEstoque->isChecked();
                picker->Escolhe();
            });
            QTest::mouseDClick(janela.fldProduto->viewport(), Qt::LeftButton);
            QCOMPARE(janelas.seen(), QStringList{QStringLiteral("fLocalizarProduto")});
        }
        QVERIFY(semEstoque);
        QCOMPARE(janela.SeqProduto, p);
        QCOMPARE(janela.fldProduto->toPlainText(), QStringLiteral("DIAZEPAM 10 MG COM CT BL X 30"));
        // Picking DIAZEPAM also fills batch L1 and locks the class on 2.
        QCOMPARE(janela.fldLote->text(), QStringLiteral("L1"));
        QCOMPARE(janela.fldTip_classe_terapeutica->currentData().toInt(), 2);
        QVERIFY(!janela.fldTip_classe_terapeutica->isEnabled());
        QVERIFY(janela.btnLimparSelecao->isEnabled());
        QTest::keyClick(janela.fldProduto, Qt::Key_Delete);
        QCOMPARE(janela.SeqProduto, 0);
        QCOMPARE(janela.fldProduto->toPlainText(), QStringLiteral("Todos"));
        QCOMPARE(janela.fldLote->text(), QString());
        QCOMPARE(janela.fldTip_classe_terapeutica->currentData().toInt(), 0);
        QVERIFY(janela.fldTip_classe_terapeutica->isEnabled());
        QVERIFY(!janela.btnLimparSelecao->isEnabled());

        // As a distributor both windows hold class 2, even after a rejected picker and after
        // clearing. The class label is hidden; the combo shows only in the batch window and is
        // disabled there.
        Estabelecimento.SitDistribuidor = true;
        for (bool porLote : {true, false}) {
            std::unique_ptr<TfRel_007> j(porLote ? static_cast<TfRel_007 *>(new TfRel_007_Lote)
                                                 : static_cast<TfRel_007 *>(new TfRel_007_Data));
            j->show();
            QCOMPARE(j->fldTip_classe_terapeutica->currentData().toInt(), 2);
            QVERIFY(j->lblTipClasse->isHidden());
            QCOMPARE(j->fldTip_classe_terapeutica->isHidden(), !porLote);
            QVERIFY(!j->fldTip_classe_terapeutica->isEnabled() || !porLote);
            {
                ModalDriver janelas;
                janelas.on(QStringLiteral("fLocalizarProduto"), ModalDriver::reject());
                j->btnLocalizarProduto->click();
            }
            QCOMPARE(j->fldTip_classe_terapeutica->currentData().toInt(), 2);
            j->btnLimparSelecaoClick();
            QCOMPARE(j->fldTip_classe_terapeutica->currentData().toInt(), 2);
        }
    }

    // Without a selection the run asks first; the printed statement by batch read back from the
    // PDF; in support mode the statement by date traces its sale and transfer-out statements.
    void impressao()
    {
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        QString pdf = fx.pasta().file(QStringLiteral("extrato.pdf"));
        int previas = 0;
        // Counts previews. Each one must have a page and is written to the PDF, and it must show
        // neither overlapping text nor detail shading outside the table.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            ++previas;
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
            // The rows' shading stays inside the table, and a rule closes it under the last row.
            const QStringList tabela = Diagramacao::foraDaTabela(doc, QStringLiteral("bndDetalhe"));
            QVERIFY2(tabela.isEmpty(), qPrintable(tabela.join(u'\n')));
        });
        Sistema.ModoAdministrador = true;
        TfRel_007_Lote lote;
        // Sets the title item of the header band directly on the report.
        lote.qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto =
            TfRel_007::TituloLote;
        lote.show();
        // With no selection the print first asks MsgConfirmaTodos; declining gives no preview.
        dialogs.answerConfirm(false);
        lote.actImprimir->trigger();
        QCOMPARE(previas, 0);
        QCOMPARE(dialogs.texts(), QStringList{extrato::MsgConfirmaTodos});
        dialogs.answerConfirm(true);
        lote.actImprimir->trigger();
        QCOMPARE(previas, 1);
        const QString texto = PdfTexto::texto(pdf).simplified();
        // After collapsing whitespace, each row's cells appear in column order. The line "L2 ... S
        // 1 1 13" shows the batch balance at 1 and the medicine balance at 13.
        for (const QString &esperado :
             {QStringLiteral("RELATÓRIO EXTRATO DE MEDICAMENTO POR LOTE"), QStringLiteral("Classe Terapêutica: Todas"),
              // The balance titles wrap to a second line.
              QStringLiteral("MEDICAMENTO LOTE HISTÓRICO DATA E/S QUANT. SALDO SALDO LOTE MEDICAMENTO"),
              QStringLiteral("DIAZEPAM 10 MG COM CT BL X 30 L1 INVENTÁRIO 01/03/2024 E 10 10 10"),
              QStringLiteral("L1 COMPRA NF Nº 123 / Distribuidora Sul 05/03/2024 E 5 15 15"),
              QStringLiteral("l1 VENDA Nº 123 P/ Maria 05/03/2024 S 2 13 13"),
              QStringLiteral("L2 TRANSF NF Nº 123 P/ Filial Norte 12/03/2024 S 1 1 13")})
            QVERIFY2(texto.contains(esperado.normalized(QString::NormalizationForm_KC)),
                     qPrintable(esperado + QStringLiteral(" in ") + texto));
        // Even in administrator mode the by-batch run leaves no sale trace file.
        QVERIFY(!QFile::exists(fx.pasta().file(extrato::ArquivoTraceVenda)));

        TfRel_007_Data data;
        data.show();
        // Batch L2 is typed in, and the by-date run in administrator mode must write both trace
        // files with the batch bound as ?2.
        QTest::keyClicks(data.fldLote, QStringLiteral("L2"));
        data.actImprimir->trigger();
        QCOMPARE(previas, 2);
        for (const QString &arquivo : {extrato::ArquivoTraceVenda, extrato::ArquivoTraceTransferencia}) {
            QFile f(fx.pasta().file(arquivo));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString sql = QString::fromUtf8(f.readAll());
            QVERIFY2(sql.contains(QStringLiteral("-- ?2 = L2")), qPrintable(sql));
        }
    }

    // On the page map: a negative balance prints red; the medicine's name prints on its first line
    // of each page with the short rule; the band between medicines takes no room at a page's top.
    void mapaDasPaginas()
    {
        FixtureDb fx;
        fx.estabelecimento();
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        const int a = fx.produto(QStringLiteral("ALPRAZOLAM"));
        const int b = fx.produto(QStringLiteral("BROMAZEPAM"));
        // 100 units followed by 60 daily sales of 1 keep ALPRAZOLAM positive while spreading it
        // over more than one page.
        fx.inventario(a, QStringLiteral("A"), 100, {{"DAT_INCLUSAO", QDateTime(d(1, 2), QTime(8, 0))}});
        for (int i = 0; i < 60; ++i)
            venda(fx, a, QStringLiteral("A"), 1, d(1, 3).addDays(i));
        // BROMAZEPAM only sells 2, so both of its balances are -2, the only red values expected.
        venda(fx, b, QStringLiteral("B"), 2, d(3, 3));
        ScriptedDialogs dialogs;
        dialogs.answerConfirm(true);
        bool viu = false;
        TfRel_007_Lote janela;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            viu = true;
            QVERIFY(doc.pagina());
            QVERIFY(doc.contagem() >= 2);
            // Walks every band placed on every page. For each it rebuilds the context the print
            // had (data, row, page, top of page) and runs antesBanda on a copy, so visibility and
            // colour are judged as they were printed.
            const Relatorio &r = janela.qr;
            QStringList vermelhos, nomes, grupos;
            for (int p = 0; p < doc.contagem(); ++p) {
                for (const Colocacao &c : doc.mapa()[p].bandas) {
                    const Banda &banda = r.bandas[c.banda];
                    Contexto ctx;
                    ctx.dados = r.dados;
                    ctx.linha = c.linha;
                    ctx.pagina = p + 1;
                    ctx.topoPagina = c.topoPagina;
                    if (banda.nome == u"bndGrupoProduto")
                        grupos << QStringLiteral("%1:%2").arg(p + 1).arg(c.altura);
                    if (banda.nome != u"bndDetalhe")
                        continue;
                    Banda copia = banda;
                    QVERIFY(r.antesBanda(copia, ctx));
                    // When the name shows, its rule must show too. One name per page for
                    // ALPRAZOLAM plus BROMAZEPAM's on the last page gives pages + 1 names.
                    if (copia.item(QStringLiteral("qrlProduto"))->visivel) {
                        QVERIFY(copia.item(QStringLiteral("linProduto"))->visivel);
                        nomes << QStringLiteral("%1:%2").arg(p + 1).arg(
                            ctx.valor(QStringLiteral("PRODUTO")).toString().left(4));
                    }
                    for (const char *campo : {"qrdSaldo", "qrdSaldoLote"}) {
                        Item item = *copia.item(QLatin1String(campo));
                        // Each balance is formatted and passed through antesItem; a colour other
                        // than red must be black.
                        QString texto = r.textoItem(item, ctx, 0);
                        r.antesItem(item, texto, ctx);
                        if (item.cor == QColor(Qt::red))
                            vermelhos << QLatin1String(campo) + u'=' + texto;
                        else
                            QCOMPARE(item.cor, QColor(Qt::black));
                    }
                }
            }
            QCOMPARE(vermelhos, (QStringList{"qrdSaldo=-2", "qrdSaldoLote=-2"}));
            const int ultima = doc.contagem();
            QCOMPARE(nomes.first(), QStringLiteral("1:ALPR"));
            QCOMPARE(nomes.last(), QStringLiteral("%1:BROM").arg(ultima));
            QCOMPARE(nomes.size(), ultima + 1);
            // The group band has height 0 at the top of page 1 and 25 before BROMAZEPAM on the
            // last page, so BROMAZEPAM starts on the page where ALPRAZOLAM ends.
            QCOMPARE(grupos, (QStringList{"1:0", QStringLiteral("%1:25").arg(ultima)}));
        });
        janela.show();
        janela.actImprimir->trigger();
        QVERIFY(viu);
    }
};

QTEST_MAIN(TestExtrato)
#include "tst_extrato.moc"
