/*
 * Tests the monthly controlled-medicine relations end to end: the merged notification lines of the
 * two RMNR kinds, the RMV sales lines, their input checks, the report windows and the PDFs they
 * export. Most tests build one March 2024 dataset through FixtureDb with mes() and call
 * semNumero() after it when needed. They either query the report modules directly or drive
 * TfRel_006 and TfRel_020 through actImprimir. A visualizer hook exports each preview to a PDF
 * that PdfTexto reads back, and Diagramacao checks it for overlapping text. ScriptedDialogs
 * records every message box, and ModalDriver answers modal windows.
 */
#include "app/windows/uMenu.h"
#include "frame/Configuracao.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "reports/Rel_006.h"
#include "reports/Rel_020.h"
#include "reports/windows/uRel_006.h"
#include "reports/windows/uRel_020.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/Digitacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <tuple>

using namespace report;

namespace {

// Takes day and month first with the year defaulting to 2024, so d(5, 3) is 5 March 2024.
QDate d(int dia, int mes, int ano = 2024) { return QDate(ano, mes, dia); }

// QString::number prints a whole double without decimals, so 5.0 becomes "5" in the expected
// strings.
QString numero(double v) { return QString::number(v); }

// "product|dcb|nf|dd/MM of the sale|prescriber|CR|prescribed|dispensed" of every line.
QStringList resumo(const std::vector<rmnr::Linha> &linhas)
{
    // The sale date keeps only day and month, and a product without a DCB yields "/" in the second
    // field, as in "DIAZEPAM|/|B100|...".
    QStringList out;
    for (const rmnr::Linha &l : linhas)
        out << QStringList{l.des_produto, l.cod_dcb + u'/' + l.des_dcb, l.num_nf,
                           l.dat_operacao.toString(QStringLiteral("dd/MM")), l.prescritor, l.cr,
                           numero(l.qtd_receita), numero(l.qtd_produto)}
                   .join(u'|');
    return out;
}

} // namespace

// The monthly relations: the notifications' relations (RMNRA, RMNRB2) worked out by hand for a
// month, with their merge of notifications dispensed in several sales, and the distributor's sales
// relation (RMV); their checks, the windows and the PDFs read back.
class TestRelacoesMensais : public QObject
{
    Q_OBJECT

    int m_joao = 0;
    // Set by mes() and read by semNumero() and other tests, so mes() must run on the same fixture
    // before them.
    int m_diazepam = 0;

    // March 2024. MORFINA (RMNRA, DCB 00001): notification A100 dispensed in two sales of Dr. João
    // (2 + 3); note A200 with two prescribed quantities (2: 1 + 2, and 4: 1); notification A300 to
    // three prescribers named Ana, whose first and last have an empty CR and lie apart in the order.
    // DIAZEPAM (RMNRB2, no DCB): one sale of 4. Around them: sales of February and April, a
    // transfer, a return and a purchase of MORFINA in March.
    void mes(FixtureDb &fx, bool distribuidor = false)
    {
        // When distribuidor is true the establishment is a distributor, which the RMV tests
        // request.
        DadosEstabelecimento e;
        e.distribuidor = distribuidor;
        fx.estabelecimento(e, {{"DES_LOGRADOURO", QStringLiteral("Rua  das Flores")}});
        // Dr. João's document fields print as the CR "CRM/SP 12345" in the expected lines; the ids
        // are kept so later sales can name him as prescriber.
        m_joao = fx.pessoa(QStringLiteral("MED"), QStringLiteral("dr. joão silva"), {},
                           {{"DES_SIGLA_ORGAO_EMISSOR", "CRM"}, {"COD_UF_ORGAO_EMISSOR", 35}, {"NUM_DOCUMENTO", "12345"}});
        // The three ANA prescribers differ only in issuing body and UF; the ones without a UF end
        // up with an empty CR in the expected lines.
        const int anaCrm = fx.pessoa(QStringLiteral("MED"), QStringLiteral("ANA"), {},
                                     {{"DES_SIGLA_ORGAO_EMISSOR", "CRM"}, {"NUM_DOCUMENTO", "1"}});
        const int anaCrn = fx.pessoa(QStringLiteral("MED"), QStringLiteral("ANA"), {},
                                     {{"DES_SIGLA_ORGAO_EMISSOR", "CRN"}, {"COD_UF_ORGAO_EMISSOR", 35},
                                      {"NUM_DOCUMENTO", "9"}});
        const int anaCro = fx.pessoa(QStringLiteral("MED"), QStringLiteral("ANA"), {},
                                     {{"DES_SIGLA_ORGAO_EMISSOR", "CRO"}, {"NUM_DOCUMENTO", "2"}});
        // MORFINA is flagged for RMNRA only and carries a DCB, so it appears in kind 1 and never
        // in kind 2.
        const int morfina = fx.produto(QStringLiteral("MORFINA"), {}, QStringLiteral("2"),
                                       {{"SIT_RMNRA", "S"}, {"SIT_RMNRB", "N"}, {"COD_DCB", "00001"}});
        // DIAZEPAM is flagged for RMNRB and has no DCB.
        const int diazepam = fx.produto(QStringLiteral("DIAZEPAM"), {}, QStringLiteral("2"), {{"SIT_RMNRB", "S"}});
        // Creates one note per call, with both dates set to data, and one item per pair, read as
        // (quantity dispensed, prescribed quantity). The type defaults to the sale type SPV.
        auto venda = [&](int pessoa, const char *nf, const QDate &data, int produto,
                         std::initializer_list<std::pair<int, int>> itens, const QString &tipo = "SPV") {
            const int n = fx.nota(tipo, pessoa, data, data, {{"NUM_NF", nf}});
            for (const auto &[qtd, receita] : itens)
                fx.item(n, produto, QStringLiteral("L1"), qtd, {{"QTD_RECEITA", receita}});
        };
        // A100 is split over two sales: the first carries the prescribed 5 and the second 0. The
        // merged line reads 5|5, dated 05/03, the first sale's date.
        venda(m_joao, "A100", d(5, 3), morfina, {{2, 5}});
        venda(m_joao, "A100", d(7, 3), morfina, {{3, 0}});
        // Three items on one note: the two with prescription 2 merge into 2|3, and the one with
        // prescription 4 stays as 4|1.
        venda(m_joao, "A200", d(10, 3), morfina, {{1, 2}, {2, 2}, {1, 4}});
        venda(anaCrm, "A300", d(12, 3), morfina, {{1, 1}});
        venda(anaCrn, "A300", d(13, 3), morfina, {{1, 1}});
        venda(anaCro, "A300", d(14, 3), morfina, {{1, 1}});
        venda(m_joao, "B100", d(31, 3), diazepam, {{4, 4}});
        // February and April sales of 7 and 8 units lie outside March and must not appear in a
        // March relation.
        venda(m_joao, "A900", d(29, 2), morfina, {{7, 7}});
        venda(m_joao, "A901", d(1, 4), morfina, {{8, 8}});
        // The same MORFINA on notes of types SPT, SPD and EPC. None of their 9 units reach the
        // RMNRA sum of 12, while the RMV lists one "MORFINA X L1 9" line.
        for (const char *tipo : {"SPT", "SPD", "EPC"})
            venda(m_joao, "X", d(15, 3), morfina, {{9, 9}}, QLatin1String(tipo));
        // Remembered so semNumero() can add sales of the same product.
        m_diazepam = diazepam;
    }

    // Two sales of DIAZEPAM to Dr. João whose notification number was not typed (one left null,
    // one empty): 5 units on 09/03 and 2 on 19/03, two notifications for all the relation knows.
    void semNumero(FixtureDb &fx)
    {
        // One note has a null NUM_NF and the other an empty string, so both ways of leaving the
        // number blank are covered.
        for (const auto &[numero, dia, qtd] : {std::tuple{QVariant(), 9, 5}, std::tuple{QVariant(QString()), 19, 2}}) {
            const int n = fx.nota(QStringLiteral("SPV"), m_joao, d(dia, 3), d(dia, 3), {{"NUM_NF", numero}});
            fx.item(n, m_diazepam, QStringLiteral("L1"), qtd, {{"QTD_RECEITA", qtd}});
        }
    }

private slots:
    // The clock is fixed at 2 April 2024, so the windows default to exercise 2024 and month index
    // 3 (months are indexed from 0).
    void init() { Clock::set(QDateTime(d(2, 4), QTime(10, 0))); }
    // The visualizer, the administrator flag and the clock are process-wide, so they are reset
    // here so no test leaks into the next.
    void cleanup()
    {
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        Clock::reset();
    }

    // The month's lines of each relation, merged as the relation prints them; the dispensed
    // quantities add up to the month's sales of the relation's medicines.
    void linhasDoMes()
    {
        FixtureDb fx;
        mes(fx);
        // The criterion is {kind, year, month}; kind 1 is RMNRA. The merge runs on the query's
        // rows in their returned order.
        const std::vector<rmnr::Linha> rmnra = rmnr::mescla(rmnr::consulta(fx.db(), {1, 2024, 3}));
        QStringList a = resumo(rmnra);
        // The two lines of note A200 share every key of the order.
        std::sort(a.begin() + 1, a.begin() + 3);
        QCOMPARE(a, (QStringList{
                        "MORFINA|00001/ABACAVIR|A100|05/03|dr. joão silva|CRM/SP 12345|5|5",
                        "MORFINA|00001/ABACAVIR|A200|10/03|dr. joão silva|CRM/SP 12345|2|3",
                        "MORFINA|00001/ABACAVIR|A200|10/03|dr. joão silva|CRM/SP 12345|4|1",
                        "MORFINA|00001/ABACAVIR|A300|12/03|ANA||1|1",
                        "MORFINA|00001/ABACAVIR|A300|13/03|ANA|CRN/SP 9|1|1",
                        "MORFINA|00001/ABACAVIR|A300|14/03|ANA||1|1",
                    }));
        // Sums dispensed quantities: 5 (A100) + 3 + 1 (A200) + 1 + 1 + 1 (A300) = 12. The
        // February, April and non-SPV MORFINA units are all excluded.
        double soma = 0;
        for (const rmnr::Linha &l : rmnra)
            soma += l.qtd_produto;
        QCOMPARE(soma, 12.0);
        // Kind 2 holds only DIAZEPAM, with an empty DCB code and name.
        QCOMPARE(resumo(rmnr::mescla(rmnr::consulta(fx.db(), {2, 2024, 3}))),
                 QStringList{"DIAZEPAM|/|B100|31/03|dr. joão silva|CRM/SP 12345|4|4"});
        // Sales without a number never merge, though everything else about them is alike.
        semNumero(fx);
        QCOMPARE(resumo(rmnr::mescla(rmnr::consulta(fx.db(), {2, 2024, 3}))),
                 (QStringList{"DIAZEPAM|/||09/03|dr. joão silva|CRM/SP 12345|5|5",
                              "DIAZEPAM|/||19/03|dr. joão silva|CRM/SP 12345|2|2",
                              "DIAZEPAM|/|B100|31/03|dr. joão silva|CRM/SP 12345|4|4"}));
        // May has no sales, so the query comes back empty rather than with placeholder rows.
        QVERIFY(rmnr::consulta(fx.db(), {1, 2024, 5}).empty());
    }

    // Each row lists the exercise text, the month index, the expected message (empty when the
    // check passes), the control that should take focus, and whether the exercise falls back to
    // the current year.
    void verificaRelacao_data()
    {
        QTest::addColumn<QString>("exercicio");
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<bool>("anoAtual");
        // A blank exercise fails as invalid and focuses the exercise box; 2006 fails the minimum,
        // resets to this year and focuses the month.
        QTest::newRow("vazio") << "    " << 2 << rmnr::MsgExercicioInvalido << "fldExercicio" << false;
        QTest::newRow("2006") << "2006" << 2 << rmnr::MsgExercicioMinimo << "fldMes" << true;
        // 2007 with January passes, so 2007 is the lowest exercise accepted.
        QTest::newRow("2007") << "2007" << 0 << QString() << QString() << false;
        QTest::newRow("sem mês") << "2024" << -1 << rmnr::MsgMesInvalido << "fldMes" << false;
    }
    void verificaRelacao()
    {
        QFETCH(QString, exercicio);
        QFETCH(int, mes);
        QFETCH(QString, mensagem);
        QFETCH(QString, controle);
        QFETCH(bool, anoAtual);
        // verifica returns an empty optional when the criterion is valid. Every failure it reports
        // must use the information box.
        const auto falha = rmnr::verifica(exercicio, mes);
        QCOMPARE(falha.has_value(), !mensagem.isEmpty());
        if (falha) {
            QCOMPARE(falha->falha.mensagem, mensagem);
            QCOMPARE(falha->falha.caixa, relatorios::FalhaCriterio::Caixa::Informacao);
            QCOMPARE(falha->falha.controle, controle);
            QCOMPARE(falha->anoAtual, anoAtual);
        }
    }

    // The RMV check rejects a blank exercise, a missing month and an exercise with only two
    // digits; "2024" with a month passes.
    void verificaRmv_data()
    {
        QTest::addColumn<QString>("exercicio");
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("brancos") << "    " << 2 << rmv::MsgInformeExercicio;
        QTest::newRow("sem mês") << "2024" << -1 << rmv::MsgPeriodoInvalido;
        QTest::newRow("dois dígitos") << "24  " << 2 << rmv::MsgPeriodoInvalido;
        QTest::newRow("válido") << "2024" << 2 << QString();
    }
    void verificaRmv()
    {
        QFETCH(QString, exercicio);
        QFETCH(int, mes);
        QFETCH(QString, mensagem);
        const auto falha = rmv::verifica(exercicio, mes);
        // A null result is compared as an empty message, so the "válido" row checks that no
        // failure came back.
        QCOMPARE(falha ? falha->mensagem : QString(), mensagem);
        if (falha)
            QCOMPARE(falha->caixa == relatorios::FalhaCriterio::Caixa::Erro, mensagem == rmv::MsgInformeExercicio);
    }

    // Each row gives the seven address parts and the expected buyer cell. Parts are title-cased
    // and trimmed. Complement and number join with a comma, and a blank CEP or municipality is
    // dropped together with its " - ".
    void comprador_data()
    {
        QTest::addColumn<QStringList>("partes"); // name, street, complement, number, district, CEP, municipality
        QTest::addColumn<QString>("celula");
        QTest::newRow("só a rua") << QStringList{"JOSÉ LIMA", "RUA A", "", "", "", "", ""} << "José Lima - Rua A";
        // With no street the cell still ends in " - ", so the name separator is always printed.
        QTest::newRow("sem rua") << QStringList{"JOSÉ", "", "", "", "", "", ""} << "José - ";
        QTest::newRow("completo") << QStringList{"JOSÉ", "RUA A", " AP 1 ", "10", "CENTRO", "01001-000", "SÃO PAULO"}
                                  << "José - Rua A Ap 1,10 - Centro - 01001-000 - São Paulo";
        QTest::newRow("sem cep") << QStringList{"JOSÉ", "RUA A", "", "", "", "  ", "SÃO PAULO"}
                                 << "José - Rua A - São Paulo";
        QTest::newRow("sem município") << QStringList{"JOSÉ", "RUA A", "", "", "", "01001-000", ""}
                                       << "José - Rua A - 01001-000";
    }
    void comprador()
    {
        QFETCH(QStringList, partes);
        QFETCH(QString, celula);
        // Only the name and address fields are filled, since rmv::comprador is expected to build
        // the cell from them alone.
        rmv::Linha l;
        l.nom_pessoa = partes[0];
        l.des_logradouro = partes[1];
        l.des_complemento = partes[2];
        l.des_numero = partes[3];
        l.des_bairro = partes[4];
        l.num_cep = partes[5];
        l.nom_municipio = partes[6];
        QCOMPARE(rmv::comprador(l), celula);
    }

    // Sales and transfers of the month, every medicine; identical lines summed; a note without a
    // person still lists.
    void linhasRmv()
    {
        FixtureDb fx;
        // The establishment is a distributor for the RMV.
        mes(fx, true);
        // Extra note C1 has two CODEINA items of the same lot, L9. They add up to one line of 5.
        const int n = fx.nota(QStringLiteral("SPV"), m_joao, d(20, 3), d(20, 3), {{"NUM_NF", "C1"}});
        const int outro = fx.produto(QStringLiteral("CODEINA"));
        fx.item(n, outro, QStringLiteral("L9"), 2);
        fx.item(n, outro, QStringLiteral("L9"), 3);
        // Person id 0 gives a transfer note with no person; the line must still appear as "CODEINA
        // C2 L9 1".
        fx.item(fx.nota(QStringLiteral("SPT"), 0, d(21, 3), d(21, 3), {{"NUM_NF", "C2"}}), outro, QStringLiteral("L9"),
                1);
        QStringList linhas;
        // The rows come back sorted by product, then note. A100's two notes stay as separate 2 and
        // 3 lines, while A200's three items on one note sum to 4.
        for (const rmv::Linha &l : rmv::consulta(fx.db(), 2024, 3))
            linhas << l.des_produto + u' ' + l.num_nf + u' ' + l.num_lote_produto + u' ' + QString::number(l.qtd_produto);
        QCOMPARE(linhas, (QStringList{"CODEINA C1 L9 5", "CODEINA C2 L9 1", "DIAZEPAM B100 L1 4",
                                      "MORFINA A100 L1 2", "MORFINA A100 L1 3", "MORFINA A200 L1 4",
                                      "MORFINA A300 L1 1", "MORFINA A300 L1 1", "MORFINA A300 L1 1",
                                      "MORFINA X L1 9"}));
    }

    // The pharmacist list: one preselected, none leaves the line empty, and the choice comes back
    // by the person after the list changed.
    void farmaceutico()
    {
        FixtureDb fx;
        mes(fx);
        // Creates a technical responsible (category RET) with document 77; uf may be null to build
        // one that the list skips.
        auto rt = [&](const QString &nome, const QVariant &uf) {
            return fx.pessoa(QStringLiteral("RET"), nome, {},
                             {{"COD_UF_ORGAO_EMISSOR", uf}, {"NUM_DOCUMENTO", QStringLiteral("77")}});
        };
        {
            TfRel_006 janela;
            janela.show();
            // With no technical responsible registered the combo is empty, and the period defaults
            // from the fixed clock.
            QCOMPARE(janela.fldRT->count(), 0);
            QCOMPARE(janela.fldExercicio->text(), QStringLiteral("2024"));
            QCOMPARE(janela.fldMes->currentIndex(), 3);
        }
        rt(QStringLiteral("márcia souza"), 35);
        rt(QStringLiteral("SEM UF"), QVariant());
        {
            TfRel_006 janela;
            janela.show();
            // "SEM UF" has no UF, so only Márcia is listed. As the only entry she is preselected,
            // in capitals and with "CRF/SP 77".
            QCOMPARE(janela.fldRT->count(), 1);
            QCOMPARE(janela.fldRT->currentText(), QStringLiteral("MÁRCIA SOUZA - CRF/SP 77"));
        }
        const int beatriz = rt(QStringLiteral("BEATRIZ"), 35);
        rt(QStringLiteral("ZULMIRA"), 35);
        int previas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &) { ++previas; });
        ScriptedDialogs dialogs;
        {
            TfRel_006 janela;
            janela.show();
            // With three pharmacists none is preselected and the current index is -1.
            QCOMPARE(janela.fldRT->currentIndex(), -1);
            janela.fldRT->setCurrentIndex(janela.fldRT->findData(beatriz));
            // Printing with Beatriz chosen reaches the preview once. The choice is saved by
            // person, which the last window below relies on.
            janela.actImprimir->trigger();
            QCOMPARE(previas, 1);
        }
        // Alice sorts before Beatriz and moves her to another index. The next window still shows
        // Beatriz, so the saved choice is found by person, not by position.
        rt(QStringLiteral("ALICE"), 35); // Beatriz moves down the list
        TfRel_006 janela;
        janela.show();
        QCOMPARE(janela.fldRT->currentText(), QStringLiteral("BEATRIZ - CRF/SP 77"));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Typed exercises: a blank one, 2006 (back to this year, focus on the month), then 2007 runs.
    void exercicioDigitado()
    {
        FixtureDb fx;
        mes(fx);
        ScriptedDialogs dialogs;
        int previas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &) { ++previas; });
        // The second constructor argument is the relation kind, 1 for RMNRA as in the other tests.
        TfRel_006 janela(nullptr, 1);
        janela.show();
        // The window must be active for the focus checks below to see focus move.
        QApplication::setActiveWindow(&janela);
        digitaNoInicio(janela.fldExercicio, QString());
        janela.actImprimir->trigger();
        // Focus is set after the message box, so QTRY_COMPARE waits for it rather than checking
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), janela.fldExercicio);
        digitaNoInicio(janela.fldExercicio, QStringLiteral("2006"));
        janela.actImprimir->trigger();
        // The rejected 2006 is replaced with the clock's year, and focus goes to the month
        // instead.
        QCOMPARE(janela.fldExercicio->text(), QStringLiteral("2024"));
        QTRY_COMPARE(QApplication::focusWidget(), janela.fldMes);
        QCOMPARE(dialogs.texts(), (QStringList{rmnr::MsgExercicioInvalido, rmnr::MsgExercicioMinimo}));
        // Neither failed attempt reached the preview.
        QCOMPARE(previas, 0);
        digitaNoInicio(janela.fldExercicio, QStringLiteral("2007"));
        janela.actImprimir->trigger();
        QCOMPARE(previas, 1);
    }

    // The relations in PDF: titles, the month in capitals, the notification columns of each kind;
    // an empty month previews "Sem Movimentação no Período" and the signature block; the support
    // trace holds the bound month.
    void relacoesEmPdf()
    {
        FixtureDb fx;
        mes(fx);
        semNumero(fx);
        ScriptedDialogs dialogs;
        QString pdf;
        // The PDF path is captured by reference, so pdf must be set before each print. The hook
        // also fails the test if any text overlaps.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        // Administrator mode is turned on before printing, and cleanup turns it off. The trace
        // file read below is produced during these prints.
        Sistema.ModoAdministrador = true;
        for (int tipo : {1, 2}) {
            pdf = fx.pasta().file(QStringLiteral("rmnr%1.pdf").arg(tipo));
            TfRel_006 janela(nullptr, tipo);
            janela.show();
            digitaNoInicio(janela.fldLicenca, QStringLiteral("LIC-42"));
            // Index 2 is March.
            janela.fldMes->setCurrentIndex(2);
            janela.actImprimir->trigger();
            const QString texto = PdfTexto::texto(pdf).simplified();
            const rmnr::TextosModo t = rmnr::textos(tipo);
            for (const QString &esperado :
                 {t.nomeRelatorio, t.tipoReceituario.section(u' ', 4), t.dataNotificacao.section(u' ', -1), QStringLiteral("MARÇO"),
                  QStringLiteral("LIC-42"), QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:"),
                  QStringLiteral("11.222.333/0001-81-FARMÁCIA MODELO LTDA")})
                QVERIFY2(texto.contains(esperado), qPrintable(esperado + u'\n' + texto));
            QVERIFY(!texto.contains(rmnr::SemMovimentacao));
            if (tipo == 1) {
                // In the PDF the prescriber is title-cased, and A100's merged line keeps the first
                // sale's full date with prescribed and dispensed 5.
                QVERIFY2(texto.contains(QStringLiteral("A100 05/03/2024 Dr. João Silva CRM/SP 12345 5 5")), qPrintable(texto));
                QVERIFY(!texto.contains(QStringLiteral("Diazepam")));
            } else {
                QVERIFY2(texto.contains(QStringLiteral("Diazepam")), qPrintable(texto));
                QVERIFY(!texto.contains(QStringLiteral("Morfina")));
                // The two sales without a number: two lines, not one "09/03 7 7".
                for (const QString &linha : {QStringLiteral("09/03/2024 Dr. João Silva CRM/SP 12345 5 5"),
                                             QStringLiteral("19/03/2024 Dr. João Silva CRM/SP 12345 2 2")})
                    QVERIFY2(texto.contains(linha), qPrintable(linha + u'\n' + texto));
            }
        }
        QFile rastro(fx.pasta().file(rmnr::ArquivoRastro));
        QVERIFY(rastro.open(QIODevice::ReadOnly));
        // The query's two bound parameters are the first day of March and the first day of April.
        QVERIFY(QString::fromUtf8(rastro.readAll()).contains(QStringLiteral("-- ?1 = 2024-03-01\n-- ?2 = 2024-04-01")));

        pdf = fx.pasta().file(QStringLiteral("vazio.pdf"));
        TfRel_006 janela(nullptr, 1);
        janela.show();
        // Index 5 is June, which has no sales. The RMNR still previews a page with the no-movement
        // text and the signature block, and shows no dialog.
        janela.fldMes->setCurrentIndex(5);
        janela.actImprimir->trigger();
        const QString texto = PdfTexto::texto(pdf).simplified();
        QVERIFY2(texto.contains(rmnr::SemMovimentacao), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("DEVOLVIDO EM:")));
        QVERIFY(texto.contains(QStringLiteral("JUNHO")));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // A click anywhere into an empty exercise box takes the digits from its first position.
    void exercicioDigitadoDoInicio_data()
    {
        QTest::addColumn<bool>("rmv");
        QTest::newRow("RMV") << true;
        QTest::newRow("RMNRA") << false;
    }
    void exercicioDigitadoDoInicio()
    {
        QFETCH(bool, rmv);
        FixtureDb fx;
        mes(fx);
        ScriptedDialogs dialogs;
        // Both windows are held as the common base Tform_modelo so one test body serves the two
        // rows.
        std::unique_ptr<Tform_modelo> janela;
        if (rmv)
            janela = std::make_unique<TfRel_020>();
        else
            janela = std::make_unique<TfRel_006>(nullptr, 1);
        // The unique_ptr owns the window, so it must not also delete itself on close.
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        janela->show();
        janela->activateWindow();
        // The window must be active before the click and the keys are sent, or they would not
        // reach the box.
        QVERIFY(QTest::qWaitForWindowActive(janela.get()));
        auto *exercicio = janela->findChild<QLineEdit *>(QStringLiteral("fldExercicio"));
        QVERIFY(exercicio);
        exercicio->clear();
        // The click lands 4 pixels from the right edge of the emptied box. Typing must still fill
        // it from the left so the text reads exactly "2024".
        QTest::mouseClick(exercicio, Qt::LeftButton, {}, QPoint(exercicio->width() - 4, exercicio->height() / 2));
        QTest::keyClicks(exercicio, "2024");
        QCOMPARE(exercicio->text(), QString("2024"));
    }

    // The RMV: the header on page 1 only, the column titles on every page; an empty month says so;
    // the technical responsible comes from the person search.
    void rmvEmPdf()
    {
        FixtureDb fx;
        mes(fx, true);
        const int morfina = fx.produto(QStringLiteral("TRAMADOL"));
        const int cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("DROGARIA CENTRAL"),
                                      QStringLiteral("11444777000161"),
                                      {{"DES_LOGRADOURO", "RUA B"}, {"NUM_CEP", "01001-000"}, {"COD_MUNICIPIO", 3550308}});
        // Sixty one-unit notes to one client give enough lines to spill the RMV onto a second
        // page.
        for (int i = 0; i < 60; ++i)
            fx.item(fx.nota(QStringLiteral("SPV"), cliente, d(20, 3), d(20, 3), {{"NUM_NF", QString::number(500 + i)}}),
                    morfina, QStringLiteral("L1"), 1);
        // The RET person's NUM_DOCUMENTO "CRF-77" is what the window shows in its CRF field after
        // the search.
        const int rt = fx.pessoa(QStringLiteral("RET"), QStringLiteral("Márcia"), {},
                                 {{"COD_UF_ORGAO_EMISSOR", 35}, {"NUM_DOCUMENTO", "CRF-77"}});
        ScriptedDialogs dialogs;
        QString pdf = fx.pasta().file(QStringLiteral("rmv.pdf"));
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        TfRel_020 janela;
        janela.show();
        QApplication::setActiveWindow(&janela);
        // With no exercise typed the first print shows only the missing-exercise message.
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{rmv::MsgInformeExercicio});
        digitaNoInicio(janela.fldExercicio, QStringLiteral("2024"));
        janela.actImprimir->trigger();
        // No month is chosen yet, so the period is invalid and focus comes back to the exercise
        // box.
        QCOMPARE(dialogs.lastText(), rmv::MsgPeriodoInvalido);
        QTRY_COMPARE(QApplication::focusWidget(), janela.fldExercicio);

        ModalDriver modais;
        // Answers the modal person search: it runs the search, expects the only technical
        // responsible, marks the selection and accepts. The window then copies the name and CRF
        // into its fields.
        modais.on<TfPesquisaPessoa>(QStringLiteral("fPesquisaPessoa"), [&](TfPesquisaPessoa *p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("Consulta Responsável Técnico"));
            p->btnPesquisarClick();
            QCOMPARE(p->NumPessoa(), qint64(rt));
            p->Selecionou = true;
            p->accept();
        });
        janela.btnPesquisarComprador->click();
        QCOMPARE(janela.fldRT_NOME->text(), QStringLiteral("Márcia"));
        QCOMPARE(janela.fldRT_CRF->text(), QStringLiteral("CRF-77"));
        digitaNoInicio(janela.fldRL_NOME, QStringLiteral("JOSE REPRESENTANTE"));
        janela.fldMes->setCurrentIndex(2);
        janela.actImprimir->trigger();
        const QStringList paginas = PdfTexto::paginas(pdf);
        // The first page carries the header, buyer cell and formatted CNPJ. The second page must
        // repeat the column titles but not the relation name or the "MÊS/ANO:" header.
        QVERIFY(paginas.size() >= 2);
        const QString p1 = paginas[0].simplified(), p2 = paginas[1].simplified();
        for (const QString &esperado : {rmv::NomeRelacao, QStringLiteral("INDÚSTRIA / DISTRIBUIDORA"),
                                        QStringLiteral("Março/2024"), QStringLiteral("Jose Representante"),
                                        QStringLiteral("CRF-77"), QStringLiteral("Comprador / End. Completo"),
                                        QStringLiteral("Drogaria Central - Rua B - 01001-000 - São Paulo"),
                                        QStringLiteral("11.444.777/0001-61")})
            QVERIFY2(p1.contains(esperado), qPrintable(esperado + u'\n' + p1));
        QVERIFY2(p2.contains(QStringLiteral("Comprador / End. Completo")), qPrintable(p2));
        QVERIFY(!p2.contains(rmv::NomeRelacao));
        QVERIFY(!p2.contains(QStringLiteral("MÊS/ANO:")));
        // Printing added no message, so only the two earlier failures are recorded.
        QCOMPARE(dialogs.texts().size(), 2);

        dialogs.clear();
        // Index 6 is July, which has no sales. Unlike the RMNR, the RMV shows the no-records
        // message.
        janela.fldMes->setCurrentIndex(6);
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{TfForm_Rel_Modelo::MsgNenhumRegistro});
    }

    // Medicine names, presentations and buyer addresses longer than their columns, and long licence
    // numbers, stay in their place: nothing of a relation is printed over its neighbour, and the RMV's
    // buyer keeps its whole address.
    void textosLongosNaoSeSobrepoem()
    {
        FixtureDb fx;
        mes(fx, true);
        // The name and presentation are longer than their columns, and SIT_RMNRB puts the product
        // in RMNRB2.
        const int longo = fx.produto(QStringLiteral("FENOBARBITAL SODICO 100MG 20 COMPRIMIDOS REVESTIDOS"), {}, "2",
                                     {{"SIT_RMNRB", "S"},
                                      {"DES_APRESENTACAO", "100 MG COM REV CT BL AL PLAS INC X 20 EMBALAGEM HOSPITALAR"}});
        // The branch's name and full address are long. Its transfer puts it as buyer in the RMV,
        // where every part must survive.
        const int filial = fx.pessoa(QStringLiteral("FIL"), QStringLiteral("FARMACIA MODELO FILIAL CENTRO HISTORICO"),
                                     QStringLiteral("11222333000262"),
                                     {{"DES_LOGRADOURO", "AVENIDA BRIGADEIRO FARIA LIMA"}, {"DES_NUMERO", "1000"},
                                      {"DES_COMPLEMENTO", "LOJA 3"}, {"DES_BAIRRO", "JARDIM PAULISTANO"},
                                      {"NUM_CEP", "01452-000"}, {"COD_MUNICIPIO", 3550308}});
        fx.item(fx.nota(QStringLiteral("SPV"), m_joao, d(20, 3), d(20, 3), {{"NUM_NF", "B777"}}), longo,
                QStringLiteral("L1"), 2, {{"QTD_RECEITA", 2}});
        fx.item(fx.nota(QStringLiteral("SPT"), filial, d(21, 3), d(21, 3), {{"NUM_NF", "T1"}}), longo,
                QStringLiteral("L1"), 1);
        ScriptedDialogs dialogs;
        QString pdf;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });

        pdf = fx.pasta().file(QStringLiteral("rmnrb2.pdf"));
        TfRel_006 rmnr(nullptr, 2);
        rmnr.show();
        rmnr.fldMes->setCurrentIndex(2);
        rmnr.actImprimir->trigger();
        // The RMNRB2 PDF prints the product title-cased and, through the visualizer hook, without
        // overlaps.
        QVERIFY2(PdfTexto::texto(pdf).contains(QStringLiteral("Fenobarbital Sodico")), qPrintable(PdfTexto::texto(pdf)));

        pdf = fx.pasta().file(QStringLiteral("rmv.pdf"));
        TfRel_020 rmvJanela;
        rmvJanela.show();
        digitaNoInicio(rmvJanela.fldExercicio, QStringLiteral("2024"));
        rmvJanela.fldMes->setCurrentIndex(2);
        // Long authorization and licence numbers fill the RMV header fields; the licence must
        // appear whole in the text.
        digitaNoInicio(rmvJanela.fldAutorizacaoFuncionamento, QStringLiteral("AFE-1.23456-7/2024"));
        digitaNoInicio(rmvJanela.fldLicencaFuncionamento, QStringLiteral("LF-2024/000457-SP"));
        digitaNoInicio(rmvJanela.fldAutorizacaoEspecial, QStringLiteral("AE-9.87654-3/2024"));
        rmvJanela.actImprimir->trigger();
        const QString texto = PdfTexto::texto(pdf).simplified();
        for (const QString &parte : {QStringLiteral("Filial Centro Historico"), QStringLiteral("Jardim Paulistano"),
                                     QStringLiteral("01452-000"), QStringLiteral("LF-2024/000457-SP")})
            QVERIFY2(texto.contains(parte), qPrintable(parte + u'\n' + texto));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // The side bar: the warning, then the relation of the kind under its title; the RMV.
    void comandosDoMenu()
    {
        // The ping function is replaced before the menu is built, so every ping reports failure.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
        FixtureDb fx;
        mes(fx);
        Estabelecimento.DatInventario = QDateTime(d(1, 1), QTime(0, 0));
        ScriptedDialogs dialogs;
        // The menu is built before the user's name and category are set.
        TfMenu menu;
        Usuario.NomPessoa = QStringLiteral("Farmacêutica");
        Usuario.CodCategoriaPessoa = QStringLiteral("RET");
        QStringList titulos;
        ModalDriver janelas;
        // Each report window is caught as it opens, its object name and title are recorded, and it
        // is closed by reject.
        for (const char *nome : {"fRel_006", "fRel_020"})
            janelas.on<TfForm_Rel_Modelo>(QLatin1String(nome), [&](TfForm_Rel_Modelo *j) {
                titulos << j->objectName() + u'=' + j->lblTitulo->text();
                j->reject();
            });
        for (const char *comando : {"btnRelRMNRA", "btnRelRMNRB", "btnRelRMV"})
            menu.executaComando(QLatin1String(comando));
        // Both RMNR commands open fRel_006 with the kind's title, and the RMV command opens
        // fRel_020.
        QCOMPARE(titulos, (QStringList{"fRel_006=Relatório RMNRA", "fRel_006=Relatório RMNRB2",
                                       "fRel_020=" + rmv::Titulo}));
        // Three commands produce two establishment notices, one per RMNR command that reached a
        // window.
        QCOMPARE(dialogs.texts(), (QStringList{AvisoRelatorioEstabelecimento, AvisoRelatorioEstabelecimento}));
        // After its greeting the notice is one paragraph, wrapped by the box, not broken by hand.
        const QString paragrafo = dialogs.texts().value(0).section(QStringLiteral("\n\r\n\r"), 1);
        QVERIFY(paragrafo.startsWith(QStringLiteral("Antes de emitir")));
        QVERIFY2(!paragrafo.contains(u'\n') && !paragrafo.contains(u'\r'), qPrintable(paragrafo));
    }
};

// Builds main() for this test class. The .moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(TestRelacoesMensais)
#include "tst_relacoes_mensais.moc"
