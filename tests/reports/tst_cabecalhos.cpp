/*
 * Renders each report window's page header with its longest choices and a full December period,
 * then checks on the exported PDF that no text of a page overlaps another. cenario fills one
 * database per test row with a medicine that is in every list and with one movement of each kind.
 * cabecalhoLegivel opens the window through abridores, and a ModalDriver handler fills the
 * criteria, presses SpeedButton1 and closes the window. The visualizer hook counts the pages,
 * exports them and compares the layout, while init pins the clock to 13/12/2026 so that the typed
 * period is valid.
 */
#include "frame/global.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/Clock.h"
#include "platform/report/Relatorio.h"
#include "reports/windows/uRel_001.h"
#include "reports/windows/uRel_002.h"
#include "reports/windows/uRel_003.h"
#include "reports/windows/uRel_004.h"
#include "reports/windows/uRel_005.h"
#include "reports/windows/uRel_006.h"
#include "reports/windows/uRel_007.h"
#include "reports/windows/uRel_009.h"
#include "reports/windows/uRel_010.h"
#include "reports/windows/uRel_020.h"
#include "reports/windows/uRel_021.h"
#include "stock/Estoque.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/Digitacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace report;

namespace {

// Dates default to December 2026, the month of every movement in cenario; for example, d(1, 11) is
// 01/11/2026.
QDate d(int dia, int mes = 12, int ano = 2026) { return QDate(ano, mes, dia); }

// The side bar's openers, by the object name of the window each opens (and a variant).
const QHash<QString, std::function<void()>> &abridores()
{
    // Keys are window object names, and a second word marks a variant: "fRel_006 RMNRB2" opens
    // fRel_006 with 2. The table is built once, on the first call.
    static const QHash<QString, std::function<void()>> a{
        {QStringLiteral("fRel_001"), [] { TfRel_001::Abre(nullptr, false); }},
        {QStringLiteral("fRel_008"), [] { TfRel_001::Abre(nullptr, true); }},
        {QStringLiteral("fRel_002"), [] { TfRel_002::Abre(nullptr); }},
        {QStringLiteral("fRel_003"), [] { TfRel_003::Abre(nullptr); }},
        {QStringLiteral("fRel_004"), [] { TfRel_004::Abre(nullptr); }},
        {QStringLiteral("fRel_005"), [] { TfRel_005::Abre(nullptr); }},
        {QStringLiteral("fRel_006 RMNRA"), [] { TfRel_006::Abre(nullptr, 1); }},
        {QStringLiteral("fRel_006 RMNRB2"), [] { TfRel_006::Abre(nullptr, 2); }},
        {QStringLiteral("fRel_007_Data"), [] { TfRel_007::Abre(nullptr, false); }},
        {QStringLiteral("fRel_007_Lote"), [] { TfRel_007::Abre(nullptr, true); }},
        {QStringLiteral("fRel_009"), [] { TfRel_009::Abre(nullptr); }},
        {QStringLiteral("fRel_010"), [] { TfRel_010::Abre(nullptr); }},
        {QStringLiteral("fRel_011"), [] { TfRel_011::Abre(nullptr); }},
        {QStringLiteral("fRel_012"), [] { TfRel_012::Abre(nullptr); }},
        {QStringLiteral("fRel_020"), [] { TfRel_020::Abre(nullptr); }},
        {QStringLiteral("fRel_021"), [] { TfRel_021::Abre(nullptr); }},
    };
    return a;
}

} // namespace

// Every report's page header with its longest title and a full period, and both variants of a
// report two windows share (and the balances inside the BMPO): no text of a page runs into
// another.
class TestCabecalhos : public QObject
{
    Q_OBJECT

    // A pharmacy whose inventory was confirmed on 01/11/2026; in December one movement of each kind
    // of one controlled medicine of every list.
    static void cenario(FixtureDb &fx)
    {
        DadosEstabelecimento e;
        e.datInventario = d(1, 11);
        fx.estabelecimento(e);
        const int fornecedor = fx.pessoa(QStringLiteral("FOR"), QStringLiteral("DISTRIBUIDORA NORTE LTDA"),
                                         QStringLiteral("11444777000161"));
        const int filial =
            fx.pessoa(QStringLiteral("FIL"), QStringLiteral("FILIAL CENTRO"), QStringLiteral("11222333000262"));
        const int cliente =
            fx.pessoa(QStringLiteral("CLI"), QStringLiteral("MARIA SILVA"), QStringLiteral("52998224725"));
        const int medico =
            fx.pessoa(QStringLiteral("MED"), QStringLiteral("JOÃO PRESCRITOR"), {}, {{"NUM_DOCUMENTO", "12345"}});
        const int p = fx.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"),
                                 {{"DES_APRESENTACAO", "10 MG"},
                                  {"COD_DCB", "02904"},
                                  {"SIT_BMPO", "S"},
                                  {"SIT_RMNRA", "S"},
                                  {"SIT_RMNRB", "S"}});
        // L1 expires on 31/01/2027, after the period, while L0 expires on 30/11/2026, before the
        // clock's date.
        const QVariantMap validade{{"DAT_VALIDADE", d(31, 1, 2027).toString(Qt::ISODate)}};
        fx.inventario(p, QStringLiteral("L1"), 100, validade);
        fx.inventario(p, QStringLiteral("L0"), 4, {{"DAT_VALIDADE", d(30, 11).toString(Qt::ISODate)}});
        // The movements fall on days 2 to 8 of December, inside the typed period of 01/12 to
        // 13/12.
        fx.item(fx.nota(QStringLiteral("EPC"), fornecedor, d(2), d(2)), p, QStringLiteral("L1"), 20, validade);
        fx.item(fx.nota(QStringLiteral("EPT"), filial, d(3), d(3)), p, QStringLiteral("L1"), 5, validade);
        // The sale's note goes to the prescriber, and the client is carried in NUM_PESSOA_CLIENTE.
        fx.item(fx.nota(QStringLiteral("SPV"), medico, d(4), d(4), {{"NUM_PESSOA_CLIENTE", cliente}}), p,
                QStringLiteral("L1"), 2);
        fx.item(fx.nota(QStringLiteral("SPT"), filial, d(5), d(5)), p, QStringLiteral("L1"), 3);
        fx.item(fx.nota(QStringLiteral("SPD"), fornecedor, d(6), d(6)), p, QStringLiteral("L1"), 1);
        fx.perda(p, QStringLiteral("L1"), 1, d(8), 2, {{"NUM_PESSOA", fornecedor}});
        // Rebuilds the stock so that reports reading balances see these movements.
        RecalculaEstoque(0);
    }

private slots:
    void init()
    {
        Tform_modelo::setLarguraTela(1280);
        // 13/12/2026 is also the end date typed into every window.
        Clock::set(QDateTime(d(13), QTime(10, 0)));
    }
    void cleanup()
    {
        TfForm_Rel_Modelo::setVisualizador({});
        Tform_modelo::setLarguraTela(0);
        Clock::reset();
    }

    void cabecalhoLegivel_data()
    {
        QTest::addColumn<QString>("janela"); // the opener's key; the window's object name first
        QTest::addColumn<QString>("marcar"); // a check box ticked before Visualizar
        QTest::addColumn<QString>("dias");   // typed into the expiry report's days box
        for (const char *j :
             {"fRel_001", "fRel_008", "fRel_002", "fRel_003", "fRel_005", "fRel_006 RMNRA", "fRel_006 RMNRB2",
              "fRel_007_Data", "fRel_007_Lote", "fRel_009", "fRel_011", "fRel_012", "fRel_020", "fRel_021"})
            QTest::newRow(j) << QString::fromLatin1(j) << QString() << QString();
        // Every part of the BMPO, the three balances among them, each under its BMPO title.
        QTest::newRow("fRel_004") << "fRel_004"
                                  << "chkBalancoPerdas" << QString();
        // 800 days from 13/12/2026 reaches past L1's expiry on 31/01/2027.
        QTest::newRow("fRel_010 a vencer") << "fRel_010" << QString() << "800";
        // Ticking this box prints only the expired lots; L0 expired on 30/11/2026.
        QTest::newRow("fRel_010 vencidos") << "fRel_010"
                                           << "chkImprimirSomenteVencidos" << QString();
    }
    void cabecalhoLegivel()
    {
        QFETCH(QString, janela);
        QFETCH(QString, marcar);
        QFETCH(QString, dias);
        FixtureDb fx;
        cenario(fx);
        ScriptedDialogs dialogs;
        dialogs.answerConfirm(true); // the statements of every medicine
        const QString pdf = fx.pasta().file(QStringLiteral("cabecalho.pdf"));
        int paginas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            paginas = doc.contagem();
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        // The first word of the opener key is the object name ModalDriver waits for.
        const QString nome = janela.section(u' ', 0, 0);
        ModalDriver janelas;
        janelas.on<TfForm_Rel_Modelo>(nome, [&](TfForm_Rel_Modelo *j) {
            // Each box is filled only when the window has it, so one handler serves every report.
            if (auto *inicio = j->findChild<QLineEdit *>(QStringLiteral("fldDataInicial")))
                digitaNoInicio(inicio, QStringLiteral("01122026"));
            if (auto *fim = j->findChild<QLineEdit *>(QStringLiteral("fldDataFinal")))
                digitaNoInicio(fim, QStringLiteral("13122026"));
            if (auto *exercicio = j->findChild<QLineEdit *>(QStringLiteral("fldExercicio")))
                digitaNoInicio(exercicio, QStringLiteral("2026"));
            if (auto *mes = j->findChild<QComboBox *>(QStringLiteral("fldMes")))
                QTest::keyClick(mes, Qt::Key_End); // December
            // The longest class, the last one.
            if (auto *classe = j->findChild<QComboBox *>(QStringLiteral("fldTip_classe_terapeutica"));
                classe && classe->isVisible())
                QTest::keyClick(classe, Qt::Key_End);
            if (!marcar.isEmpty())
                QTest::mouseClick(j->findChild<QCheckBox *>(marcar), Qt::LeftButton, {}, QPoint(6, 6));
            if (!dias.isEmpty())
                digitaNoInicio(j->findChild<QLineEdit *>(QStringLiteral("fldNUM_DIAS")), dias);
            // SpeedButton1 must lead to the visualizer, or paginas stays 0.
            QTest::mouseClick(j->SpeedButton1, Qt::LeftButton);
            // Rejecting the window lets the modal Abre return.
            j->reject();
        });
        abridores().value(janela)();
        // Exactly the expected window was opened, once.
        QCOMPARE(janelas.seen(), QStringList{nome});
        // On failure, the dialogs' texts show why nothing was printed.
        QVERIFY2(paginas > 0, qPrintable(dialogs.texts().join(u'\n')));
    }
};

QTEST_MAIN(TestCabecalhos)
#include "tst_cabecalhos.moc"
