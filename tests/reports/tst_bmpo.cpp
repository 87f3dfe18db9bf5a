/*
 * Tests the BMPO report and the balances it is built from. The criteria checks and periodicity
 * strings are tested as plain functions, the balance rows are computed from a fixture database,
 * and the report windows are driven through their widgets. Each test builds its own Farmacia,
 * whose produto and movimento helpers write the products, invoices and items that
 * bmpo::balancoCompleto and balanco::linhas read back. init pins the clock to 02/07/2024 and the
 * screen width, and cleanup undoes both and the visualizer hook. Window tests capture the finished
 * Documento through TfForm_Rel_Modelo::setVisualizador, while ScriptedDialogs records the messages
 * that would otherwise block.
 */
#include "frame/global.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/Rel_004.h"
#include "reports/Rel_005.h"
#include "reports/windows/uRel_004.h"
#include "reports/windows/uRel_005.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>

using namespace report;

namespace {

// A pharmacy whose inventory was confirmed on 15/01/2024, with a supplier, a branch and a client.
struct Farmacia
{
    // Owns the database that the report functions read through fx.db(); the three ids below are
    // the people the constructor registers.
    FixtureDb fx;
    int fornecedor = 0, filial = 0, cliente = 0;

    // The distribuidor flag goes into the establishment data; devolucaoDeDistribuidor shows that
    // it changes the class choice of the returns window.
    explicit Farmacia(bool distribuidor = false)
    {
        DadosEstabelecimento e;
        e.datInventario = QDate(2024, 1, 15);
        e.distribuidor = distribuidor;
        fx.estabelecimento(e);
        // The single DCB row, in list B1, which produto links every medicine to by default.
        fx.insere(QStringLiteral("DCB"), {{"COD_DCB", "Z0001"}, {"DES_DCB", "CLONAZEPAM"}, {"COD_LISTA_SUBSTANCIA", "B1"}});
        fornecedor = fx.pessoa(QStringLiteral("FOR"), QStringLiteral("DISTRIBUIDORA NORTE LTDA"),
                               QStringLiteral("11444777000161"));
        filial = fx.pessoa(QStringLiteral("FIL"), QStringLiteral("FILIAL CENTRO"), QStringLiteral("11222333000262"));
        cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria Silva"), QStringLiteral("52998224725"));
    }

    // Every product starts with COD_DCB Z0001 and SIT_BMPO S, and extra is copied over them
    // afterwards, so passing SIT_BMPO N takes a medicine out of the BMPO. The classe defaults to
    // 2, which the class filter in familia splits on.
    int produto(const QString &nome, const QVariantMap &extra = {}, const QString &classe = QStringLiteral("2"))
    {
        QVariantMap v{{"COD_DCB", "Z0001"}, {"SIT_BMPO", "S"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            v.insert(it.key(), it.value());
        return fx.produto(nome, QStringLiteral("1.0001.0001.001-1"), classe, v);
    }
    int movimento(const QString &tipo, int produto, int quantidade, const QDate &data, int pessoa = 0)
    {
        // Without an explicit person, a type starting with E goes to the supplier, SPT goes to the
        // branch and any other type goes to the client. For example, SPV 5 of ALPRAZOLAM becomes a
        // sale to Maria Silva.
        const int p = pessoa ? pessoa : tipo.startsWith(u'E') ? fornecedor : tipo == "SPT" ? filial : cliente;
        // The issue and receipt dates are both data, so here the ledger date is the same whichever
        // of the two a kind uses; familia builds its notes directly to test the difference.
        const int nota = fx.nota(tipo, p, data, data);
        // Every movement is on lot L1, the same lot the inventory calls use.
        return fx.item(nota, produto, QStringLiteral("L1"), quantidade);
    }
};

// Flattens each row to produto inventario/entrada/saida/perda/saldo, e.g. ALPRAZOLAM
// 120/0/5/0/115, so a whole balance compares as one list.
QStringList resumo(const QVector<bmpo::Linha> &linhas)
{
    QStringList r;
    for (const bmpo::Linha &l : linhas)
        r << QStringLiteral("%1 %2/%3/%4/%5/%6")
                 .arg(l.produto)
                 .arg(l.inventario)
                 .arg(l.entrada)
                 .arg(l.saida)
                 .arg(l.perda)
                 .arg(l.saldo);
    return r;
}

// Rows become produto quantidade pessoa LOTE; the lot is upper-cased here, so a row whose lot
// reads back as l1 still prints as L1.
QStringList resumo(const QVector<balanco::Linha> &linhas)
{
    QStringList r;
    for (const balanco::Linha &l : linhas)
        r << QStringLiteral("%1 %2 %3 %4").arg(l.produto).arg(l.quantidade).arg(l.pessoa, l.lote.toUpper());
    return r;
}

// Focuses the box and selects all its text before typing, so the keys replace whatever the window
// filled in. Only digits are typed (12052024 becomes 12/05/2024 in datasDigitadasDoInicio).
void digita(QLineEdit *campo, const QString &texto)
{
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
}

} // namespace

class TestBmpo : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fixed screen width and a clock at 02/07/2024 10:00 make the windows' default dates and
        // layout the same on every run.
        Tform_modelo::setLarguraTela(1280);
        Clock::set(QDateTime(QDate(2024, 7, 2), QTime(10, 0)));
    }
    void cleanup()
    {
        // Clearing the visualizer stops a lambda that captures a finished test's locals from
        // running in the next test.
        TfForm_Rel_Modelo::setVisualizador({});
        Tform_modelo::setLarguraTela(0);
        Clock::reset();
    }

    // Each row gives a period, an exercise and whether any BMPO part is chosen, then the expected
    // message and the control it points at; an empty message means the criteria pass.
    void verificacoes_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("exercicio");
        QTest::addColumn<bool>("algumaParte");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("controle");
        QTest::newRow("início") << "31/02/2024" << "30/06/2024" << "2024" << true << balanco::MsgDataInicialInvalida
                                << "fldDataInicial";
        // The unfilled date mask counts as an invalid final date.
        QTest::newRow("fim") << "01/04/2024" << "  /  /    " << "2024" << true << balanco::MsgDataFinalInvalida
                             << "fldDataFinal";
        // Errors in the exercise point at fldDataFinal, not at the exercise box.
        QTest::newRow("exercício vazio") << "01/04/2024" << "30/06/2024" << "" << true << balanco::MsgExercicioInvalido
                                         << "fldDataFinal";
        QTest::newRow("2006") << "01/04/2024" << "30/06/2024" << "2006" << true << balanco::MsgExercicioMinimo
                              << "fldDataFinal";
        QTest::newRow("invertidas") << "01/07/2024" << "30/06/2024" << "2024" << true << balanco::MsgDataFinalMenor
                                    << "fldDataFinal";
        // With no part chosen, a valid period still fails with the BMPO's own message, which names
        // no control.
        QTest::newRow("nenhuma parte") << "01/04/2024" << "30/06/2024" << "2007" << false
                                       << bmpo::MsgNenhumSelecionado << "";
        // A start and an end on the same day are accepted.
        QTest::newRow("certo") << "30/06/2024" << "30/06/2024" << "2024" << true << "" << "";
    }
    void verificacoes()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, exercicio);
        QFETCH(bool, algumaParte);
        QFETCH(QString, mensagem);
        QFETCH(QString, controle);
        const auto falha = bmpo::verificaCriterios(inicio, fim, exercicio, algumaParte);
        // A failure is expected exactly when the row gives a message.
        QCOMPARE(falha.has_value(), !mensagem.isEmpty());
        if (falha) {
            QCOMPARE(falha->mensagem, mensagem);
            QCOMPARE(falha->controle, controle);
            QCOMPARE(falha->caixa, relatorios::FalhaCriterio::Caixa::Informacao);
        }
        // When a part is chosen, the BMPO check must equal the shared period check, failure or
        // not, so the part count is its only extra rule.
        if (algumaParte)
            QCOMPARE(relatorios::verificaPeriodo(inicio, fim, exercicio), falha);
    }

    // Index -1 is no choice, 0 to 3 are the quarters and 4 is the year. With nothing chosen every
    // box is "(  )"; once one is chosen, the others widen to "(   )". The short marks flag
    // Trimestral for any quarter and Anual only for index 4.
    void periodicidade_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("trimestral");
        QTest::addColumn<QString>("anual");
        QTest::newRow("nenhuma") << -1
                                 << "Periodicidade: TRIMESTRAL:  1º (  )    2º (  )    3º (  )    4º (  ) ou ANUAL (  )"
                                 << "Trimestral:(  )" << "Anual:(  )";
        QTest::newRow("1º") << 0
                            << "Periodicidade: TRIMESTRAL:  1º ( X )    2º (   )    3º (   )    4º (   ) ou ANUAL (   )"
                            << "Trimestral:( X )" << "Anual:(  )";
        QTest::newRow("3º") << 2
                            << "Periodicidade: TRIMESTRAL:  1º (   )    2º (   )    3º ( X )    4º (   ) ou ANUAL (   )"
                            << "Trimestral:( X )" << "Anual:(  )";
        QTest::newRow("4º") << 3
                            << "Periodicidade: TRIMESTRAL:  1º (   )    2º (   )    3º (   )    4º ( X ) ou ANUAL (   )"
                            << "Trimestral:( X )" << "Anual:(  )";
        QTest::newRow("anual") << 4
                               << "Periodicidade: TRIMESTRAL:  1º (   )    2º (   )    3º (   )    4º (   ) ou ANUAL ( X )"
                               << "Trimestral:(  )" << "Anual:( X )";
    }
    void periodicidade()
    {
        QFETCH(int, indice);
        QFETCH(QString, linha);
        QFETCH(QString, trimestral);
        QFETCH(QString, anual);
        QCOMPARE(balanco::linhaPeriodicidade(indice), linha);
        QCOMPARE(bmpo::marcaTrimestral(indice), trimestral);
        QCOMPARE(bmpo::marcaAnual(indice), anual);
    }

    // Inventory 100, an entry of 20 on 10/03 and a sale of 5 on 15/05 give, for April to June,
    // 120 / 0 / 5 / 0 / 115; an opening brought below 1 prints 0 with entries - exits - losses;
    // medicines with nothing up to the end, or not in the BMPO, are absent.
    void balancoCompleto()
    {
        Farmacia f;
        const int a = f.produto(QStringLiteral("ALPRAZOLAM"));
        const int b = f.produto(QStringLiteral("BROMAZEPAM"));
        // CLOBAZAM has no inventory and no movement, so it must not appear.
        f.produto(QStringLiteral("CLOBAZAM"));
        const int d = f.produto(QStringLiteral("DIAZEPAM"));
        const int e = f.produto(QStringLiteral("ESTAZOLAM"), {{"SIT_BMPO", "N"}});
        // The opening for April is 100 plus the 20 received on 10/03, which is 120; the 5 sold on
        // 15/05 leave 115.
        f.fx.inventario(a, "L1", 100);
        f.movimento("EPC", a, 20, {2024, 3, 10});
        f.movimento("SPV", a, 5, {2024, 5, 15});
        f.fx.inventario(b, "L1", 2);
        // The opening is 2 - 5 = -3, which prints as 0, so BROMAZEPAM's saldo is 10 - 1 - 1 = 8
        // rather than 5.
        f.fx.perda(b, "L1", 5, {2024, 3, 1});
        f.movimento("EPC", b, 10, {2024, 4, 10});
        f.movimento("SPV", b, 1, {2024, 4, 11});
        f.fx.perda(b, "L1", 1, {2024, 6, 30});
        // DIAZEPAM's only entry, on 01/07, falls after the end, so it has nothing up to the end.
        f.movimento("EPC", d, 8, {2024, 7, 1});
        // ESTAZOLAM has stock but SIT_BMPO N.
        f.fx.inventario(e, "L1", 50);
        QCOMPARE(resumo(bmpo::balancoCompleto(f.fx.db(), {2024, 4, 1}, {2024, 6, 30})),
                 (QStringList{"ALPRAZOLAM 120/0/5/0/115", "BROMAZEPAM 0/10/1/1/8"}));
    }

    // The saldo of every medicine whose opening is not negative is the ledger's balance at the end
    // month (after the rebuild that the inventory and the movements make).
    void saldoIgualAoLedger()
    {
        Farmacia f;
        const int a = f.produto(QStringLiteral("A"));
        const int b = f.produto(QStringLiteral("B"));
        f.fx.inventario(a, "L1", 40);
        f.fx.inventario(b, "L1", 3);
        // Entries and exits of several kinds fall on month edges (28/02, 31/03, 01/04, 31/05,
        // 01/06, 30/06, 01/07), so a wrong date bound on either side would change a saldo.
        f.movimento("EPT", a, 7, {2024, 2, 28});
        f.movimento("SPT", a, 4, {2024, 3, 31});
        f.movimento("SPD", a, 2, {2024, 4, 1});
        f.movimento("SPV", b, 1, {2024, 5, 31});
        f.fx.perda(a, "L1", 3, {2024, 6, 1});
        f.movimento("EPC", b, 9, {2024, 6, 30});
        // This sale on 01/07 lies after every end used and must not reach the saldo.
        f.movimento("SPV", a, 1, {2024, 7, 1});
        // Rebuilds the ledger so balanceAt reads balances that include every fixture movement.
        RecalculaEstoque(0);
        // Three starts are used: one before the movements, one on a month's first day and one
        // mid-month. Each must reach the ledger balance for June, monthIndex(2024, 6), because the
        // saldo depends only on the end.
        for (const QDate &inicio : {QDate(2024, 2, 1), QDate(2024, 4, 1), QDate(2024, 4, 2)})
            for (const bmpo::Linha &l : bmpo::balancoCompleto(f.fx.db(), inicio, {2024, 6, 30}))
                QCOMPARE(l.saldo, ledger::balanceAt(f.fx.db(), l.seqProduto, "L1", ledger::monthIndex(2024, 6)));
    }

    // One query builder: movements by their kind's ledger date, identical item lines summed, the
    // class filter (0 every class), the losses returned to a supplier only, the list's flag inside
    // the BMPO.
    void familia()
    {
        Farmacia f;
        // ALPRAZOLAM is class 1, and BROMAZEPAM is class 2 and outside the BMPO; these are the
        // values the class and list filters split on.
        const int a = f.produto(QStringLiteral("ALPRAZOLAM"), {}, QStringLiteral("1"));
        const int b = f.produto(QStringLiteral("BROMAZEPAM"), {{"SIT_BMPO", "N"}});
        // Extra note-header fields go in the last argument, here the invoice number.
        const int nota = f.fx.nota("SPT", f.filial, {2024, 4, 5}, {2024, 4, 5}, {{"NUM_NF", "777"}});
        f.fx.item(nota, a, "L1", 3);
        // Two lines of 3, on lots L1 and l1, come back as one row of 6.
        f.fx.item(nota, a, "l1", 3);
        f.fx.item(nota, b, "L1", 1);
        // A purchase received on 01/04 of an invoice of 31/03 counts in April.
        f.fx.item(f.fx.nota("EPC", f.fornecedor, {2024, 3, 31}, {2024, 4, 1}), a, "L1", 20);
        // This branch transfer is received on 01/07, so it stays out of April to June and joins
        // the acquisitions only when fim moves to 01/07.
        f.fx.item(f.fx.nota("EPT", f.filial, {2024, 6, 30}, {2024, 7, 1}), a, "L2", 5);
        // A return to the supplier lands under Devolucoes.
        f.fx.item(f.fx.nota("SPD", f.fornecedor, {2024, 5, 2}, {2024, 5, 3}), b, "L1", 2);
        // Only this loss, tied to the supplier, reaches Perdas; the loss of 9 on 11/05 has no
        // person and does not.
        f.fx.perda(a, "L1", 4, {2024, 5, 10}, 2, {{"NUM_PESSOA", f.fornecedor}, {"NUM_NF", "55"}});
        f.fx.perda(a, "L1", 9, {2024, 5, 11});

        balanco::Criterios c;
        c.inicio = {2024, 4, 1};
        c.fim = {2024, 6, 30};
        // Each call rebuilds the rows from the current c, so every later change to c applies to
        // the next comparison.
        const auto linhas = [&](balanco::Tipo t) { return resumo(balanco::linhas(f.fx.db(), t, c)); };
        // With classe 0 and no flag, every class is kept and so are products outside the BMPO, as
        // BROMAZEPAM under Transferencias shows.
        QCOMPARE(linhas(balanco::Tipo::Aquisicoes), QStringList{"ALPRAZOLAM 20 DISTRIBUIDORA NORTE LTDA L1"});
        QCOMPARE(linhas(balanco::Tipo::Transferencias),
                 (QStringList{"ALPRAZOLAM 6 FILIAL CENTRO L1", "BROMAZEPAM 1 FILIAL CENTRO L1"}));
        QCOMPARE(linhas(balanco::Tipo::Devolucoes), QStringList{"BROMAZEPAM 2 DISTRIBUIDORA NORTE LTDA L1"});
        QCOMPARE(linhas(balanco::Tipo::Perdas), QStringList{"ALPRAZOLAM 4 DISTRIBUIDORA NORTE LTDA L1"});
        c.classe = 1;
        QCOMPARE(linhas(balanco::Tipo::Transferencias), QStringList{"ALPRAZOLAM 6 FILIAL CENTRO L1"});
        c.classe = 2;
        QCOMPARE(linhas(balanco::Tipo::Transferencias), QStringList{"BROMAZEPAM 1 FILIAL CENTRO L1"});
        c.classe = 0;
        // flagDoTipoLista(3) keeps only BMPO products, which drops BROMAZEPAM.
        c.flagLista = bmpo::flagDoTipoLista(3);
        QCOMPARE(linhas(balanco::Tipo::Transferencias), QStringList{"ALPRAZOLAM 6 FILIAL CENTRO L1"});
        // Moving the end to 01/07 adds the entry received that day as a second acquisition.
        c.fim = {2024, 7, 1};
        QCOMPARE(linhas(balanco::Tipo::Aquisicoes).size(), 2);
    }

    // A family window by itself: the checks with the exercise put back, its title, the formatted
    // CNPJ, capitalised names and no signature band.
    void aquisicoesSozinho()
    {
        Farmacia f;
        const int a = f.produto(QStringLiteral("ALPRAZOLAM"));
        f.fx.item(f.fx.nota("EPC", f.fornecedor, {2024, 4, 9}, {2024, 4, 10}), a, "L1", 20);
        ScriptedDialogs dialogs;
        QStringList textos, bandas;
        // Captures the texts and band names of page 0; textos stays empty while nothing is
        // printed.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            textos = doc.textosPagina(0);
            bandas = doc.bandasPagina(0);
        });
        auto *janela = new TfRel_005;
        janela->show();
        // The defaults are the clock's year, the inventory date as the start and 03/07/2024 as the
        // end.
        QCOMPARE(janela->Criterios.exercicio->text(), QStringLiteral("2024"));
        QCOMPARE(janela->Criterios.dataInicial->text(), QStringLiteral("15/01/2024"));
        QCOMPARE(janela->Criterios.dataFinal->text(), QStringLiteral("03/07/2024"));
        QCOMPARE(janela->fldTip_classe_terapeutica->currentText(), QStringLiteral("Todas"));
        digita(janela->Criterios.dataInicial, QStringLiteral("01042024"));
        digita(janela->Criterios.dataFinal, QStringLiteral("30062024"));
        // 2006 is below the minimum exercise.
        digita(janela->Criterios.exercicio, QStringLiteral("2006"));
        janela->actImprimirExecute();
        // Printing shows the minimum-exercise message, puts the exercise back to 2024, focuses the
        // final date and produces no document.
        QCOMPARE(dialogs.lastText(), balanco::MsgExercicioMinimo);
        QCOMPARE(janela->Criterios.exercicio->text(), QStringLiteral("2024"));
        QCOMPARE(janela->focusWidget(), static_cast<QWidget *>(janela->Criterios.dataFinal));
        QVERIFY(textos.isEmpty());

        // Index 2 is the third quarter; this print runs with the restored 2024 exercise.
        janela->Criterios.definePeriodicidade(2);
        janela->actImprimirExecute();
        QVERIFY(textos.contains(QStringLiteral("BALANÇO DAS AQUISIÇÕES DE MEDICAMENTOS - PERÍODO 01/04/2024 A 30/06/2024")));
        QVERIFY(textos.contains(balanco::linhaPeriodicidade(2)));
        // The supplier's CNPJ 11444777000161 is printed with its punctuation.
        QVERIFY(textos.contains(QStringLiteral("11.444.777/0001-61")));
        // Names are stored in upper case in the register and print capitalised.
        QVERIFY(textos.contains(QStringLiteral("Distribuidora Norte Ltda")));
        QVERIFY(textos.contains(QStringLiteral("Alprazolam")));
        QVERIFY(textos.contains(QStringLiteral("Qtd. Adquirida")));
        QVERIFY(textos.contains(QStringLiteral("Todas")));
        // The window printed on its own has no signature band, whereas its BMPO part shows the
        // technical responsible's signature.
        QVERIFY(!bandas.contains(QStringLiteral("bndAssinatura")));
        delete janela;
    }

    // The side bar's openers show each window modally under its title.
    void abremSobOTitulo()
    {
        Farmacia f;
        QStringList titulos;
        ModalDriver janelas;
        // ModalDriver runs the handler when a window with that object name opens modally;
        // rejecting the window lets Abre return.
        for (const char *nome : {"fRel_004", "fRel_005", "fRel_011", "fRel_012"})
            janelas.on<Tform_modelo>(QLatin1String(nome), [&](Tform_modelo *janela) {
                titulos << janela->lblTitulo->text();
                janela->reject();
            });
        TfRel_004::Abre(nullptr);
        TfRel_005::Abre(nullptr);
        TfRel_011::Abre(nullptr);
        TfRel_012::Abre(nullptr);
        // Each opener showed exactly its own window, in call order.
        QCOMPARE(janelas.seen(), (QStringList{"fRel_004", "fRel_005", "fRel_011", "fRel_012"}));
        QCOMPARE(titulos, (QStringList{"Relatório BMPO", "Balanço das Aquisições de Medicamentos",
                                       "Relatório de Transferências", "Devolução de Medicamentos"}));
    }

    // A click anywhere into an empty date box takes the digits from its first position.
    void datasDigitadasDoInicio_data()
    {
        QTest::addColumn<QString>("caixa");
        QTest::newRow("technical responsible's date") << "fldRT_DATA";
        QTest::newRow("period start") << "fldDataInicial";
        QTest::newRow("period end") << "fldDataFinal";
    }
    void datasDigitadasDoInicio()
    {
        QFETCH(QString, caixa);
        FixtureDb fx;
        fx.estabelecimento();
        ScriptedDialogs dialogs;
        TfRel_004 janela;
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        auto *data = janela.findChild<QLineEdit *>(caixa);
        QVERIFY(data && data->isVisible());
        data->clear();
        // The click lands 6 pixels from the right edge, far from the first position, before the
        // digits are typed.
        QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(data->width() - 6, data->height() / 2));
        QTest::keyClicks(data, "12052024");
        // The digits land from the start and the slashes appear between them.
        QCOMPARE(data->text(), QString("12/05/2024"));
    }

    // For a distributor, the returns window fixes the class combo at index 2 and hides both the
    // combo and its label.
    void devolucaoDeDistribuidor()
    {
        Farmacia f(true);
        auto *janela = new TfRel_012;
        janela->show();
        QCOMPARE(janela->fldTip_classe_terapeutica->currentIndex(), 2);
        QVERIFY(!janela->fldTip_classe_terapeutica->isVisible());
        QVERIFY(!janela->lblClasse->isVisible());
        delete janela;
    }

    // The BMPO: technical responsible from the register, its checks, all five parts each from a new
    // page in order, the complete balance's title and the third quarter marked; then the cover alone.
    void bmpoComposto()
    {
        Farmacia f;
        // A RET person with document 12345 and an issuing-state code is the technical responsible
        // that the window reads from the register.
        f.fx.pessoa(QStringLiteral("RET"), QStringLiteral("Ana Farmacêutica"), QStringLiteral("52998224725"),
                    {{"NUM_DOCUMENTO", "12345"}, {"COD_UF_ORGAO_EMISSOR", 35}});
        const int a = f.produto(QStringLiteral("ALPRAZOLAM"));
        f.fx.inventario(a, "L1", 100);
        f.movimento("EPC", a, 20, {2024, 4, 10});
        f.movimento("SPT", a, 5, {2024, 5, 15});
        // This loss is tied to the supplier, so it also shows in the losses part.
        f.fx.perda(a, "L1", 1, {2024, 6, 10}, 2, {{"NUM_PESSOA", f.fornecedor}});
        ScriptedDialogs dialogs;
        const QString pdf = f.fx.pasta().file(QStringLiteral("bmpo.pdf"));
        std::vector<int> relatorios;
        // Keeps the report index of each page, exports the document to PDF and fails if any texts
        // of a page overlap.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            relatorios.clear();
            for (const Pagina &p : doc.mapa())
                relatorios.push_back(p.relatorio);
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
        });
        // The window is built directly rather than through Abre, so the header's company name is
        // set by hand.
        auto *janela = new TfRel_004;
        // What showing it under its title fills.
        janela->qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeEmpresa"))->texto =
            Estabelecimento.NomPessoa;
        // The technical responsible fields are already filled at construction, before show.
        QCOMPARE(janela->fldRT_NOME->text(), QStringLiteral("Ana Farmacêutica"));
        QCOMPARE(janela->fldRT_CRF->text(), QStringLiteral("12345"));
        QVERIFY(!janela->fldRT_REGIAO->text().isEmpty());
        janela->show();
        // The technical responsible group is visible while the parts are chosen and hidden once
        // they are cleared.
        QVERIFY(janela->gpRT->isVisible());
        // The losses part starts unchecked, so clearing the four below leaves no part chosen.
        QVERIFY(!janela->chkBalancoPerdas->isChecked());
        digita(janela->Criterios.dataInicial, QStringLiteral("01042024"));
        digita(janela->Criterios.dataFinal, QStringLiteral("30062024"));
        for (QCheckBox *c : {janela->chkCapa, janela->chkBalancoMedicamento, janela->chkBalancoAquisicoes,
                             janela->chkBalancoTransferencias})
            c->setChecked(false);
        QVERIFY(!janela->gpRT->isVisible());
        janela->actImprimirExecute();
        QCOMPARE(dialogs.lastText(), bmpo::MsgNenhumSelecionado);
        // No document reached the visualizer.
        QVERIFY(relatorios.empty());

        for (QCheckBox *c : {janela->chkCapa, janela->chkBalancoMedicamento, janela->chkBalancoAquisicoes,
                             janela->chkBalancoTransferencias, janela->chkBalancoPerdas})
            c->setChecked(true);
        janela->Criterios.definePeriodicidade(2);
        digita(janela->Criterios.licenca, QStringLiteral("LIC-77"));
        janela->actImprimirExecute();
        // There is one report per part, from the cover (0) to the losses (4), each on its own
        // page.
        QCOMPARE(relatorios, (std::vector<int>{0, 1, 2, 3, 4}));
        const QStringList paginas = PdfTexto::paginas(pdf);
        QCOMPARE(paginas.size(), 5);
        const auto tem = [&](int p, const QString &t) { return paginas[p].simplified().contains(t); };
        QVERIFY(tem(0, bmpo::TituloCapa));
        QVERIFY(tem(0, QStringLiteral("Trimestral:( X )")));
        QVERIFY(tem(0, QStringLiteral("01/04/2024 até 30/06/2024")));
        QVERIFY(tem(0, QStringLiteral("Ana Farmacêutica")));
        QVERIFY(tem(1, QStringLiteral("BALANÇO COMPLETO DE MEDICAMENTOS - PERÍODO 01/04/2024 A 30/06/2024")));
        QVERIFY(tem(1, QStringLiteral("Alprazolam")));
        // The row reads 100 inventory, 20 in, 5 transferred out and 1 lost, so the saldo is 100 +
        // 20 - 5 - 1 = 114.
        QVERIFY(tem(1, QStringLiteral("100 20 5 1 114")));
        QVERIFY(tem(1, QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:")));
        QVERIFY(tem(2, QStringLiteral("BALANÇO DAS AQUISIÇÕES DE MEDICAMENTOS - PERÍODO 01/04/2024 A 30/06/2024")));
        QVERIFY(tem(2, QStringLiteral("3o ( X )")));   // º read back as "o"
        QVERIFY(tem(2, QStringLiteral("FARMÁCIA MODELO LTDA")));
        QVERIFY(tem(3, QStringLiteral("BALANÇO DAS TRANSFERÊNCIAS DE MEDICAMENTOS - PERÍODO")));
        QVERIFY(tem(4, QStringLiteral("BALANÇO DAS SAÍDAS POR PERDAS - DEVOLUÇÃO AO FORNECEDOR / DISTRIBUIDOR")));
        QVERIFY(tem(4, QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:")));
        // Page numbers are checked on every page except the cover.
        for (int p = 0; p < 5; ++p)
            QVERIFY(tem(p, QStringLiteral("Pág:%1").arg(p + 1)) || p == 0);
        // The exercise, the periodicity and the licence head every balance, the complete one too
        // ("º" is read back as "o").
        for (int p = 1; p < 5; ++p)
            for (const QString &t : {QStringLiteral("Exercício: 2024"), QStringLiteral("1o ( ) 2o ( ) 3o ( X ) 4o ( )"),
                                     QStringLiteral("No da Licença de Funcionamento: LIC-77")})
                QVERIFY2(tem(p, t), qPrintable(QString::number(p) + u' ' + t + u'\n' + paginas[p]));

        // With only the cover left, one report prints, carrying the cover title.
        for (QCheckBox *c : {janela->chkBalancoMedicamento, janela->chkBalancoAquisicoes,
                             janela->chkBalancoTransferencias, janela->chkBalancoPerdas})
            c->setChecked(false);
        janela->actImprimirExecute();
        QCOMPARE(relatorios, std::vector<int>{0});
        QVERIFY(PdfTexto::texto(pdf).contains(bmpo::TituloCapa));
        delete janela;
    }
};

QTEST_MAIN(TestBmpo)
#include "tst_bmpo.moc"
