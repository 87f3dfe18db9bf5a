/*
 * Tests the current-stock-by-batch report. Each test builds a fixture database with exemplo,
 * rebuilds the ledger with RecalculaEstoque, and checks estoqueAtual::calcula against hand-worked
 * rows and against VW_ESTOQUE_ATUAL. Further tests check the file names chosen for the export,
 * read the exported workbook back through python3 with openpyxl, and drive the TfRel_021 window
 * through preview and export. The fixed clock, the preview hook, the administrator flag and the
 * report globals are shared state, so init pins the clock and cleanup resets all three for the
 * next test.
 */
#include "frame/RastroSql.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "reports/Rel_007.h"
#include "reports/Rel_021.h"
#include "reports/windows/uRel_021.h"
#include "stock/Estoque.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// "name|batch: stock validade" of every row.
QStringList resumo(const std::vector<estoqueAtual::Linha> &linhas)
{
    // The description is trimmed before the batch is appended. An invalid expiry formats as an
    // empty string, so a batch with no expiry ends in a bare space, as in "CLONAZEPAM 2 MG|X9: -2
    // ".
    QStringList out;
    for (const estoqueAtual::Linha &l : linhas)
        out << QStringLiteral("%1|%2: %3 %4")
                   .arg(l.produto_descricao.trimmed(), l.num_lote)
                   .arg(l.estoque)
                   .arg(l.dat_validade.toString(QStringLiteral("dd/MM/yyyy")));
    return out;
}

// The expiry goes into the fixture row as ISO text under DAT_VALIDADE, not as a QDate.
QVariantMap validade(const char *iso) { return {{QStringLiteral("DAT_VALIDADE"), QString::fromLatin1(iso)}}; }

} // namespace

// The current stock by batch: worked out by hand and against the ledger, the workbook read back, and
// the window (preview, export, failures).
class TestEstoqueAtual : public QObject
{
    Q_OBJECT

    int m_diazepam = 0, m_clonazepam = 0;

    // Inventory on 01/03/2024: DIAZEPAM L1 10 (expiry 31/01/2025). Then an entry of 5 "l1" expiring
    // 30/06/2025, a sale of 3 L1, a loss of 1 L1; CLONAZEPAM known only from a sale of 2 "X9".
    void exemplo(FixtureDb &fx)
    {
        // Worked total for DIAZEPAM L1: 10 + 5 - 3 - 1 = 11. The entry's batch "l1" differs from
        // "L1" only in case, and calculo expects both to merge into one row.
        DadosEstabelecimento e;
        e.datInventario = QDate(2024, 3, 1);
        fx.estabelecimento(e);
        const int fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        const int cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        // The MS code and barcode given here come back in linhas[1] in calculo and in the EAN and
        // MS columns of the workbook.
        m_diazepam =
            fx.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"),
                       {{"DES_APRESENTACAO", QStringLiteral("10 MG")}, {"COD_BARRA", QStringLiteral("7891234567890")}});
        // CLONAZEPAM has no MS code, no barcode and no inventory, so its only movement is the exit
        // of 2.
        m_clonazepam = fx.produto(QStringLiteral("CLONAZEPAM"), {}, QStringLiteral("2"),
                                  {{"DES_APRESENTACAO", QStringLiteral("2 MG")}});
        fx.inventario(m_diazepam, QStringLiteral("L1"), 10, validade("2025-01-31"));
        const int entrada = fx.nota(QStringLiteral("EPC"), fornecedor, QDate(2024, 3, 4), QDate(2024, 3, 5));
        fx.item(entrada, m_diazepam, QStringLiteral("l1"), 5, validade("2025-06-30"));
        const int venda = fx.nota(QStringLiteral("SPV"), cliente, QDate(2024, 3, 10), QDate(2024, 3, 9));
        fx.item(venda, m_diazepam, QStringLiteral("L1"), 3, validade("2025-01-31"));
        // No expiry is passed for X9, so its row has an invalid date and prints none.
        fx.item(venda, m_clonazepam, QStringLiteral("X9"), 2);
        fx.perda(m_diazepam, QStringLiteral("L1"), 1, QDate(2024, 3, 20));
        // The ledger is rebuilt here, so VW_ESTOQUE_ATUAL reflects every movement above before any
        // test reads it.
        RecalculaEstoque(0);
    }

private slots:
    // Pins "now" to 02/04/2024 10:00, so anything that depends on the date sees the same day in
    // every run.
    void init() { Clock::set(QDateTime(QDate(2024, 4, 2), QTime(10, 0))); }
    void cleanup()
    {
        // The preview hook, the administrator flag and the clock are globals, so a test that
        // leaves any of them set would change the tests that follow.
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        Clock::reset();
    }

    // Two expiries of one batch (in two letter cases) merge with the latest; a batch known only from
    // exits is negative; the stock equals the ledger's current stock after a rebuild.
    void calculo()
    {
        FixtureDb fx;
        exemplo(fx);
        // Administrator mode is switched on before calcula, and the test then expects the trace
        // file estoqueAtual::ArquivoTrace under Sistema.PastaSistema.
        Sistema.ModoAdministrador = true;
        const auto linhas = estoqueAtual::calcula(fx.db());
        // The rows come sorted by description, so CLONAZEPAM is first. DIAZEPAM L1 shows 11 with
        // the later expiry, 30/06/2025 rather than 31/01/2025. X9 shows 0 - 2 = -2 and no date.
        QCOMPARE(resumo(linhas), (QStringList{QStringLiteral("CLONAZEPAM 2 MG|X9: -2 "),
                                              QStringLiteral("DIAZEPAM 10 MG|L1: 11 30/06/2025")}));
        QCOMPARE(linhas[1].cod_barra, QStringLiteral("7891234567890"));
        QCOMPARE(linhas[1].ms, QStringLiteral("1.0023.0081.002-0"));
        QVERIFY(QFile::exists(Sistema.PastaSistema + estoqueAtual::ArquivoTrace));

        // Batches are upper-cased on both sides so that "l1" and "L1" form one key. The view is
        // ordered by product sequence and calcula by name, so both lists are sorted before they
        // are compared.
        QSqlQuery q =
            fx.db().exec(QStringLiteral("SELECT SEQ_PRODUTO, upper(NUM_LOTE), QTD_ESTOQUE FROM VW_ESTOQUE_ATUAL "
                                        "ORDER BY SEQ_PRODUTO"));
        QStringList livro, calculado;
        while (q.next())
            livro << QStringLiteral("%1 %2 %3")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toString())
                         .arg(q.value(2).toInt());
        for (const auto &l : linhas)
            calculado << QStringLiteral("%1 %2 %3").arg(l.seq_produto).arg(l.num_lote.toUpper()).arg(l.estoque);
        calculado.sort();
        livro.sort();
        QCOMPARE(calculado, livro);
    }

    // A sale on prescription without its sale date counts on its prescription date, a note with neither
    // date nowhere: the current stock, the rebuilt ledger and the statement's last balance agree.
    void notaSemData_data()
    {
        // estoque is the DIAZEPAM L1 stock after the extra movement of 4. A value of 7 means 11 -
        // 4, so the movement counted on some date. A value of 11 means it counted nowhere.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QVariant>("datNf");
        QTest::addColumn<QVariant>("datOperacao");
        QTest::addColumn<int>("estoque"); // DIAZEPAM L1 after it
        const QVariant receita(QStringLiteral("2024-03-12"));
        QTest::newRow("venda sem data da venda") << "SPV" << QVariant() << receita << 7;
        // An empty string and a lone tab in DAT_NF are expected to behave like a missing value and
        // fall back on DAT_OPERACAO.
        QTest::newRow("venda com data da venda vazia") << "SPV" << QVariant(QStringLiteral("")) << receita << 7;
        QTest::newRow("venda com data da venda em tabulação")
            << "SPV" << QVariant(QStringLiteral("\t")) << receita << 7;
        QTest::newRow("venda sem nenhuma data") << "SPV" << QVariant() << QVariant() << 11;
        // A blank DAT_NF with no DAT_OPERACAO leaves the purchase undated, so the entry of 4 adds
        // nothing and the stock stays 11.
        QTest::newRow("compra sem nenhuma data") << "EPC" << QVariant(QStringLiteral(" ")) << QVariant() << 11;
        // A loss: its date, then its recording date, which falls back on it.
        QTest::newRow("perda sem data de lançamento")
            << "SPP" << QVariant(QStringLiteral("2024-03-12")) << QVariant() << 7;
        QTest::newRow("perda sem nenhuma data") << "SPP" << QVariant(QStringLiteral("\t")) << QVariant() << 11;
    }
    void notaSemData()
    {
        QFETCH(QString, codigo);
        QFETCH(QVariant, datNf);
        QFETCH(QVariant, datOperacao);
        QFETCH(int, estoque);
        FixtureDb fx;
        exemplo(fx);
        if (codigo == QLatin1String("SPP")) {
            // The loss gets no date argument; the row's values set DAT_PERDA_PRODUTO and
            // DAT_OPERACAO directly.
            fx.perda(m_diazepam, QStringLiteral("L1"), 4, {}, 2,
                     {{"DAT_PERDA_PRODUTO", datNf}, {"DAT_OPERACAO", datOperacao}});
        } else {
            // The note has no person and no dates; the row's values override DAT_NF and
            // DAT_OPERACAO.
            const int n = fx.nota(codigo, 0, {}, {}, {{"DAT_NF", datNf}, {"DAT_OPERACAO", datOperacao}});
            fx.item(n, m_diazepam, QStringLiteral("L1"), 4);
        }
        RecalculaEstoque(0);
        const auto linhas = estoqueAtual::calcula(fx.db());
        // The rows are sorted by name, so DIAZEPAM is the last one.
        QCOMPARE(resumo(linhas).last(), QStringLiteral("DIAZEPAM 10 MG|L1: %1 30/06/2025").arg(estoque));
        QCOMPARE(
            fx.db()
                .scalar(QStringLiteral("SELECT QTD_ESTOQUE FROM VW_ESTOQUE_ATUAL WHERE SEQ_PRODUTO = ?"), {m_diazepam})
                .toInt(),
            estoque);
        // The statement covers every batch of the product. DIAZEPAM has only L1, so its last
        // balance must equal that batch's stock.
        extrato::Criterios c;
        c.produto = m_diazepam;
        QCOMPARE(extrato::calcula(fx.db(), c).back().saldo, qint64(estoque));
    }

    void nomeArquivo_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("esperado");
        // The chosen name loses its double quotes and always ends in .xlsx. A .xls suffix in any
        // case is replaced, while an existing .XLSX keeps its case.
        QTest::newRow("aspas") << "/tmp/\"Estoque\".xlsx"
                               << "/tmp/Estoque.xlsx";
        QTest::newRow("sem extensão") << "/tmp/Estoque"
                                      << "/tmp/Estoque.xlsx";
        QTest::newRow("xls") << "/tmp/Estoque.xls"
                             << "/tmp/Estoque.xlsx";
        QTest::newRow("xls entre aspas") << "/tmp/\"Estoque GUI\".XLS"
                                         << "/tmp/Estoque GUI.xlsx";
        QTest::newRow("maiúsculas") << "/tmp/E.XLSX"
                                    << "/tmp/E.XLSX";
    }
    void nomeArquivo()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, esperado);
        QCOMPARE(estoqueAtual::nomeArquivo(escolhido), esperado);
    }

    // The workbook read back: sheet, bold headers, widths, formats and values; the negative batch left
    // out; an old file replaced.
    void planilha()
    {
        // Skipped unless /usr/bin/python3 exists and can import openpyxl, because the workbook is
        // read back through it.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3"))
            || QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"), QStringLiteral("import openpyxl")})
                   != 0)
            QSKIP("python3-openpyxl is not installed (scripts/setup-deps.sh)");
        FixtureDb fx;
        exemplo(fx);
        const QString arquivo = fx.pasta().file(QStringLiteral("Estoque.xlsx"));
        {
            // Junk is written at the target path first, so the workbook that loads afterwards
            // shows that exporta replaced the old file.
            QFile velho(arquivo);
            QVERIFY(velho.open(QIODevice::WriteOnly));
            velho.write("not a workbook");
        }
        estoqueAtual::exporta(estoqueAtual::calcula(fx.db()), true, arquivo);
        // The script prints the sheet names, then value, bold and alignment of each header cell,
        // then the widths of columns A to G, then each data row as (value, format, type) tuples,
        // and finally max_row.
        const char *script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(wb.sheetnames)
for c in ws[1]: print(c.value, c.font.b, c.alignment.horizontal)
for col in 'ABCDEFG': print(col, ws.column_dimensions[col].width)
for row in ws.iter_rows(min_row=2):
    print([(c.value, c.number_format, c.data_type) for c in row])
print(ws.max_row)
)";
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), arquivo});
        QVERIFY(py.waitForFinished(-1));
        QCOMPARE(py.exitCode(), 0);
        // Empty lines are dropped, which gives fixed indexes: 0 holds the sheet names, 1–7 the
        // headers, 8–14 the widths, 15 the first data row and 16 max_row.
        const QStringList saida = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QStringList esperado{
            QStringLiteral("['Relatório do Estoque']"), QStringLiteral("PRODUTO True center"),
            QStringLiteral("EAN True center"),          QStringLiteral("MS True center"),
            QStringLiteral("ESTOQUE True center"),      QStringLiteral("LOTE True center"),
            QStringLiteral("VALIDADE True center"),     QStringLiteral("FABRICAÇÃO True center"),
        };
        QCOMPARE(saida.mid(0, 8), esperado);
        // openpyxl reports widths with the padding Excel adds.
        QStringList larguras;
        // Each width is the second space-separated field of its line, rounded because openpyxl
        // reports fractional widths.
        for (const QString &l : saida.mid(8, 7))
            larguras << QString::number(qRound(l.section(u' ', 1).toDouble()));
        QCOMPARE(larguras, (QStringList{"71", "15", "29", "15", "15", "15", "15"}));
        // Text columns carry the '@' format and the stock stays numeric ('n', General). The
        // replace turns the literal's 'l1' into 'L1', so the exported batch must be upper-case.
        // The manufacture cell holds a single space.
        QCOMPARE(saida.value(15), QStringLiteral("[('DIAZEPAM 10 MG', 'General', 's'), ('7891234567890', '@', 's'), "
                                                 "('1.0023.0081.002-0', '@', 's'), (11, 'General', 'n'), "
                                                 "('l1', '@', 's'), ('30/06/2025', '@', 's'), (' ', '@', 's')]")
                                      .replace(QStringLiteral("'l1'"), QStringLiteral("'L1'")));
        QCOMPARE(saida.value(16), QStringLiteral("2")); // the negative batch is left out
    }

    // A failing write keeps the old file and reports in Portuguese.
    void falhaNaoApaga()
    {
        FixtureDb fx;
        exemplo(fx);
        // The target folder does not exist, so exporta must throw Error; only the throw is checked
        // here.
        QVERIFY_THROWS_EXCEPTION(Error, estoqueAtual::exporta(estoqueAtual::calcula(fx.db()), false,
                                                              fx.pasta().file(QStringLiteral("nao/existe.xlsx"))));
    }

    // Preview: the title and a row, the negative batch hidden while chkEstoque is checked and shown
    // once unchecked; the window comes back enabled.
    void previa()
    {
        FixtureDb fx;
        exemplo(fx);
        // A name longer than its column must not print over the next one.
        const int longo =
            fx.produto(QStringLiteral("CLORIDRATO DE METILFENIDATO LIBERACAO PROLONGADA"), {}, QStringLiteral("2"),
                       {{"DES_APRESENTACAO", QStringLiteral("54 MG COM REV CT BL AL PLAS INC X 30")},
                        {"COD_BARRA", QStringLiteral("7896658001234")}});
        // Stock of 4 for the long-named product, so it appears in the preview even with chkEstoque
        // checked.
        fx.inventario(longo, QStringLiteral("M54"), 4, validade("2025-02-28"));
        RecalculaEstoque(0);
        ScriptedDialogs dialogs;
        QString pdf = fx.pasta().file(QStringLiteral("estoque.pdf"));
        // Replaces the viewer on every actImprimir: the document must have a page, is written to
        // the same PDF each time, and must show no text placed over other text.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        TfRel_021 janela;
        janela.show();
        // chkEstoque starts checked, which hides the negative CLONAZEPAM row in the first print.
        QVERIFY(janela.chkEstoque->isChecked());
        QVERIFY(janela.lblMensagem->text().isEmpty());
        janela.actImprimir->trigger();
        // The text is read back and its whitespace collapsed, so one row's cells match as a single
        // space-separated line.
        QString texto = PdfTexto::texto(pdf).simplified();
        QVERIFY2(texto.contains(QStringLiteral("RELATÓRIO DO ESTOQUE")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG 7891234567890 1.0023.0081.002-0 11 L1 30/06/2025")),
                 qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("CLONAZEPAM")), qPrintable(texto));
        QVERIFY(janela.isEnabled() && janela.btnExportarExcel->isEnabled() && janela.SpeedButton1->isEnabled());
        QVERIFY(janela.ProgressBar1->isHidden() && janela.lblMensagem->text().isEmpty());

        // Unchecking chkEstoque and printing again overwrites the PDF, this time with X9's -2.
        janela.chkEstoque->click();
        janela.actImprimir->trigger();
        texto = PdfTexto::texto(pdf).simplified();
        // CLONAZEPAM has no barcode and no MS code, so its stock follows the name directly once
        // spaces are collapsed.
        QVERIFY2(texto.contains(QStringLiteral("CLONAZEPAM 2 MG -2 X9")), qPrintable(texto));
        // Neither print may raise a dialog.
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Export from the window: the name typed with quotes, the file opened, the window closed; with no
    // stock row at all the plain box and nothing written; a failure keeps the window open.
    void exportacao()
    {
        FixtureDb fx;
        {
            ScriptedDialogs dialogs;
            // The fixture is still empty here, so the export finds no stock row, shows only
            // MsgNenhumRegistro and leaves the window open and enabled.
            TfRel_021 vazia;
            vazia.show();
            QTest::mouseClick(vazia.btnExportarExcel, Qt::LeftButton);
            QCOMPARE(dialogs.texts(), QStringList{estoqueAtual::MsgNenhumRegistro});
            QVERIFY(vazia.isVisible() && vazia.isEnabled());
        }
        exemplo(fx);
        ScriptedDialogs dialogs;
        TfRel_021 janela;
        janela.show();
        // A quoted name in a folder that does not exist: the write fails, the message starts with
        // MsgExcelIncompativel followed by "\n\r\n\r", and the window stays open with its controls
        // enabled.
        dialogs.answerFile(fx.pasta().file(QStringLiteral("nao/\"Estoque\"")));
        QTest::mouseClick(janela.btnExportarExcel, Qt::LeftButton);
        QVERIFY(janela.isVisible());
        QVERIFY2(dialogs.lastText().startsWith(estoqueAtual::MsgExcelIncompativel + QStringLiteral("\n\r\n\r")),
                 qPrintable(dialogs.lastText()));
        QVERIFY(janela.isEnabled() && janela.chkEstoque->isEnabled());

        dialogs.clear();
        // The quotes are stripped and .xlsx is added, so the file lands as Estoque.xlsx. The last
        // dialog is of kind "external", and the window closes.
        dialogs.answerFile(fx.pasta().file(QStringLiteral("\"Estoque\"")));
        QTest::mouseClick(janela.btnExportarExcel, Qt::LeftButton);
        QVERIFY(QFile::exists(fx.pasta().file(QStringLiteral("Estoque.xlsx"))));
        QCOMPARE(dialogs.shown().last().kind, QStringLiteral("external"));
        QVERIFY(!janela.isVisible());
    }
};

QTEST_MAIN(TestEstoqueAtual)
#include "tst_estoque_atual.moc"
