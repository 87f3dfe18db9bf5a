/*
 * Checks the inventory (Rel_003), losses (Rel_009) and expiry (Rel_010) lists and the side-bar
 * commands that open them. Each test builds the same fixture database with historia, and init pins
 * the clock to 02/04/2024 10:00 so the relative expiry dates in that history line up with "today".
 * Some tests call the query functions relPerdas::consulta and relValidade::consulta directly and
 * compare the rows. Others drive the windows by typing, clicking and triggering actImprimir, then
 * assert on the scripted dialog texts, the focused widget and the PDF that gravaPdf's viewer hook
 * writes. cleanup resets the viewer, the clock and the global flags that some tests change, so the
 * next test starts from the same state.
 */
#include "app/windows/uMenu.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "reports/Rel_003.h"
#include "reports/Rel_009.h"
#include "reports/Rel_010.h"
#include "reports/windows/uRel_003.h"
#include "reports/windows/uRel_009.h"
#include "reports/windows/uRel_010.h"
#include "stock/Estoque.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/Digitacao.h"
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
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// Takes day first and month second, the reverse of QDate's order, with the year defaulting to
// 2024; d(2, 4) is 2 April 2024.
QDate d(int dia, int mes, int ano = 2024) { return QDate(ano, mes, dia); }

// Builds the extra-column map the fixture rows take, with the expiry as ISO text; for example,
// 01/04/2024 becomes "2024-04-01".
QVariantMap validade(const QDate &data) { return {{QStringLiteral("DAT_VALIDADE"), data.toString(Qt::ISODate)}}; }

// Clicks a check box on its box.
void marca(QCheckBox *caixa) { QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(6, caixa->height() / 2)); }

// "batch expiry stock" of every row.
QStringList resumo(const std::vector<relValidade::Linha> &linhas)
{
    QStringList out;
    // The two-string arg fills %1 and %2 in one pass, then qtd_saldo fills %3; for example, batch
    // L1 with expiry 02/04 and stock 15 gives "L1 02/04 15".
    for (const relValidade::Linha &l : linhas)
        out << QStringLiteral("%1 %2 %3")
                   .arg(l.num_lote, l.dat_validade.toString(QStringLiteral("dd/MM")))
                   .arg(l.qtd_saldo);
    return out;
}

} // namespace

// The inventory, loss and expiry lists: their rows worked out by hand, the criteria as typed, each
// window's printed title and a row, and the side-bar commands.
class TestListas : public QObject
{
    Q_OBJECT

    // Today is 02/04/2024; the inventory of 01/03/2024 holds DIAZEPAM L0 (expired yesterday, typed
    // "l0"), L1 (expires today) and L9 (expired, all of it lost); AMOXICILINA A1 (class 1, expired).
    // A purchase on 05/03 brings L1 again (same expiry), L2 (in 14 days) and L3 (in 15 days).
    void historia(FixtureDb &fx)
    {
        DadosEstabelecimento e;
        e.datInventario = d(1, 3);
        fx.estabelecimento(e);
        const int fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        const int diazepam =
            fx.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"),
                       {{"DES_APRESENTACAO", QStringLiteral("10 MG")}, {"COD_DCB", QStringLiteral("02904")}});
        const int amoxicilina = fx.produto(QStringLiteral("AMOXICILINA"), {}, QStringLiteral("1"),
                                           {{"DES_APRESENTACAO", QStringLiteral("500 MG")}});
        const QDate hoje = d(2, 4);
        // The lower-case "l0" is typed on purpose, so the expiry list's batch comparison is
        // exercised without regard to case.
        fx.inventario(diazepam, QStringLiteral("l0"), 3, validade(hoje.addDays(-1)));
        fx.inventario(diazepam, QStringLiteral("L1"), 10, validade(hoje));
        // L9's whole quantity of 2 is lost below, so its stock ends at 0 and it must never appear
        // among the expiry rows.
        fx.inventario(diazepam, QStringLiteral("L9"), 2, validade(hoje.addDays(-1)));
        fx.inventario(amoxicilina, QStringLiteral("A1"), 4, validade(hoje.addDays(-3)));
        const int compra = fx.nota(QStringLiteral("EPC"), fornecedor, d(4, 3), d(5, 3));
        // Bringing L1 in again with the same expiry gives it a stock of 10 + 5 = 15, which appears
        // once for the inventory row and once for this entry.
        fx.item(compra, diazepam, QStringLiteral("L1"), 5, validade(hoje));
        fx.item(compra, diazepam, QStringLiteral("L2"), 5, validade(hoje.addDays(14)));
        fx.item(compra, diazepam, QStringLiteral("L3"), 5, validade(hoje.addDays(15)));
        // Lost on 19/03 (launched on 20/03), and one of A1 on the last day of March.
        fx.perda(diazepam, QStringLiteral("L9"), 2, d(20, 3));
        // Dated 01/04, yet the March period finds it; it also leaves A1 with 4 - 1 = 3, the stock
        // shown in its expiry rows.
        fx.perda(amoxicilina, QStringLiteral("A1"), 1, d(1, 4));
        // The rebuild runs once every inventory, purchase and loss row is in, so the balances the
        // lists read include them all.
        RecalculaEstoque(0);
    }

    // Holds the path of the PDF that gravaPdf's viewer writes; textoPdf reads it back, and tests
    // check that it is absent when nothing should print.
    QString m_pdf;

    // Installs a viewer that every print goes through, which exports the document and fails the
    // test if any elements overlap. The path is captured by value, so the hook does not depend on
    // the caller's string.
    void gravaPdf(const QString &arquivo)
    {
        m_pdf = arquivo;
        // The stale file is removed so that a later "no PDF" assertion can only see the result of
        // this test's own prints.
        QFile::remove(arquivo);
        TfForm_Rel_Modelo::setVisualizador([arquivo](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, arquivo);
            const QStringList colados = Diagramacao::sobreposicoes(doc, arquivo);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
    }
    // simplified() folds the PDF's line breaks and runs of spaces into single spaces, so phrases
    // that span lines can still be matched with contains.
    QString textoPdf() const { return PdfTexto::texto(m_pdf).simplified(); }

private slots:
    // Matches the "today" that historia assumes; the expiry offsets, default periods and limit
    // labels all depend on it.
    void init() { Clock::set(QDateTime(d(2, 4), QTime(10, 0))); }
    void cleanup()
    {
        // These globals outlive a test; without the reset, the viewer hook, administrator mode or
        // distributor mode would carry over into the next test.
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        Estabelecimento.SitDistribuidor = false;
        Clock::reset();
    }

    // The inventory's state is the one when the window opens; the rows of the class print
    // capitalised on a portrait page.
    void inventario()
    {
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        // The confirmed date is cleared only while the window is built; restoring it afterwards
        // must leave the status unchanged.
        const QDateTime confirmado = Estabelecimento.DatInventario;
        Estabelecimento.DatInventario = QDateTime();
        TfRel_003 aberto;
        QCOMPARE(aberto.situacao(), QStringLiteral("NÃO ENCERRADO"));
        Estabelecimento.DatInventario = confirmado;
        QCOMPARE(aberto.situacao(), QStringLiteral("NÃO ENCERRADO"));

        gravaPdf(fx.pasta().file(QStringLiteral("inventario.pdf")));
        QString texto, todas;
        ModalDriver janelas;
        // Abre shows the window modally, so the checks run inside this handler, which prints class
        // 1 first, then every class (index 0), and then closes the window.
        janelas.on<TfRel_003>(QStringLiteral("fRel_003"), [&](TfRel_003 *janela) {
            QCOMPARE(janela->situacao(), QStringLiteral("ENCERRADO EM 01/03/2024"));
            QCOMPARE(janela->fldTip_classe_terapeutica->currentIndex(), 0);
            janela->fldTip_classe_terapeutica->setCurrentIndex(janela->fldTip_classe_terapeutica->findData(1));
            janela->actImprimir->trigger();
            // The text is read right after each print, because the next print writes over the same
            // file.
            texto = textoPdf();
            janela->fldTip_classe_terapeutica->setCurrentIndex(0);
            janela->actImprimir->trigger();
            todas = textoPdf();
            janela->reject();
        });
        TfRel_003::Abre(nullptr);
        QVERIFY2(texto.contains(QStringLiteral("RELATÓRIO DO INVENTÁRIO")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("ENCERRADO EM 01/03/2024")), qPrintable(texto));
        // The class-1 row prints the name and presentation capitalised, and batch A1 with stock 4
        // (the inventory figure, not the 3 left after the loss).
        QVERIFY2(texto.contains(QStringLiteral("Amoxicilina 500 Mg A1 4")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("Diazepam")), qPrintable(texto));
        const PdfTexto::Info info = PdfTexto::info(m_pdf);
        // Height greater than width means the page is portrait.
        QVERIFY(info.tamanhoPontos.height() > info.tamanhoPontos.width());
        QVERIFY2(todas.contains(QStringLiteral("Diazepam 10 Mg 1.0023.0081.002-0 L1 10")), qPrintable(todas));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // The losses that happened from the start's first hour to the end's last; a medicine without a
    // DCB is listed too; the class filters.
    void perdasDoPeriodo_data()
    {
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::addColumn<int>("classe");
        QTest::addColumn<QStringList>("lotes");
        // Class 0 applies no class filter, so both classes come back: A1 (class 1) before L9
        // (class 2).
        QTest::newRow("março") << d(1, 3) << d(31, 3) << 0 << QStringList{"A1", "L9"};
        QTest::newRow("o dia da perda") << d(19, 3) << d(19, 3) << 0 << QStringList{"L9"};
        // This period starts on 20/03, the date the loss was recorded with, yet it finds nothing,
        // because the loss counts on 19/03.
        QTest::newRow("o dia seguinte") << d(20, 3) << d(30, 3) << 0 << QStringList{};
        QTest::newRow("antimicrobianos") << d(1, 3) << d(31, 3) << 1 << QStringList{"A1"};
    }
    void perdasDoPeriodo()
    {
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        QFETCH(int, classe);
        QFETCH(QStringList, lotes);
        FixtureDb fx;
        historia(fx);
        QStringList achados;
        // The criteria are {start, end, class}, and the test collects only the batch of each
        // returned row.
        for (const relPerdas::Linha &l : relPerdas::consulta(fx.db(), {inicio, fim, classe}))
            achados << l.num_lote_produto;
        QCOMPARE(achados, lotes);
    }

    // The criteria as typed, checked in order; the exercise below 2007 comes back as this year.
    void criteriosPerdas_data()
    {
        QTest::addColumn<QString>("exercicio");
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<QString>("exercicioDepois");
        // The exercise 2006 is also wrong here, but the bad start date is reported first and the
        // exercise stays as typed, which shows the checks run in order and stop at the first
        // failure.
        QTest::newRow("início inválido") << "2006"
                                         << "31022024"
                                         << "31032024"
                                         << "Data Inicial Inválida"
                                         << "fldDataInicial"
                                         << "2006";
        QTest::newRow("sem exercício") << ""
                                       << "01032024"
                                       << "31032024"
                                       << "Exercício Inválido"
                                       << "fldDataFinal"
                                       << "";
        // With valid dates, an exercise below 2007 is refused and the field is reset to the
        // clock's year, 2024.
        QTest::newRow("2006") << "2006"
                              << "01032024"
                              << "31032024"
                              << "Exercício deve ser Maior ou Igual a 2007"
                              << "fldDataFinal"
                              << "2024";
        QTest::newRow("invertido") << "2024"
                                   << "31032024"
                                   << "01032024"
                                   << "Data final deve ser maior que a inicial!"
                                   << "fldDataFinal"
                                   << "2024";
    }
    void criteriosPerdas()
    {
        QFETCH(QString, exercicio);
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        QFETCH(QString, exercicioDepois);
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        gravaPdf(fx.pasta().file(QStringLiteral("perdas.pdf")));
        TfRel_009 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        digitaNoInicio(janela.Criterios.exercicio, exercicio);
        digitaNoInicio(janela.Criterios.dataInicial, inicio);
        digitaNoInicio(janela.Criterios.dataFinal, fim);
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{mensagem});
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        QCOMPARE(janela.Criterios.exercicio->text(), exercicioDepois);
        // A refused criterion must not print; gravaPdf removed any old file, so no file can only
        // mean that no print ran.
        QVERIFY(!QFile::exists(m_pdf));
    }

    // Typed criteria: the exercise and licence above the rows, the period in the report's name, the
    // loss printed with its DCB on a portrait page.
    void relatorioPerdas()
    {
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        gravaPdf(fx.pasta().file(QStringLiteral("perdas.pdf")));
        TfRel_009 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // Defaults: the exercise is the clock's year, the start is the inventory date 01/03, and
        // the end is 03/04, one day after the clock's 02/04.
        QCOMPARE(janela.Criterios.exercicio->text(), QStringLiteral("2024"));
        QCOMPARE(janela.Criterios.dataInicial->text(), QStringLiteral("01/03/2024"));
        QCOMPARE(janela.Criterios.dataFinal->text(), QStringLiteral("03/04/2024"));
        digitaNoInicio(janela.Criterios.dataFinal, QStringLiteral("31032024"));
        digitaNoInicio(janela.Criterios.licenca, QStringLiteral("LF-123/2024"));
        // Class 2 keeps only diazepam, which is why the amoxicilina loss must be absent from the
        // printout.
        janela.fldTip_classe_terapeutica->setCurrentIndex(janela.fldTip_classe_terapeutica->findData(2));
        janela.actImprimir->trigger();
        QVERIFY(dialogs.shown().isEmpty());
        const QString texto = textoPdf();
        QVERIFY2(texto.contains(QStringLiteral("RELATÓRIO DE PERDAS - PERÍODO 01/03/2024 A 31/03/2024")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Exercício: 2024")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("LF-123/2024")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG L9 2 19/03/2024 02904 DIAZEPAM")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("AMOXICILINA")), qPrintable(texto));
        const PdfTexto::Info info = PdfTexto::info(m_pdf);
        QVERIFY(info.tamanhoPontos.height() > info.tamanhoPontos.width());
    }

    // Batches in stock whose expiry is within the limit: N = 0 up to today, only expired up to
    // yesterday, a negative N in the past; a batch in the inventory and an entry prints twice; no
    // stock, no row; batches compare without regard to case.
    void vencimentos_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("somenteVencidos");
        QTest::addColumn<int>("classe");
        QTest::addColumn<QStringList>("linhas");
        // The limit is today (02/04): A1 (30/03), l0 (01/04) and both L1 rows (02/04) qualify,
        // while L9 is left out because its stock is 0.
        QTest::newRow("N = 0") << 0 << false << 0
                               << QStringList{"A1 30/03 3", "l0 01/04 3", "L1 02/04 15", "L1 02/04 15"};
        // Expired only, with N = 0, drops L1, which expires today rather than before it.
        QTest::newRow("somente vencidos") << 0 << true << 0 << QStringList{"A1 30/03 3", "l0 01/04 3"};
        QTest::newRow("N = -1") << -1 << false << 0 << QStringList{"A1 30/03 3", "l0 01/04 3"};
        // The limit is 30/03, which keeps A1, whose expiry falls exactly on it, and drops l0
        // (01/04).
        QTest::newRow("N = -3") << -3 << false << 0 << QStringList{"A1 30/03 3"};
        // The limit is 16/04, which takes in L2 (14 days) but not L3 (15 days); class 2 drops A1,
        // which is class 1.
        QTest::newRow("N = 14, classe 2")
            << 14 << false << 2 << QStringList{"l0 01/04 3", "L1 02/04 15", "L1 02/04 15", "L2 16/04 5"};
        QTest::newRow("N = 15, classe 2")
            << 15 << false << 2 << QStringList{"l0 01/04 3", "L1 02/04 15", "L1 02/04 15", "L2 16/04 5", "L3 17/04 5"};
    }
    void vencimentos()
    {
        QFETCH(int, n);
        QFETCH(bool, somenteVencidos);
        QFETCH(int, classe);
        QFETCH(QStringList, linhas);
        FixtureDb fx;
        historia(fx);
        const QDate hoje = Clock::today();
        // The criteria are {limit date, expired only, today, class}, with the limit worked out
        // from the clock's date plus N.
        QCOMPARE(resumo(relValidade::consulta(fx.db(), {hoje.addDays(n), somenteVencidos, hoje, classe})), linhas);
    }

    void cores_data()
    {
        QTest::addColumn<int>("dias");
        QTest::addColumn<QColor>("cor");
        // At the points tested, an expiry up to today is red, one from 1 to 14 days ahead is olive
        // (128, 128, 0), and one 15 days ahead is black.
        QTest::newRow("vencido") << -5 << QColor(Qt::red);
        QTest::newRow("hoje") << 0 << QColor(Qt::red);
        QTest::newRow("1 dia") << 1 << QColor(128, 128, 0);
        QTest::newRow("14 dias") << 14 << QColor(128, 128, 0);
        QTest::newRow("15 dias") << 15 << QColor(Qt::black);
    }
    void cores()
    {
        QFETCH(int, dias);
        QFETCH(QColor, cor);
        const QDate hoje = d(2, 4);
        QCOMPARE(relValidade::corValidade(hoje.addDays(dias), hoje), cor);
    }

    // The days typed: the limit date beside them, a sign being typed left alone, the check box's
    // "-1" and "0", a field without a number refused; the printed title and rows; no row; a failing
    // query's box; the statement traced with its values in support mode.
    void janelaValidade()
    {
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        gravaPdf(fx.pasta().file(QStringLiteral("validade.pdf")));
        TfRel_010 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        // With 0 days, the label shows the plain date; any other number shows the limit inside " (
        // ... )".
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral("02/04/2024"));
        digitaNoInicio(janela.fldNUM_DIAS, QStringLiteral("14"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral(" ( 16/04/2024 )"));
        // A lone "-" is kept as typed, and the label falls back to today's date until a digit
        // follows.
        digitaNoInicio(janela.fldNUM_DIAS, QStringLiteral("-"));
        QCOMPARE(janela.fldNUM_DIAS->text(), QStringLiteral("-"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral("02/04/2024"));
        // Printing with only "-" in the field is refused with MsgCampoDias, and focus returns to
        // the days field.
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{relValidade::MsgCampoDias});
        QCOMPARE(QApplication::focusWidget(), janela.fldNUM_DIAS);
        // Typing "2" after the "-" makes -2 days, so the limit becomes 02/04 - 2 = 31/03.
        QTest::keyClicks(janela.fldNUM_DIAS, QStringLiteral("2"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral(" ( 31/03/2024 )"));

        // Ticking the box forces "-1" and locks the field (limit 01/04); unticking it restores "0"
        // and unlocks the field.
        marca(janela.chkImprimirSomenteVencidos);
        QVERIFY(!janela.fldNUM_DIAS->isEnabled());
        QCOMPARE(janela.fldNUM_DIAS->text(), QStringLiteral("-1"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral(" ( 01/04/2024 )"));
        marca(janela.chkImprimirSomenteVencidos);
        QVERIFY(janela.fldNUM_DIAS->isEnabled());
        QCOMPARE(janela.fldNUM_DIAS->text(), QStringLiteral("0"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral("02/04/2024"));

        dialogs.clear();
        // Administrator mode is switched on here so the run writes the query trace that is read
        // below.
        Sistema.ModoAdministrador = true;
        digitaNoInicio(janela.fldNUM_DIAS, QStringLiteral("14"));
        janela.actImprimir->trigger();
        QVERIFY(dialogs.shown().isEmpty());
        QString texto = textoPdf();
        QVERIFY2(texto.contains(QStringLiteral("RELATÓRIO DE MEDICAMENTOS VENCIDOS OU A VENCER ATÉ 16/04/2024")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG L2 1.0023.0081.002-0 16/04/2024 5")), qPrintable(texto));
        QFile rastro(Sistema.PastaSistema + relValidade::ArquivoRastro);
        QVERIFY(rastro.open(QIODevice::ReadOnly));
        // The traced value is 17/04, one day past the 16/04 limit printed in the title.
        QVERIFY(QString::fromUtf8(rastro.readAll()).contains(QStringLiteral("2024-04-17")));
        // After a successful run, the window is enabled again and the record-count label is
        // hidden.
        QVERIFY(janela.isEnabled() && janela.lblTotalRecords->isHidden());

        marca(janela.chkImprimirSomenteVencidos);
        janela.actImprimir->trigger();
        texto = textoPdf();
        QVERIFY2(texto.contains(QStringLiteral("RELATÓRIO DE MEDICAMENTOS VENCIDOS"))
                     && !texto.contains(QStringLiteral("A VENCER")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG l0 1.0023.0081.002-0 01/04/2024 3")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral(" L1 ")), qPrintable(texto));

        // The old PDF is removed so that the absence check below proves this run printed nothing.
        QFile::remove(m_pdf);
        marca(janela.chkImprimirSomenteVencidos);
        // A limit of -9 days is 24/03, before the earliest expiry (A1 on 30/03), so the query
        // returns no rows and MsgNenhum is shown.
        digitaNoInicio(janela.fldNUM_DIAS, QStringLiteral("-9"));
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{relValidade::MsgNenhum});
        QVERIFY(!QFile::exists(m_pdf));

        dialogs.clear();
        // Dropping the view makes the next query fail, which exercises the error box and the
        // restored window state.
        fx.db().exec(QStringLiteral("DROP VIEW vw_estoque_atual"));
        janela.actImprimir->trigger();
        QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("DbError Ocorreu um erro. Mensagem : ")),
                 qPrintable(dialogs.lastText()));
        QVERIFY(janela.isEnabled() && janela.lblTotalRecords->isHidden());
    }

    // The days box shows its preset "0": a click in its right half and "800" typed ask for 800 days,
    // and the batches expiring within them are listed.
    void diasDigitadosSobreOPadrao()
    {
        FixtureDb fx;
        historia(fx);
        ScriptedDialogs dialogs;
        gravaPdf(fx.pasta().file(QStringLiteral("validade.pdf")));
        TfRel_010 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QLineEdit *dias = janela.fldNUM_DIAS;
        // The mask shows the preset "0" followed by placeholders for three more digits.
        QCOMPARE(dias->displayText(), QStringLiteral("0___"));
        QTest::mouseClick(dias, Qt::LeftButton, {}, QPoint(dias->width() * 3 / 4, dias->height() / 2));
        QTest::keyClicks(dias, QStringLiteral("800"));
        // The typed digits replace the preset rather than adding to it.
        QCOMPARE(dias->text(), QStringLiteral("800"));
        // The limit is worked out with QDate from the fixed today, so the expectation holds across
        // month and year boundaries.
        const QString limite = d(2, 4).addDays(800).toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(janela.lblDAT_VALIDADE->text(), QStringLiteral(" ( %1 )").arg(limite));
        // The tool button prints the same way actImprimir does; no dialog is expected.
        QTest::mouseClick(janela.SpeedButton1, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList());
        const QString texto = textoPdf();
        QVERIFY2(texto.contains(relValidade::NomeAVencer + limite), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG L3 1.0023.0081.002-0 17/04/2024 5")), qPrintable(texto));
    }

    // A distributor lists its controlled medicines without the class selector.
    void distribuidor()
    {
        FixtureDb fx;
        historia(fx);
        Estabelecimento.SitDistribuidor = true;
        TfRel_010 validadeJanela;
        validadeJanela.show();
        // In distributor mode, the class is forced to 2 (controlled) and the selector is hidden in
        // the expiry and losses windows, while the inventory window keeps it visible.
        QCOMPARE(validadeJanela.fldTip_classe_terapeutica->currentData().toInt(), 2);
        QVERIFY(validadeJanela.fldTip_classe_terapeutica->isHidden());
        TfRel_009 perdas;
        perdas.show();
        QCOMPARE(perdas.fldTip_classe_terapeutica->currentData().toInt(), 2);
        QVERIFY(perdas.lblTipClasse->isHidden());
        TfRel_003 inventarioJanela;
        inventarioJanela.show();
        QVERIFY(inventarioJanela.fldTip_classe_terapeutica->isVisible());
    }

    // The side bar opens the three lists under their titles; the losses wait for the inventory.
    void comandosDoMenu()
    {
        // The ping hook is set to answer false whatever the cancellation, so the menu does not
        // depend on the network.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
        FixtureDb fx;
        // The establishment is created without an inventory date, so the losses command is refused
        // and only two titles are collected.
        fx.estabelecimento();
        ScriptedDialogs dialogs;
        TfMenu menu;
        Usuario.NomPessoa = QStringLiteral("Farmacêutica");
        Usuario.CodCategoriaPessoa = QStringLiteral("RET");
        QStringList titulos;
        ModalDriver janelas;
        // One handler for each window name records "name=title" and closes the window, so each
        // command returns to the loop.
        for (const char *nome : {"fRel_003", "fRel_009", "fRel_010"})
            janelas.on<TfForm_Rel_Modelo>(QLatin1String(nome), [&](TfForm_Rel_Modelo *j) {
                titulos << j->objectName() + u'=' + j->lblTitulo->text();
                j->reject();
            });
        for (const char *comando : {"btnRelnventario", "btnRelPerda", "btnRelDatValidade"})
            menu.executaComando(QLatin1String(comando));
        QCOMPARE(titulos, (QStringList{"fRel_003=Relatório do Inventário", "fRel_010=Data de Validade"}));
        QCOMPARE(dialogs.texts(), QStringList{"Inventário ainda não confirmado!"});

        // Once an inventory date is set, the same command opens the losses window.
        Estabelecimento.DatInventario = QDateTime(d(1, 3), QTime());
        menu.executaComando(QStringLiteral("btnRelPerda"));
        QCOMPARE(titulos.last(), QStringLiteral("fRel_009=Relatório de Perdas"));
    }
};

QTEST_MAIN(TestListas)
#include "tst_listas.moc"
