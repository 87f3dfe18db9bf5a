/*
 * Tests the report of sales on prescription (saidasVendas) and its window TfRel_002 against a
 * fixture database that init builds anew for every test. init fixes the clock at 2 April 2024 and
 * fills the book through livro. cleanup undoes the global state the tests change: the viewer hook,
 * administrator mode, the fixture and the clock. The data tests call saidasVendas::linhas and
 * sugestoes directly, with criteria built by marco. The window tests drive TfRel_002 with
 * synthetic keys and clicks, with ScriptedDialogs recording the boxes and ModalDriver answering
 * the modal windows. previa sends the preview through a viewer hook that exports the document to
 * PDF and reads it back as text.
 */
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "reports/Rel_002.h"
#include "reports/windows/uRel_002.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/Digitacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// Keys are taken as Latin-1. A key given twice keeps its last value, because QVariantMap::insert
// replaces.
QVariantMap campos(std::initializer_list<std::pair<const char *, QVariant>> valores)
{
    QVariantMap m;
    for (const auto &[k, v] : valores)
        m.insert(QLatin1String(k), v);
    return m;
}

// Keeps the rows in the order linhas returned them, so a comparison checks both which sales came
// back and their order.
QStringList numeros(const std::vector<saidasVendas::Linha> &linhas)
{
    QStringList r;
    for (const auto &l : linhas)
        r << l.numero;
    return r;
}

} // namespace

// The sales list: its filters, orders and buyer suggestions on a small book of sales, and the window
// (the buyer typed as a user types it, the checks, the preview read back).
class TestSaidasVendas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Set by livro on every init and compared against NumPessoaComprador; they are only known once
    // the fixture has assigned them.
    int m_maria = 0, m_jose = 0, m_mariana = 0;

    // March 2024, three sales on prescription that every order sorts differently:
    //   101 Alberto (33333 CRM/SP), DIAZEPAM (class 2) B1, 10/03 14:30, buyer Maria D'Ávila (SSP);
    //   102 Carlos (11111 CRM/SP), AMOXICILINA (class 1) C1, 15/03, buyer José (CPF, issuer SRF);
    //   103 Beatriz (22222 CRO/SP), DIAZEPAM A1, 20/03, no buyer: patient Bruna Lima.
    // Left out: a sale without prescriber, an entry, a sale of 01/04.
    void livro(FixtureDb &fx)
    {
        // padroes expects the window's initial date to read 01/03/2024, matching this inventory
        // date.
        DadosEstabelecimento e;
        e.datInventario = QDate(2024, 3, 1);
        fx.estabelecimento(e);
        // Each prescriber gets a document, a council acronym and state code 35; colunas expects
        // them rendered as "33333 CRM/SP".
        auto prescritor = [&](const char *nome, const char *doc, const char *orgao) {
            return fx.pessoa(
                QStringLiteral("MED"), QString::fromUtf8(nome), {},
                campos({{"NUM_DOCUMENTO", doc}, {"DES_SIGLA_ORGAO_EMISSOR", orgao}, {"COD_UF_ORGAO_EMISSOR", 35}}));
        };
        const int alberto = prescritor("Alberto Nunes", "33333", "CRM");
        const int carlos = prescritor("Carlos Souza", "11111", "CRM");
        const int beatriz = prescritor("Beatriz Melo", "22222", "CRO");
        // The apostrophe and the accent are exercised by sugestoes ("maria d'avila") and by the
        // preview, which prints "Maria D'ávila".
        m_maria = fx.pessoa(
            QStringLiteral("CLI"), QStringLiteral("Maria D'Ávila"), {},
            campos({{"NUM_DOCUMENTO", "987654"}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}, {"COD_UF_ORGAO_EMISSOR", 35}}));
        // José also has a CPF and the issuer SRF; his document column shows the formatted CPF
        // 111.444.777-35 instead of document plus issuer.
        m_jose = fx.pessoa(
            QStringLiteral("CLI"), QStringLiteral("José Pereira"), QStringLiteral("11144477735"),
            campos(
                {{"NUM_DOCUMENTO", "11144477735"}, {"DES_SIGLA_ORGAO_EMISSOR", "SRF"}, {"COD_UF_ORGAO_EMISSOR", 35}}));
        // Mariana has no state code, and the window shows her as "SSP:5551". She is the second
        // match for "mari", which compradorDigitado reaches with two Down keys.
        m_mariana = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Mariana Costa"), {},
                              campos({{"NUM_DOCUMENTO", "5551"}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}}));
        // "Ma_ria Teste" shows that "_" is matched literally: "Ma_" finds only this client, not
        // Maria or Mariana. "Maria Médica" is a MED and must never be suggested.
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Ma_ria Teste"));
        fx.pessoa(QStringLiteral("MED"), QStringLiteral("Maria Médica"));
        // The third argument is the class that filtros selects: 2 for DIAZEPAM, 1 for AMOXICILINA.
        const int diazepam = fx.produto(QStringLiteral("DIAZEPAM"), {}, QStringLiteral("2"));
        const int amoxicilina = fx.produto(QStringLiteral("AMOXICILINA"), {}, QStringLiteral("1"));
        // extra is taken by value, so each sale starts from its own map. The buyer key is added
        // only when comprador is nonzero; without it the row falls back to the patient. Each sale
        // is an SPV note with one item of quantity 2.
        auto venda = [&](const char *numero, int medico, const QDate &data, int comprador, int produto,
                         const char *lote, QVariantMap extra = {}) {
            extra.insert(QStringLiteral("NUM_NF"), QLatin1String(numero));
            if (comprador)
                extra.insert(QStringLiteral("NUM_PESSOA_CLIENTE"), comprador);
            fx.item(fx.nota(QStringLiteral("SPV"), medico, data, {}, extra), produto, QLatin1String(lote), 2);
        };
        // DAT_NF carries 14:30, which tests whole-day bounds. The patient name is ignored here
        // because a buyer is set (colunas expects Maria D'Ávila).
        venda("101", alberto, QDate(2024, 3, 10), m_maria, diazepam, "B1",
              campos({{"DAT_NF", "2024-03-10 14:30:00"}, {"NOM_PACIENTE", "Outro Paciente"}}));
        venda("102", carlos, QDate(2024, 3, 15), m_jose, amoxicilina, "C1");
        venda("103", beatriz, QDate(2024, 3, 20), 0, diazepam, "A1", campos({{"NOM_PACIENTE", "Bruna Lima"}}));
        // Prescriber 0 keeps this March sale out of every result.
        venda("104", 0, QDate(2024, 3, 12), 0, diazepam, "B1", campos({{"NOM_PACIENTE", "Sem Receita"}}));
        // Lies outside March, so only the "até 01/04" row in filtros finds it.
        venda("105", carlos, QDate(2024, 4, 1), m_maria, diazepam, "B1");
        // An entry (EPC) inside the period with quantity 10; it is never listed.
        fx.item(fx.nota(QStringLiteral("EPC"), carlos, QDate(2024, 3, 5), {}, campos({{"NUM_NF", "106"}})), diazepam,
                QStringLiteral("B1"), 10);
    }

    // Order 4 is "Data da Venda" in ordens_data. The class and the buyer keep whatever Criterios
    // gives them.
    static saidasVendas::Criterios marco(int ordem = 4)
    {
        saidasVendas::Criterios c;
        c.inicio = QDate(2024, 3, 1);
        c.fim = QDate(2024, 3, 31);
        c.ordem = ordem;
        return c;
    }

    // The preview run by the test `previa` inside the modal window.
    void executa(TfRel_002 &janela, ScriptedDialogs &dialogs, const QString &pdf, const int &previas)
    {
        // Guard whose destructor calls Sair. A failing QCOMPARE or QVERIFY returns from executa
        // early, and the modal window opened by Abre still gets closed.
        struct Fecha
        {
            TfRel_002 &j;
            ~Fecha() { j.Sair(); }
        } fecha{janela};
        // The two dates are typed in two forms, with slashes and digits only. The check on
        // fldDataInicial below expects "1/3/2024" to come back as 01/03/2024.
        digitaNoInicio(janela.fldDataInicial, QStringLiteral("1/3/2024"));
        digitaNoInicio(janela.fldDataFinal, QStringLiteral("31032024"));
        auto radios = janela.rgOrdem->findChildren<QRadioButton *>();
        // The fifth radio button, order 4, by date of sale.
        radios[4]->setChecked(true);
        janela.actImprimir->trigger();
        // previas counts the calls to the viewer hook, so exactly one preview was produced.
        QCOMPARE(previas, 1);
        QCOMPARE(janela.fldDataInicial->text(), QStringLiteral("01/03/2024"));
        // simplified() collapses line breaks and runs of spaces, so the expected strings can span
        // several cells of a row.
        QString texto = PdfTexto::texto(pdf).simplified();
        for (const QString &esperado :
             {QStringLiteral("RELATÓRIO DAS SAÍDAS POR VENDAS"), QStringLiteral("Classe Terapêutica: Todas"),
              QStringLiteral("Período: 01/03/2024 Até: 31/03/2024"),
              QStringLiteral("Dados da Receita Dados do Produto Fornecido Dados do Comprador/Paciente"),
              QStringLiteral("101 Alberto Nunes 33333 CRM/SP Diazepam"),
              QStringLiteral("2 B1 10/03/2024 Maria D'ávila 987654 SSP/SP"),
              QStringLiteral("15/03/2024 José Pereira 111.444.777-35"), QStringLiteral("20/03/2024 Bruna Lima")})
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral("\n") + texto));
        // By date, 101 (10/03, Alberto) prints before 103 (20/03, Beatriz).
        QVERIFY(texto.indexOf(QStringLiteral("Alberto")) < texto.indexOf(QStringLiteral("Beatriz")));

        // No order chosen: the order of the last run stays.
        for (QRadioButton *r : radios) {
            // An auto-exclusive group does not let its checked button be unchecked, so exclusivity
            // goes first and then every button is cleared.
            r->setAutoExclusive(false);
            r->setChecked(false);
        }
        // Sets the buyer straight on the window, without typing.
        janela.NumPessoaComprador = m_maria;
        janela.actImprimir->trigger();
        // The trace exists because previa turned on administrator mode. It must hold order 4's
        // clause, so the previous run's order was reused.
        QFile rastro(Sistema.PastaSistema + saidasVendas::ArquivoRastro);
        QVERIFY(rastro.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(rastro.readAll()).contains(saidasVendas::clausulaOrdem(4) + u'\n'));
        texto = PdfTexto::texto(pdf).simplified();
        QVERIFY2(texto.contains(QStringLiteral("Maria D'ávila")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("Bruna")) && !texto.contains(QStringLiteral("José")),
                 qPrintable(texto));

        // A refused period queries nothing.
        digitaNoInicio(janela.fldDataFinal, QStringLiteral("29022024"));
        janela.actImprimir->trigger();
        QCOMPARE(previas, 2);
        QCOMPARE(dialogs.texts(), QStringList{relatorios::MsgDataFinalMenor});
    }

private slots:
    void init()
    {
        // Fixed at 2 April 2024 10:00; padroes expects the final date to be the next day,
        // 03/04/2024.
        Clock::set(QDateTime(QDate(2024, 4, 2), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        livro(*m_fx);
    }
    void cleanup()
    {
        // Clears the viewer hook and administrator mode set by previa and colunas. The fixture is
        // dropped before the clock is restored.
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        m_fx.reset();
        Clock::reset();
    }

    // Which sales a run lists: only prescriptions of the period (whole days), of the class and of the
    // buyer chosen; without a buyer the patient-only sale too.
    void filtros_data()
    {
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::addColumn<int>("classe");
        // Names rather than ids, because the ids exist only after init has run livro; filtros maps
        // them.
        QTest::addColumn<QString>("comprador"); // "", "maria", "jose"
        QTest::addColumn<QStringList>("esperado");
        const QDate d1(2024, 3, 1), d31(2024, 3, 31);
        QTest::newRow("todas") << d1 << d31 << 0 << "" << QStringList{"101", "102", "103"};
        QTest::newRow("comprador") << d1 << d31 << 0 << "maria" << QStringList{"101"};
        QTest::newRow("comprador SRF") << d1 << d31 << 0 << "jose" << QStringList{"102"};
        QTest::newRow("antimicrobiano") << d1 << d31 << 1 << "" << QStringList{"102"};
        QTest::newRow("controlado") << d1 << d31 << 2 << "" << QStringList{"101", "103"};
        // 101 is at 14:30 on the 10th, and an end date of the 10th still includes it, so the end
        // covers the whole day.
        QTest::newRow("um dia, com hora") << QDate(2024, 3, 10) << QDate(2024, 3, 10) << 0 << "" << QStringList{"101"};
        // Maria's 101 (10/03) falls before the start; 105, on the end date 01/04, is listed.
        QTest::newRow("até 01/04") << QDate(2024, 3, 16) << QDate(2024, 4, 1) << 0 << "maria" << QStringList{"105"};
    }
    void filtros()
    {
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        QFETCH(int, classe);
        QFETCH(QString, comprador);
        QFETCH(QStringList, esperado);
        saidasVendas::Criterios c = marco();
        c.inicio = inicio;
        c.fim = fim;
        c.classe = classe;
        // "" maps to 0, meaning no buyer filter.
        c.comprador = comprador == QLatin1String("maria") ? m_maria : comprador == QLatin1String("jose") ? m_jose : 0;
        QCOMPARE(numeros(saidasVendas::linhas(m_fx->db(), c)), esperado);
    }

    // The columns of the three kinds of buyer: a registered one (name, document with issuer and
    // state), one registered with the revenue service (CPF formatted) and none (the patient).
    void colunas()
    {
        // Administrator mode makes linhas write the trace file read below.
        Sistema.ModoAdministrador = true;
        const auto linhas = saidasVendas::linhas(m_fx->db(), marco());
        QCOMPARE(int(linhas.size()), 3);
        const QStringList esperado{
            "101|Alberto Nunes|33333 CRM/SP|DIAZEPAM|2|10/03/2024|B1|Maria D'Ávila|987654 SSP/SP",
            "102|Carlos Souza|11111 CRM/SP|AMOXICILINA|2|15/03/2024|C1|José Pereira|111.444.777-35",
            "103|Beatriz Melo|22222 CRO/SP|DIAZEPAM|2|20/03/2024|A1|Bruna Lima|"};
        for (size_t i = 0; i < linhas.size(); ++i) {
            const auto &l = linhas[i];
            // documento() differs by kind of buyer: "987654 SSP/SP", the formatted CPF, or empty
            // for a patient.
            QCOMPARE(QStringList({l.numero, l.prescritor, l.registro, l.des_produto, QString::number(l.qtd_produto),
                                  l.dat_nf.toString(QStringLiteral("dd/MM/yyyy")), l.num_lote_produto, l.comprador_nome,
                                  l.documento()})
                         .join(u'|'),
                     esperado[int(i)]);
        }
        // The administrator's trace holds the statement and its bound values.
        QFile rastro(Sistema.PastaSistema + saidasVendas::ArquivoRastro);
        QVERIFY(rastro.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(rastro.readAll());
        // The end bound is the day after fim: 31/03 is bound as 2024-04-01. This is how a sale
        // late on the last day stays in. Ties on date are broken by buyer name.
        QVERIFY2(texto.contains(QStringLiteral("ORDER BY TMP.DAT_NF, TMP.COMPRADOR_NOME\n-- ?1 = 2024-03-01\n"
                                               "-- ?2 = 2024-04-01\n")),
                 qPrintable(texto));
    }

    void ordens_data()
    {
        QTest::addColumn<int>("ordem");
        QTest::addColumn<QStringList>("esperado");
        // Each order gives a distinct permutation. Registry runs 11111 (102), 22222 (103), 33333
        // (101); lot runs A1 (103), B1 (101), C1 (102); buyer or patient runs Bruna, José, Maria.
        QTest::newRow("Prescritor") << 0 << QStringList{"101", "103", "102"};
        QTest::newRow("Nº do Registro") << 1 << QStringList{"102", "103", "101"};
        QTest::newRow("Descrição do Produto") << 2 << QStringList{"102", "101", "103"};
        QTest::newRow("Lote") << 3 << QStringList{"103", "101", "102"};
        QTest::newRow("Data da Venda") << 4 << QStringList{"101", "102", "103"};
        QTest::newRow("Nome do Comprador/Paciente") << 5 << QStringList{"103", "102", "101"};
    }
    void ordens()
    {
        QFETCH(int, ordem);
        QFETCH(QStringList, esperado);
        QCOMPARE(numeros(saidasVendas::linhas(m_fx->db(), marco(ordem))), esperado);
    }

    // The suggestions: clients only, names beginning with the text (case and accents aside), the
    // typed "%" and "_" taken literally, the apostrophe harmless.
    void sugestoes_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QStringList>("esperado");
        // The spaces are trimmed and case ignored. "Maria Médica" is a MED and is left out.
        QTest::newRow("prefixo") << " mari " << QStringList{"Maria D'Ávila", "Mariana Costa"};
        QTest::newRow("apóstrofo e acento") << "maria d'avila" << QStringList{"Maria D'Ávila"};
        QTest::newRow("sublinhado") << "Ma_" << QStringList{"Ma_ria Teste"};
        // "%" taken literally matches no name, where as a wildcard it would match all.
        QTest::newRow("por cento") << "%" << QStringList{};
        QTest::newRow("nenhum") << "Zzz" << QStringList{};
    }
    void sugestoes()
    {
        QFETCH(QString, digitado);
        QFETCH(QStringList, esperado);
        QStringList nomes;
        for (const auto &c : saidasVendas::sugestoes(m_fx->db(), digitado))
            nomes << c.nom_pessoa;
        QCOMPARE(nomes, esperado);
    }

    // The buyer typed as a user types it: space brings the suggestions, arrows go into them, Enter,
    // Tab or a double click choose, Esc goes back; Backspace, Delete or a one-letter name drop the
    // buyer and keep the text; a one-letter name never asks for suggestions.
    void compradorDigitado()
    {
        // Records the boxes instead of showing them.
        ScriptedDialogs dialogs;
        TfRel_002 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QLineEdit *nome = janela.edtNOM_COMPRADOR;
        QTableView *grade = janela.dbgACComprador;
        nome->setFocus();
        QTRY_VERIFY(nome->hasFocus());
        // The hint label shows only while the name field has focus.
        QVERIFY(janela.lblAjudaNOM_COMPRADOR->isVisible());
        // The hint coming and going moves nothing under the mouse.
        const QRect limpar = janela.btnLimparDadosComprador->geometry();
        janela.fldDataFinal->setFocus();
        QTRY_VERIFY(!janela.lblAjudaNOM_COMPRADOR->isVisible());
        QApplication::processEvents();
        QCOMPARE(janela.btnLimparDadosComprador->geometry(), limpar);
        nome->setFocus();
        QTRY_VERIFY(janela.lblAjudaNOM_COMPRADOR->isVisible());

        // The trailing space asks for suggestions; "Mari" gives two clients, and the grid lines up
        // under the name field.
        QTest::keyClicks(nome, QStringLiteral("Mari "));
        QVERIFY(grade->isVisible());
        QCOMPARE(grade->model()->rowCount(), 2);
        QCOMPARE(grade->x(), nome->mapTo(&janela, QPoint()).x());
        QCOMPARE(grade->width(), nome->width());
        // Down moves focus into the grid and hides the hint. The second Down in the grid moves to
        // the second row, Mariana.
        QTest::keyClick(nome, Qt::Key_Down);
        QVERIFY(grade->hasFocus());
        QVERIFY(!janela.lblAjudaNOM_COMPRADOR->isVisible());
        QTest::keyClick(grade, Qt::Key_Down);
        QTest::keyClick(grade, Qt::Key_Return);
        QCOMPARE(nome->text(), QStringLiteral("Mariana Costa"));
        // A document with an issuer shows as issuer:number.
        QCOMPARE(janela.edtNUM_RG->text(), QStringLiteral("SSP:5551"));
        QCOMPARE(janela.NumPessoaComprador, qint64(m_mariana));
        QVERIFY(nome->hasFocus() && grade->isHidden());
        // After a choice the cursor sits at the end of the name.
        QCOMPARE(nome->cursorPosition(), nome->text().size());

        // Editing the chosen name drops the buyer's id but keeps the text.
        QTest::keyClick(nome, Qt::Key_Backspace);
        QCOMPARE(nome->text(), QStringLiteral("Mariana Cost"));
        QCOMPARE(janela.NumPessoaComprador, qint64(0));

        // Tab chooses too, and Delete drops the buyer.
        nome->clear();
        QTest::keyClicks(nome, QStringLiteral("Mari "));
        // Right also enters the grid; Tab chooses the current row, Maria.
        QTest::keyClick(nome, Qt::Key_Right);
        QVERIFY(grade->hasFocus());
        QTest::keyClick(grade, Qt::Key_Tab);
        QCOMPARE(janela.NumPessoaComprador, qint64(m_maria));
        QCOMPARE(janela.edtNUM_RG->text(), QStringLiteral("SSP:987654"));
        // With the cursor at the end, Delete removes no text, yet it still drops the buyer.
        QTest::keyClick(nome, Qt::Key_Delete);
        QCOMPARE(janela.NumPessoaComprador, qint64(0));
        QCOMPARE(nome->text(), QStringLiteral("Maria D'Ávila"));

        // A double click chooses; Esc goes back to the name without choosing nor closing.
        nome->clear();
        QTest::keyClicks(nome, QStringLiteral("Jos "));
        QVERIFY(grade->isVisible());
        const QRect linha = grade->visualRect(grade->model()->index(0, 0));
        // A single click only selects, and the grid stays open.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, linha.center());
        QVERIFY(grade->isVisible());
        QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, linha.center());
        QCOMPARE(janela.NumPessoaComprador, qint64(m_jose));
        QCOMPARE(nome->text(), QStringLiteral("José Pereira"));
        // A space after a chosen name opens the suggestions again. Up enters the grid, and Esc
        // hides it while keeping José.
        QTest::keyClicks(nome, QStringLiteral(" "));
        QVERIFY(grade->isVisible());
        QTest::keyClick(nome, Qt::Key_Up);
        QTest::keyClick(grade, Qt::Key_Escape);
        QVERIFY(janela.isVisible());
        QVERIFY(nome->hasFocus() && grade->isHidden());
        QCOMPARE(janela.NumPessoaComprador, qint64(m_jose));

        // One letter drops the buyer, and its space asks for nothing.
        nome->clear();
        // Typing one letter drops the buyer. The id is then set by hand to show that the space
        // drops it again, without a grid or a box.
        QTest::keyClicks(nome, QStringLiteral("M"));
        QCOMPARE(janela.NumPessoaComprador, qint64(0));
        janela.NumPessoaComprador = m_jose;
        QTest::keyClicks(nome, QStringLiteral(" "));
        QCOMPARE(janela.NumPessoaComprador, qint64(0));
        QVERIFY(grade->isHidden());
        QVERIFY(dialogs.shown().isEmpty());

        // No client of that name: the box, and no suggestions.
        nome->clear();
        // No match: an information box, and the grid stays hidden.
        QTest::keyClicks(nome, QStringLiteral("Zzz "));
        QVERIFY(grade->isHidden());
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Nenhum registro encontrado")});
        QCOMPARE(dialogs.shown().value(0).caption, QStringLiteral("Informação"));

        // Clearing the buyer.
        janela.NumPessoaComprador = m_jose;
        // The clear button empties both fields and the id, and puts focus back on the name.
        janela.btnLimparDadosComprador->click();
        QVERIFY(nome->text().isEmpty() && janela.edtNUM_RG->text().isEmpty());
        QCOMPARE(janela.NumPessoaComprador, qint64(0));
        QVERIFY(nome->hasFocus());
    }

    // F11 (and the button) open "Consulta Cliente" with the typed name; the client confirmed there
    // becomes the buyer with its document number.
    void consultaCliente()
    {
        ScriptedDialogs dialogs;
        TfRel_002 janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.edtNOM_COMPRADOR->setFocus();
        QTest::keyClicks(janela.edtNOM_COMPRADOR, QStringLiteral("Jos"));
        // Handles the modal window by object name: it searches with the prefilled name, selects
        // the first row and confirms with Enter.
        ModalDriver janelas;
        QString titulo, preenchido;
        janelas.on<TfPesquisaPessoa>("fPesquisaPessoa", [&](TfPesquisaPessoa *p) {
            titulo = p->windowTitle();
            preenchido = p->edtNome->text();
            p->btnPesquisarClick();
            p->grdPessoas->setCurrentIndex(p->grdPessoas->model()->index(0, 0));
            QTest::keyClick(p->grdPessoas, Qt::Key_Return);
        });
        QTest::keyClick(janela.edtNOM_COMPRADOR, Qt::Key_F11);
        QCOMPARE(janelas.seen(), QStringList{"fPesquisaPessoa"});
        QCOMPARE(titulo, QStringLiteral("Consulta Cliente"));
        QCOMPARE(preenchido, QStringLiteral("Jos"));
        QCOMPARE(janela.NumPessoaComprador, qint64(m_jose));
        QCOMPARE(janela.edtNOM_COMPRADOR->text(), QStringLiteral("José Pereira"));
        // Chosen from the search, the document shows as the raw CPF, unlike the "issuer:number"
        // form of the suggestions.
        QCOMPARE(janela.edtNUM_RG->text(), QStringLiteral("11144477735"));

        // Rejecting the search leaves the buyer as it was and returns focus to the name field.
        janelas.on("fPesquisaPessoa", ModalDriver::reject());
        janela.btnPesquisarComprador->click();
        QCOMPARE(janelas.seen().size(), 2);
        QCOMPARE(janela.NumPessoaComprador, qint64(m_jose));
        QCOMPARE(janela.focusWidget(), janela.edtNOM_COMPRADOR);
    }

    // Showing: tomorrow and the inventory date, every class; a distributor's window keeps the
    // controlled medicines and hides the class.
    void padroes_data()
    {
        QTest::addColumn<bool>("distribuidor");
        QTest::newRow("farmácia") << false;
        QTest::newRow("distribuidor") << true;
    }
    void padroes()
    {
        QFETCH(bool, distribuidor);
        // Read only while the window is built and shown, and cleared at once because cleanup does
        // not reset it.
        Estabelecimento.SitDistribuidor = distribuidor;
        TfRel_002 janela;
        janela.show();
        Estabelecimento.SitDistribuidor = false;
        QCOMPARE(janela.fldDataInicial->text(), QStringLiteral("01/03/2024"));
        QCOMPARE(janela.fldDataFinal->text(), QStringLiteral("03/04/2024"));
        // A distributor's window selects class 2 and hides the class combo and its label.
        QCOMPARE(janela.fldTip_classe_terapeutica->currentData().toInt(), distribuidor ? 2 : 0);
        QCOMPARE(janela.fldTip_classe_terapeutica->isVisible(), !distribuidor);
        QCOMPARE(janela.lblClasse->isVisible(), !distribuidor);
    }

    // The checks in order, each stopping the run with its box and focus; equal dates pass.
    void verificacoes_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("controle");
        // "  /  /    " is the empty mask. The checks stop at the first failure, so the invalid end
        // "xx" is never reported.
        QTest::newRow("início vazio") << "  /  /    "
                                      << "xx"
                                      << "Data Inicial Inválida"
                                      << "fldDataInicial";
        // 31/02 does not exist, so it is refused even though it looks well formed.
        QTest::newRow("início 31/02") << "31/02/2024"
                                      << "01/03/2024"
                                      << "Data Inicial Inválida"
                                      << "fldDataInicial";
        QTest::newRow("fim inválido") << "01/03/2024"
                                      << "32/03/2024"
                                      << "Data Final Inválida"
                                      << "fldDataFinal";
        QTest::newRow("início depois do fim") << "02/03/2024"
                                              << "01/03/2024"
                                              << "Data final deve ser maior que a inicial!"
                                              << "fldDataFinal";
        // Equal dates pass: there is no failure, and both expected strings are empty.
        QTest::newRow("iguais") << "01/03/2024"
                                << "01/03/2024"
                                << ""
                                << "";
    }
    void verificacoes()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, controle);
        // falha carries the message, the name of the control to focus, and the kind of box.
        const auto falha = relatorios::verificaPeriodo(inicio, fim);
        QCOMPARE(falha ? falha->mensagem : QString(), mensagem);
        QCOMPARE(falha ? falha->controle : QString(), controle);
        if (falha)
            QCOMPARE(falha->caixa, relatorios::FalhaCriterio::Caixa::Informacao);
    }

    // The preview read back: the title, the groups, the period and a row of each kind of buyer; the
    // buyer chosen lists only that buyer's sales. With no order chosen the last one stays.
    void previa()
    {
        ScriptedDialogs dialogs;
        const QString pdf = m_fx->pasta().file(QStringLiteral("vendas.pdf"));
        int previas = 0;
        // Replaces the interactive viewer. It requires a page, exports it to PDF, fails on
        // overlapping text found by Diagramacao::sobreposicoes, and counts the runs.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
            ++previas;
        });
        // Administrator mode makes the runs write the trace file that executa reads.
        Sistema.ModoAdministrador = true;
        ModalDriver janelas;
        // Abre opens the window modally, and this handler runs executa inside it; seen then
        // confirms it was shown exactly once.
        janelas.on<TfRel_002>("fRel_002", [&](TfRel_002 *j) { executa(*j, dialogs, pdf, previas); });
        TfRel_002::Abre(nullptr);
        QCOMPARE(janelas.seen(), QStringList{"fRel_002"});
    }
};

// Creates the application and runs each private slot. The moc include below is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestSaidasVendas)
#include "tst_saidas_vendas.moc"
