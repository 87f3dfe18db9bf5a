#include "frame/RastroSql.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "reports/Rel_001.h"
#include "reports/Rel_004.h"
#include "reports/Rel_019.h"
#include "reports/windows/uRel_001.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "testsupport/Diagramacao.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QtTest>

using namespace report;

namespace {

QDate d(int dia, int mes, int ano = 2024) { return QDate(ano, mes, dia); }

// "product|BATCH: inventario entrada saida saldo" of every row, batches as the ledger stores them.
QStringList resumo(const std::vector<balancete::Linha> &linhas)
{
    QStringList out;
    for (const balancete::Linha &l : linhas)
        out << QStringLiteral("%1%2: %3 %4 %5 %6")
                   .arg(l.des_produto, l.num_lote.isEmpty() ? QString() : u'|' + l.num_lote)
                   .arg(l.qtd_inventario)
                   .arg(l.qtd_entrada)
                   .arg(l.qtd_saida)
                   .arg(l.qtd_saldo);
    return out;
}

// Types a date into a masked date field as a user does: clears it and types the digits.
void digitaData(QLineEdit *campo, const QString &digitos)
{
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    campo->home(false);
    QTest::keyClicks(campo, digitos);
}

// One movement of a book, booked into the ledger on its ledger date as a unit of work would.
struct Movimento
{
    QString tipo; // "EPC", "EPT", "SPV", "SPT", "SPD" or "SPP"
    int produto;
    QString lote;
    int quantidade;
    QDate dataNf; // the loss's DAT_OPERACAO
    QDate dataOperacao;
};

} // namespace

// The stock balance statements: the figures of their periods worked out by hand, their agreement
// with the ledger over every period of a history, and the windows (defaults, checks, errors, traces,
// the printed statement).
class TestBalancete : public QObject
{
    Q_OBJECT

    int m_fornecedor = 0, m_cliente = 0;

    void insere(FixtureDb &fx, const Movimento &m)
    {
        TProdutoEstoque e;
        e.SeqProduto = m.produto;
        e.NumLote = m.lote;
        e.Quantidade = m.quantidade;
        if (m.tipo == u"SPP") {
            fx.perda(m.produto, m.lote, m.quantidade, m.dataNf);
            e.Tipo = QStringLiteral("S");
            e.Data = m.dataNf.startOfDay();
        } else {
            const bool entrada = m.tipo.startsWith(u'E');
            const int nota = fx.nota(m.tipo, entrada ? m_fornecedor : m_cliente, m.dataNf, m.dataOperacao);
            fx.item(nota, m.produto, m.lote, m.quantidade);
            e.Tipo = entrada ? QStringLiteral("E") : QStringLiteral("S");
            e.Data =
                QDate::fromString(QLatin1String(movement::kindOf(m.tipo)->ledgerDate) == u"DAT_NF" ? m.dataNf.toString(Qt::ISODate)
                                                                              : m.dataOperacao.toString(Qt::ISODate),
                                  Qt::ISODate)
                    .startOfDay();
        }
        QVERIFY(AtualizaEstoque(e));
    }

    // The worked example: the ledger holds 10 at the end of February (the inventory of 01/03);
    // entry 5 on 05/03, sales 2 on 10/03 and 3 on 20/03, loss 1 on 25/03.
    int exemplo(FixtureDb &fx, bool distribuidor = false)
    {
        DadosEstabelecimento e;
        e.datInventario = d(1, 3);
        e.distribuidor = distribuidor;
        fx.estabelecimento(e);
        m_fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        const int p = fx.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("2"),
                                 {{"DES_APRESENTACAO", QStringLiteral("10 MG COM CT BL X 30")}});
        fx.inventario(p, QStringLiteral("L1"), 10);
        RecalculaEstoque(0);
        insere(fx, {QStringLiteral("EPC"), p, QStringLiteral("L1"), 5, d(4, 3), d(5, 3)});
        insere(fx, {QStringLiteral("SPV"), p, QStringLiteral("L1"), 2, d(10, 3), d(9, 3)});
        insere(fx, {QStringLiteral("SPV"), p, QStringLiteral("L1"), 3, d(20, 3), d(19, 3)});
        insere(fx, {QStringLiteral("SPP"), p, QStringLiteral("L1"), 1, d(25, 3), {}});
        return p;
    }

private slots:
    void init() { Clock::set(QDateTime(d(2, 4), QTime(10, 0))); }
    void cleanup()
    {
        TfForm_Rel_Modelo::setVisualizador({});
        Sistema.ModoAdministrador = false;
        Clock::reset();
    }

    // One period check for every report with a start and an end date: the balance statements and the
    // sales list (dates only), the balances and the BMPO (with the exercise) and the register book
    // (its own wording of an invalid date) all refuse and accept the same texts. A two-digit year is
    // the year nearest today, as everywhere a date is typed.
    void checagens_data()
    {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QDate>("lido");
        QTest::newRow("início vazio") << "  /  /    "
                                      << "32/13/2024" << relatorios::MsgDataInicialInvalida << "fldDataInicial" << QDate();
        QTest::newRow("início impossível") << "31/02/2024"
                                           << "01/03/2024" << relatorios::MsgDataInicialInvalida << "fldDataInicial"
                                           << QDate();
        QTest::newRow("fim inválido") << "01/03/2024"
                                      << "01/13/2024" << relatorios::MsgDataFinalInvalida << "fldDataFinal" << d(1, 3);
        QTest::newRow("com hora") << "01/03/2024 10:00"
                                  << "01/04/2024" << relatorios::MsgDataInicialInvalida << "fldDataInicial" << QDate();
        QTest::newRow("início depois do fim") << "02/03/2024"
                                              << "01/03/2024" << relatorios::MsgDataFinalMenor << "fldDataFinal"
                                              << d(2, 3);
        QTest::newRow("um só dia") << "01/03/2024"
                                   << "01/03/2024" << QString() << QString() << d(1, 3);
        QTest::newRow("ano de dois dígitos") << "01/04/24  "
                                             << "30/04/2024" << QString() << QString() << d(1, 4);
        QTest::newRow("dois dígitos, século passado") << "31/12/99  "
                                                      << "01/01/00  " << QString() << QString() << d(31, 12, 1999);
        QTest::newRow("dois dígitos invertidos") << "01/05/24  "
                                                 << "30/04/24  " << relatorios::MsgDataFinalMenor << "fldDataFinal"
                                                 << d(1, 5);
    }
    void checagens()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, controle);
        QFETCH(QDate, lido);
        QCOMPARE(relatorios::dataDoTexto(inicio), lido);
        const auto falha = relatorios::verificaPeriodo(inicio, fim);
        QCOMPARE(falha ? falha->mensagem : QString(), mensagem);
        QCOMPARE(falha ? falha->controle : QString(), controle);
        if (falha)
            QCOMPARE(falha->caixa, relatorios::FalhaCriterio::Caixa::Informacao);
        QCOMPARE(relatorios::verificaPeriodo(inicio, fim, QStringLiteral("2024")), falha);
        QCOMPARE(bmpo::verificaCriterios(inicio, fim, QStringLiteral("2024"), true), falha);
        // The book first asks for an untouched date, then words an invalid one its own way.
        const auto livro = livro::verificaCriterios(1, inicio, fim);
        QCOMPARE(livro.has_value(), falha.has_value());
        if (falha && !relatorios::semDigitos(inicio) && !relatorios::semDigitos(fim)) {
            QCOMPARE(livro->controle, falha->controle);
            QCOMPARE(livro->mensagem == falha->mensagem, falha->mensagem == relatorios::MsgDataFinalMenor);
        }
    }

    // Periods over the worked example and its neighbours, worked out by hand.
    void periodos_data()
    {
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("exemplo") << d(15, 3) << d(31, 3) << "DIAZEPAM: 13 0 4 9";
        QTest::newRow("primeiro dia do mês") << d(1, 3) << d(31, 3) << "DIAZEPAM: 10 5 6 9";
        QTest::newRow("um dia") << d(10, 3) << d(10, 3) << "DIAZEPAM: 15 0 2 13";
        QTest::newRow("mês seguinte") << d(1, 4) << d(30, 4) << "DIAZEPAM: 9 0 0 9";
        // Before the inventory's month: the ledger's rows before March (the inventory) open it.
        QTest::newRow("antes do inventário") << d(15, 2) << d(12, 3) << "DIAZEPAM: 10 5 2 13";
    }
    void periodos()
    {
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        QFETCH(QString, esperado);
        FixtureDb fx;
        exemplo(fx);
        balancete::Criterios c{inicio, fim, 0, false, false, Estabelecimento.DatInventario.date()};
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)), QStringList{esperado});
        c.porLote = true;
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)), QStringList{esperado.replace(u':', QStringLiteral("|L1:"))});
    }

    // Batches typed in another case are the ledger's batch; a negative batch lowers the product's
    // opening; a product moved only inside the period opens at 0; the class and the saldo filters.
    void lotesClassesESaldo()
    {
        FixtureDb fx;
        const int p = exemplo(fx);
        const int q = fx.produto(QStringLiteral("CLONAZEPAM"), {}, QStringLiteral("1"));
        insere(fx, {QStringLiteral("SPV"), p, QStringLiteral("l2"), 4, d(28, 3), d(27, 3)}); // L2 goes negative
        insere(fx, {QStringLiteral("EPT"), q, QStringLiteral("x9"), 7, d(16, 3), d(16, 3)});
        insere(fx, {QStringLiteral("EPC"), p, QStringLiteral("l1"), 1, d(2, 4), d(3, 4)});
        const QDate inv = Estabelecimento.DatInventario.date();

        balancete::Criterios c{d(1, 4), d(30, 4), 0, false, true, inv};
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)),
                 (QStringList{"CLONAZEPAM|X9: 7 0 0 7", "DIAZEPAM|L1: 9 1 0 10", "DIAZEPAM|L2: -4 0 0 -4"}));
        c.porLote = false;
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)), (QStringList{"CLONAZEPAM: 7 0 0 7", "DIAZEPAM: 5 1 0 6"}));
        c.classe = 2;
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)), QStringList{"DIAZEPAM: 5 1 0 6"});
        c.classe = 0;
        c.porLote = true;
        c.comSaldo = true;
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)),
                 (QStringList{"CLONAZEPAM|X9: 7 0 0 7", "DIAZEPAM|L1: 9 1 0 10"}));
        c.inicio = d(10, 3);
        c.fim = d(20, 3);
        c.comSaldo = false;
        QCOMPARE(resumo(balancete::calcula(fx.db(), c)),
                 (QStringList{"CLONAZEPAM|X9: 0 7 0 7", "DIAZEPAM|L1: 15 0 5 10"}));
    }

    // Over a history of every kind of movement (receipts in another month than their invoices,
    // batches in mixed case, balances going negative), for every period from the first day of a
    // month to the last day of a later one: each batch's saldo is the ledger's balance of the end
    // month, kept by the bookings and after a rebuild, and each product row the sum of its batches.
    void saldoIgualAoLivro()
    {
        FixtureDb fx;
        DadosEstabelecimento e;
        e.datInventario = d(1, 3);
        fx.estabelecimento(e);
        m_fornecedor =
            fx.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Sul"), QStringLiteral("11444777000161"));
        m_cliente = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"), QStringLiteral("11144477735"));
        QVector<int> produtos;
        for (const char *nome : {"ALPRAZOLAM", "BROMAZEPAM", "CLONAZEPAM"})
            produtos << fx.produto(QLatin1String(nome));
        const QStringList lotes{QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral("B2"), QStringLiteral("c3")};
        for (int p : produtos)
            fx.inventario(p, QStringLiteral("A1"), 20);
        RecalculaEstoque(0);
        QRandomGenerator rng(34);
        const char *tipos[] = {"EPC", "EPT", "SPV", "SPT", "SPD", "SPP"};
        for (int i = 0; i < 80; ++i) {
            const QDate nf = d(1, 3).addDays(int(rng.bounded(150)));
            const QString tipo = QLatin1String(tipos[rng.bounded(6)]);
            // Receipts and returns often fall in the month after the invoice.
            const QDate op = tipo == u"SPV" ? nf.addDays(-int(rng.bounded(3))) : nf.addDays(int(rng.bounded(30)));
            insere(fx, {tipo, produtos[int(rng.bounded(3))], lotes[int(rng.bounded(4))], 1 + int(rng.bounded(9)),
                        tipo == u"SPV" ? nf.addDays(3) : nf, op});
        }

        for (int passo = 0; passo < 2; ++passo) {
            for (int inicio = ledger::monthIndex(2024, 3); inicio <= ledger::monthIndex(2024, 8); ++inicio)
                for (int fim = inicio; fim <= ledger::monthIndex(2024, 8); ++fim) {
                    const QDate di(ledger::yearOf(inicio), ledger::monthOf(inicio), 1);
                    const QDate mf(ledger::yearOf(fim), ledger::monthOf(fim), 1);
                    balancete::Criterios c{di, mf.addMonths(1).addDays(-1), 0, false, true, d(1, 3)};
                    QHash<int, qint64> somaProduto;
                    int lotesComSaldo = 0;
                    for (const balancete::Linha &l : balancete::calcula(fx.db(), c)) {
                        QCOMPARE(l.qtd_saldo, qint64(ledger::balanceAt(fx.db(), l.seq_produto, l.num_lote, fim)));
                        QCOMPARE(l.num_lote, l.num_lote.toUpper());
                        somaProduto[l.seq_produto] += l.qtd_saldo;
                        lotesComSaldo += l.qtd_saldo != 0;
                    }
                    // No batch with a balance is missing.
                    QCOMPARE(
                        lotesComSaldo,
                        fx.db()
                            .scalar(QStringLiteral("SELECT count(*) FROM (SELECT SEQ_PRODUTO, NUM_LOTE, QTD_ESTOQUE, "
                                                   "max(NUM_ANO * 12 + NUM_MES - 1) FROM ESTOQUE WHERE NUM_ANO * 12 "
                                                   "+ NUM_MES - 1 <= ? GROUP BY SEQ_PRODUTO, NUM_LOTE) "
                                                   "WHERE QTD_ESTOQUE <> 0"),
                                    {fim})
                            .toInt());
                    c.porLote = false;
                    for (const balancete::Linha &l : balancete::calcula(fx.db(), c))
                        QCOMPARE(l.qtd_saldo, somaProduto.value(l.seq_produto));
                }
            RecalculaEstoque(0);
        }
    }

    // Opening the window: the end date becomes tomorrow and the start the inventory date, dates kept
    // from an earlier run stay; a distributor runs on class 2 without seeing the selector.
    void abreJanela()
    {
        FixtureDb fx;
        exemplo(fx, true);
        {
            TfRel_001 janela;
            janela.show();
            QCOMPARE(janela.fldDataFinal->text(), QStringLiteral("03/04/2024"));
            QCOMPARE(janela.fldDataInicial->text(), QStringLiteral("01/03/2024"));
            QCOMPARE(janela.fldTip_classe_terapeutica->currentData().toInt(), 2);
            QVERIFY(janela.fldTip_classe_terapeutica->isHidden());
            QVERIFY(janela.lblTipClasse->isHidden());
            QVERIFY(janela.lblTotalRecords->isHidden());
            digitaData(janela.fldDataInicial, QStringLiteral("15032024"));
            janela.GravaCriterios();
        }
        Estabelecimento.SitDistribuidor = false;
        TfRel_008 lote;
        lote.show();
        QCOMPARE(lote.objectName(), QStringLiteral("fRel_008"));
        QCOMPARE(lote.fldDataInicial->text(), QStringLiteral("01/03/2024"));
        TfRel_001 produto;
        produto.show();
        QCOMPARE(produto.fldDataInicial->text(), QStringLiteral("15/03/2024"));
        QCOMPARE(produto.fldTip_classe_terapeutica->currentText(), QStringLiteral("Todas"));
        QVERIFY(!produto.fldTip_classe_terapeutica->isHidden());
    }

    // Typed dates are checked in order, each failure focuses its field and computes nothing.
    void janelaRecusaDatas()
    {
        FixtureDb fx;
        exemplo(fx);
        ScriptedDialogs dialogs;
        int previas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &) { ++previas; });
        TfRel_001 janela;
        janela.show();
        QApplication::setActiveWindow(&janela);
        digitaData(janela.fldDataInicial, QStringLiteral("3102"));
        janela.actImprimir->trigger();
        digitaData(janela.fldDataInicial, QStringLiteral("20032024"));
        digitaData(janela.fldDataFinal, QStringLiteral("10032024"));
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), (QStringList{relatorios::MsgDataInicialInvalida, relatorios::MsgDataFinalMenor}));
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Informação"));
        QTRY_COMPARE(QApplication::focusWidget(), janela.fldDataFinal);
        QCOMPARE(previas, 0);
    }

    // The printed statements read back from the PDF: the upper-cased title, the class, the period
    // and the quantities; the statement by product capitalises the names, the statement by batch
    // prints "0" for a negative opening and keeps its saldo.
    void impressoEmPdf()
    {
        FixtureDb fx;
        const int p = exemplo(fx);
        insere(fx, {QStringLiteral("SPV"), p, QStringLiteral("L2"), 4, d(14, 3), d(13, 3)});
        ScriptedDialogs dialogs;
        QString pdf;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            QVERIFY(doc.pagina());
            exportaPdf(doc, pdf);
            const QStringList colados = Diagramacao::sobreposicoes(doc, pdf);
            QVERIFY2(colados.isEmpty(), qPrintable(colados.join(u'\n')));
            // The rows' shading stays inside the table, and a rule closes it under the last row.
            const QStringList tabela = Diagramacao::foraDaTabela(doc, QStringLiteral("bndDetalhe"));
            QVERIFY2(tabela.isEmpty(), qPrintable(tabela.join(u'\n')));
        });
        for (bool porLote : {false, true}) {
            pdf = fx.pasta().file(porLote ? QStringLiteral("lote.pdf") : QStringLiteral("produto.pdf"));
            std::unique_ptr<TfRel_001> janela(porLote ? new TfRel_008 : new TfRel_001);
            janela->qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto =
                porLote ? TfRel_001::TituloLote : TfRel_001::Titulo;
            janela->show();
            digitaData(janela->fldDataInicial, QStringLiteral("15032024"));
            digitaData(janela->fldDataFinal, QStringLiteral("31032024"));
            janela->actImprimir->trigger();
            const QString texto = PdfTexto::texto(pdf).simplified();
            QVERIFY2(texto.contains(QStringLiteral("Período: 15/03/2024 a 31/03/2024")), qPrintable(texto));
            QVERIFY2(texto.contains(QStringLiteral("Classe Terapêutica: Todas")), qPrintable(texto));
            if (porLote) {
                QVERIFY2(texto.contains(QStringLiteral("BALANCETE DEMONSTRATIVO DE ESTOQUE POR LOTE")),
                         qPrintable(texto));
                QVERIFY2(texto.contains(QStringLiteral("DIAZEPAM 10 MG COM CT BL X 30 L1 1.0023.0081.002-0 13 0 4 9")),
                         qPrintable(texto));
                QVERIFY2(texto.contains(QStringLiteral("L2 1.0023.0081.002-0 0 0 0 -4")), qPrintable(texto));
            } else {
                QVERIFY2(texto.contains(QStringLiteral("BALANCETE DEMONSTRATIVO DE ESTOQUE")), qPrintable(texto));
                QVERIFY2(texto.contains(QStringLiteral("Diazepam 10 Mg Com Ct Bl X 30 1.0023.0081.002-0 9 0 4 5")),
                         qPrintable(texto));
            }
            QCOMPARE(PdfTexto::info(pdf).paginas, 1);
            QVERIFY(janela->isEnabled());
            QVERIFY(janela->lblTotalRecords->isHidden());
        }
        QVERIFY(dialogs.shown().isEmpty());
    }

    // In support mode the seven statements are traced with their values; an empty result says so;
    // a failing statement shows the error's class and message, and the window comes back.
    void rastrosVazioEErro()
    {
        FixtureDb fx;
        exemplo(fx);
        ScriptedDialogs dialogs;
        int previas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &) { ++previas; });
        Sistema.ModoAdministrador = true;
        TfRel_008 janela;
        janela.show();
        digitaData(janela.fldDataInicial, QStringLiteral("15032024"));
        digitaData(janela.fldDataFinal, QStringLiteral("31032024"));
        janela.actImprimir->trigger();
        QCOMPARE(previas, 1);
        for (const balancete::Passo &p : balancete::passos(true)) {
            QFile f(fx.pasta().file(p.arquivo));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(p.arquivo));
            const QString texto = QString::fromUtf8(f.readAll());
            QVERIFY(texto.startsWith(QStringLiteral("SELECT ")));
            QVERIFY2(texto.contains(QStringLiteral("-- ?1 = ")), qPrintable(texto));
        }
        QFile periodo(fx.pasta().file(QStringLiteral("a-sql-balancete-lote-saidas-periodo.sql")));
        QVERIFY(periodo.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(periodo.readAll());
        QVERIFY(texto.contains(QStringLiteral("-- ?1 = 2024-03-15\n-- ?2 = 2024-04-01")));

        janela.chkComSaldo->setChecked(true);
        fx.db().exec(QStringLiteral("UPDATE ESTOQUE SET QTD_ESTOQUE = 0"));
        fx.db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL_ITEM"));
        fx.db().exec(QStringLiteral("DELETE FROM SAIDA_PRODUTO_PERDA"));
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.texts(), QStringList{TfForm_Rel_Modelo::MsgNenhumRegistro});

        dialogs.clear();
        fx.db().exec(QStringLiteral("DROP VIEW IF EXISTS vw_estoque_atual"));
        fx.db().exec(QStringLiteral("DROP TABLE ESTOQUE"));
        janela.actImprimir->trigger();
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("DbError") + balancete::MsgErro),
                 qPrintable(dialogs.lastText()));
        QVERIFY(janela.isEnabled());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(previas, 1);
    }
};

QTEST_MAIN(TestBalancete)
#include "tst_balancete.moc"
