#include "NfeAmostras.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"
#include "stock/windows/uImportar_nfe.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace nfe;

// Dialogs that look at the window when a question is asked or a box is shown.
class DialogosComEspiao : public ScriptedDialogs
{
public:
    std::function<void()> aoPerguntar, aoMostrar;
    bool confirm(const QString &caption, const QString &text) override
    {
        if (aoPerguntar)
            aoPerguntar();
        return ScriptedDialogs::confirm(caption, text);
    }
    void message(Icon icon, const QString &caption, const QString &text) override
    {
        if (aoMostrar)
            aoMostrar();
        ScriptedDialogs::message(icon, caption, text);
    }
};

// The NF-e import window as a pharmacist goes through it: the invoice folder, a double click on a
// file, the batches on screen, a corrected batch, the date typed and "Importar".
class TestImportarNfeJanela : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    int m_produto = 0;

    TfImportar_nfe *abre(const QByteArray &xml)
    {
        writeFile(Sistema.PastaNfe + "nota.xml", xml);
        auto *w = new TfImportar_nfe;
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("window not exposed");
        return w;
    }
    static void duploClique(QTableWidget *g, int row, int col)
    {
        const QRect r = g->visualRect(g->model()->index(row, col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    int itens() { return m_fx->db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM").toInt(); }
    // Types `texto` over a cell of the items grid and presses Enter.
    static void digita(TfImportar_nfe *w, int row, int col, const char *texto)
    {
        w->grdItens->setCurrentCell(row, col);
        w->grdItens->editItem(w->grdItens->item(row, col));
        auto *editor = w->grdItens->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits an editor's data queued
    }

private slots:
    void init()
    {
        Clock::set(QDateTime(QDate(2018, 10, 20), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.cnpj = "58716523000119", .datInventario = QDate(2018, 1, 10)});
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        Sistema.PastaNfe = m_fx->pasta().path() + "nfe/";
        QDir().mkpath(Sistema.PastaNfe);
        m_produto = m_fx->produto("Clonazepam 2mg", {}, "2", {{"COD_BARRA", "7891"}});
    }
    void cleanup()
    {
        fechaJanelasAbertas();
        m_dialogs.reset();
        m_fx.reset();
        Sistema.PastaNfe.clear();
        Clock::reset();
    }

    void compraPelaPasta()
    {
        auto *espiao = new DialogosComEspiao;
        m_dialogs.reset();
        m_dialogs.reset(espiao);
        TfImportar_nfe *w = abre(editaNfe(amostraNfe(Nfe2Lotes), {{"<cEAN>SEM GTIN", "<cEAN>7891"}}));
        QCOMPARE(w->pgArquivos->currentIndex(), 0);
        QCOMPARE(w->grdPasta->rowCount(), 1);
        duploClique(w->grdPasta, 0, 1);
        QCOMPARE(w->lblOperacao->text(), QStringLiteral("Entrada por Compra"));
        QCOMPARE(m_dialogs->lastText(), MsgAtencaoLotes);
        QCOMPARE(w->grdItens->rowCount(), 2);
        QVERIFY(w->btnImportar->isEnabled());
        QVERIFY(w->gbOperacao->isHidden());

        // The second batch was printed wrong on the invoice: the user types the right one.
        digita(w, 1, 6, "XY77");
        QCOMPARE(w->linhas()[1].numLote, QStringLiteral("XY77"));

        // Its expiry too: an impossible date leaves the invoice's one, a real date replaces it.
        const QDate daNota = w->linhas()[1].validade;
        digita(w, 1, 7, "31/02/2027");
        QCOMPARE(w->linhas()[1].validade, daNota);
        QCOMPARE(w->grdItens->item(1, 7)->text(), daNota.toString(QStringLiteral("dd/MM/yyyy")));
        digita(w, 1, 7, "30/06/2027");
        QCOMPARE(w->linhas()[1].validade, QDate(2027, 6, 30));

        // Tomorrow is refused; today goes.
        w->edtDataMovimentacao->setFocus();
        w->edtDataMovimentacao->selectAll();
        QTest::keyClicks(w->edtDataMovimentacao, "21102018");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgDataFutura);
        QCOMPARE(itens(), 0);
        w->edtDataMovimentacao->selectAll();
        QTest::keyClicks(w->edtDataMovimentacao, "20102018");
        // When the box appears the line no longer says the import is going on.
        QString linhaNaCaixa;
        espiao->aoMostrar = [&] { linhaNaCaixa = w->lblMensagem->text(); };
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgSucessoMovido);
        QCOMPARE(linhaNaCaixa, QString());
        espiao->aoMostrar = {};
        QCOMPARE(itens(), 2);
        QCOMPARE(m_fx->db().scalar("SELECT COUNT(*) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_PRODUTO = 'XY77'").toInt(), 1);
        QVERIFY(QFile::exists(Sistema.PastaNfe + "processadas/nota.xml"));
        QCOMPARE(w->grdPasta->rowCount(), 0);
        QVERIFY(!w->btnImportar->isEnabled());

        // Read again from "NFe Processadas": everything is "Importado", the note's date comes back.
        w->pgArquivos->setCurrentIndex(2);
        QCOMPARE(w->grdProcessadas->rowCount(), 1);
        duploClique(w->grdProcessadas, 0, 1);
        QVERIFY(m_dialogs->texts().contains(MsgJaImportada));
        QCOMPARE(w->edtDataMovimentacao->text(), QStringLiteral("20/10/2018"));
        QCOMPARE(w->grdItens->item(0, 0)->text(), QStringLiteral("Importado"));
        QCOMPARE(w->grdItens->item(1, 0)->text(), QStringLiteral("Importado")); // its batch corrected to XY77

        // Imported again, it adds nothing and says so.
        linhaNaCaixa = QStringLiteral("?");
        espiao->aoMostrar = [&] { linhaNaCaixa = w->lblMensagem->text(); };
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgNadaAcrescentado);
        QCOMPARE(linhaNaCaixa, QString());
        QCOMPARE(itens(), 2);
        espiao->aoMostrar = {};

        // Esc does not close it.
        QTest::keyClick(w->grdItens, Qt::Key_Escape);
        QVERIFY(w->isVisible());
    }

    // At 1024x700, a file chosen deep in the folders: the page shows its whole path, the issuer's
    // name shows from its start, the product code is the invoice's; once imported (and moved to
    // "processadas") the page no longer names the file's old place.
    void arquivoEscolhidoComoNaNota()
    {
        const QString pasta = Sistema.PastaNfe + "recebidas/distribuidora-paulista-de-medicamentos/2018/outubro/";
        QVERIFY(QDir().mkpath(pasta));
        const QString arquivo = pasta + "nfe-35181058716523000119550010000011071000011075.xml";
        writeFile(arquivo, editaNfe(amostraNfe(Nfe2Lotes),
                                    {{"<cEAN>SEM GTIN", "<cEAN>7891"},
                                     {"<cProd>11007", "<cProd>CLZ2"},
                                     {"<xNome>UMA RAZAO SOCIAL DE TESTE QUALQUER",
                                      "<xNome>DISTRIBUIDORA PAULISTA DE MEDICAMENTOS CONTROLADOS LTDA"}}));
        auto *w = new TfImportar_nfe;
        w->resize(1024, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->pgArquivos->setCurrentIndex(1);
        m_dialogs->answerFile(arquivo);
        QTest::mouseClick(w->btnSelecionar, Qt::LeftButton);
        QCOMPARE(w->lblOperacao->text(), QStringLiteral("Entrada por Compra"));
        QCoreApplication::processEvents();

        QCOMPARE(w->lblArquivo->text().remove(QChar(0x200B)), arquivo);
        const QRect area = w->lblArquivo->contentsRect();
        const QRect texto = w->lblArquivo->fontMetrics().boundingRect(area, Qt::TextWordWrap, w->lblArquivo->text());
        QVERIFY2(texto.width() <= area.width() && texto.height() <= area.height(),
                 qPrintable(QString("%1x%2 em %3x%4")
                                .arg(texto.width())
                                .arg(texto.height())
                                .arg(area.width())
                                .arg(area.height())));
        const QLineEdit *emitente =
            w->edtNomeEmit->text().startsWith("DISTRIBUIDORA") ? w->edtNomeEmit : w->edtNomeDest;
        QVERIFY(emitente->text().startsWith("DISTRIBUIDORA PAULISTA"));
        QCOMPARE(emitente->cursorPosition(), 0);
        QCOMPARE(w->grdItens->item(0, 1)->text(), QStringLiteral("CLZ2"));

        w->edtDataMovimentacao->setFocus();
        w->edtDataMovimentacao->selectAll();
        QTest::keyClicks(w->edtDataMovimentacao, "20102018");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgSucessoMovido);
        QVERIFY(!QFile::exists(arquivo));
        QVERIFY(!w->lblArquivo->text().contains("distribuidora-paulista"));
    }

    void saidaPedeOperacao()
    {
        Estabelecimento.NumCpfCnpj = "06929383000163";
        m_fx->inventario(m_produto, "AB1234", 10);
        m_fx->inventario(m_produto, "AB1299", 10);
        RecalculaEstoque(0);
        TfImportar_nfe *w = abre(editaNfe(amostraNfe(Nfe2Lotes), {{"<cEAN>SEM GTIN", "<cEAN>7891"}}));
        duploClique(w->grdPasta, 0, 1);
        QCOMPARE(w->lblOperacao->text(), QStringLiteral("Saída por Devolução"));
        QVERIFY(!w->gbOperacao->isHidden());
        QCOMPARE(w->gbInformacoes->height(), 186);
        // A return and a sale to the supplier (a distributor's sale) go to ANVISA on the date typed.
        QCOMPARE(w->edtDataMovimentacao->toolTip(), HintDataMovimentacao);
        QTest::mouseClick(w->rbVenda, Qt::LeftButton);
        QCOMPARE(w->edtDataMovimentacao->toolTip(), HintDataMovimentacao);
        QTest::mouseClick(w->rbDevolucao, Qt::LeftButton);
        QCOMPARE(w->edtDataMovimentacao->toolTip(), HintDataMovimentacao);
        w->rbDevolucao->setAutoExclusive(false);
        w->rbDevolucao->setChecked(false);
        w->rbDevolucao->setAutoExclusive(true);
        w->edtDataMovimentacao->setFocus();
        QTest::keyClicks(w->edtDataMovimentacao, "15102018");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgInformarOperacao);
        QTest::mouseClick(w->rbVenda, Qt::LeftButton);
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgSucessoMovido);
        QCOMPARE(m_fx->db().scalar("SELECT COD_TIPO_OPERACAO_NF FROM NOTA_FISCAL").toString(), QStringLiteral("SPV"));
        QCOMPARE(w->gbInformacoes->height(), 143);

        // Read again, the sale is preset; ticking the return is refused naming both, the sale stays.
        w->pgArquivos->setCurrentIndex(2);
        duploClique(w->grdProcessadas, 0, 1);
        QVERIFY(w->rbVenda->isChecked());
        QTest::mouseClick(w->rbDevolucao, Qt::LeftButton);
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgOperacaoDiferente.arg("Saída por Venda (SPV)", "Saída por Devolução (SPD)"));
        QCOMPARE(m_fx->db().scalar("SELECT COD_TIPO_OPERACAO_NF FROM NOTA_FISCAL").toString(), QStringLiteral("SPV"));
    }

    // An invoice with a long description, an alphanumeric CNPJ and a row of quantity 0, imported
    // into a period already sent and awaiting validation.
    void notaComLinhaQueNaoEntra()
    {
        auto *espiao = new DialogosComEspiao;
        m_dialogs.reset();
        m_dialogs.reset(espiao);
        TfImportar_nfe *w = abre(montaNfe("12ABC34501DE35", "58716523000119", "2018-10-01",
                                          {DetNfe{"1", "7891", QByteArray(50000, 'D'), {{"AB1", "5"}, {"AB2", "0"}}}}));
        w->resize(1280, 800);
        duploClique(w->grdPasta, 0, 1);
        QCOMPARE(w->lblOperacao->text(), QStringLiteral("Entrada por Compra"));
        QCOMPARE(w->edtDataMovimentacao->toolTip(), HintDataMovimentacao);

        // The alphanumeric CNPJ shows whole.
        QCOMPARE(w->edtCnpjEmit->text(), FormataCPFCNPJ("12ABC34501DE35"));
        QVERIFY(w->edtCnpjEmit->fontMetrics().horizontalAdvance(w->edtCnpjEmit->text())
                < w->edtCnpjEmit->contentsRect().width());
        // "Quant.", "Lote" and "Validade" stay in view beside the long description.
        for (int coluna : {5, 6, 7})
            QVERIFY2(w->grdItens->columnViewportPosition(coluna) + w->grdItens->columnWidth(coluna)
                         <= w->grdItens->viewport()->width(),
                     qPrintable(w->grdItens->horizontalHeaderItem(coluna)->text()));
        // The row of quantity 0 is drawn as one that will not be imported.
        QCOMPARE(w->grdItens->item(1, 0)->text(), MsgLoteSemQuantidade);
        QCOMPARE(w->grdItens->item(1, 0)->foreground().color(), QColor(Qt::red));
        QCOMPARE(w->grdItens->item(0, 0)->foreground().color(), QColor(0, 128, 0));

        // One question for the file, asked while the line says what is going on; "Não" writes nothing.
        m_fx->transmissao(QDate(2018, 10, 1), QDate(2018, 10, 15), "M",
                          {{"SIT_ACEITO", "N"}, {"DAT_RECEBIMENTO", QDate(2018, 10, 16)}, {"DES_ERROS", ""}});
        QString linhaDuranteAPergunta;
        espiao->aoPerguntar = [&] { linhaDuranteAPergunta = w->lblMensagem->text(); };
        w->edtDataMovimentacao->setFocus();
        w->edtDataMovimentacao->selectAll();
        QTest::keyClicks(w->edtDataMovimentacao, "15102018");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QVERIFY(espiao->lastText().contains("e está aguardando a validação da ANVISA."));
        QCOMPARE(linhaDuranteAPergunta, MsgImportando);
        QCOMPARE(itens(), 0);
        QVERIFY(QFile::exists(Sistema.PastaNfe + "nota.xml"));
        QVERIFY(w->lblMensagem->text().isEmpty());

        espiao->answerConfirm(true);
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QCOMPARE(espiao->lastText(), MsgSucessoMovido
                                         + "\n\r\n\r"
                                           "1 item(ns) da Nota Fiscal não foram importados: 1 com quantidade 0.");
        QCOMPARE(itens(), 1);
    }

    // A file refused when read leaves nothing on screen: no rows, no operation ("???" is gone).
    void notaRecusadaNaLeitura_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("mensagem");
        const QByteArray amostra = amostraNfe(Nfe2Lotes);
        QTest::newRow("de outras empresas")
            << "11222333000181" << amostra << MsgForaDoCnpj + "11.222.333/0001-81\n\r\n\rnota.xml";
        QTest::newRow("de homologacao") << "58716523000119" << amostraNfeHomologacao(Nfe2Lotes)
                                        << MsgSemValorFiscal.arg(
                                               "foi emitida em ambiente de homologação (tpAmb 2), SEM VALOR FISCAL")
                                               + "\n\r\n\rnota.xml";
        QTest::newRow("sem protocolo")
            << "58716523000119" << amostra.left(amostra.indexOf("<protNFe")) + "</nfeProc>"
            << MsgSemValorFiscal.arg("o arquivo não traz o protocolo de autorização de uso (protNFe); importe o XML "
                                     "da nota autorizada (nfeProc)")
                   + "\n\r\n\rnota.xml";
    }
    void notaRecusadaNaLeitura()
    {
        QFETCH(QString, cnpj);
        QFETCH(QByteArray, xml);
        Estabelecimento.NumCpfCnpj = cnpj;
        TfImportar_nfe *w = abre(xml);
        duploClique(w->grdPasta, 0, 1);
        QTEST(m_dialogs->lastText(), "mensagem");
        QCOMPARE(w->lblOperacao->text(), QString());
        QCOMPARE(w->grdItens->rowCount(), 0);
        QVERIFY(!w->btnImportar->isEnabled());
    }

    // A batch the supplier wrote too long: "Importar" refuses it, the user types the batch printed on
    // the box, imports; read again, the row is "Importado" and nothing is booked twice. The boxes of
    // the reading come with the line no longer saying it is reading.
    void loteLongoCorrigido()
    {
        auto *espiao = new DialogosComEspiao;
        m_dialogs.reset();
        m_dialogs.reset(espiao);
        const QString longo = "LOTE FX2699 FAB 09/2026 VAL 08/2028 X";
        TfImportar_nfe *w = abre(montaNfe("06929383000163", "58716523000119", "2018-10-01",
                                          {DetNfe{"1", "7891", "CLONAZEPAM 2MG", {{longo.toLatin1(), "6"}}},
                                           DetNfe{"2", "7899", "SEM CADASTRO", {{"L1", "1"}}}}));
        QStringList linhaNasCaixas;
        espiao->aoMostrar = [&] { linhaNasCaixas << w->lblMensagem->text(); };
        duploClique(w->grdPasta, 0, 1);
        espiao->aoMostrar = {};
        QCOMPARE(m_dialogs->texts().size(), 2); // the unregistered bar code, then the batches' warning
        QCOMPARE(linhaNasCaixas, QStringList({QString(), QString()}));
        QCOMPARE(w->grdItens->item(0, 6)->text(), longo);

        w->edtDataMovimentacao->setFocus();
        w->edtDataMovimentacao->selectAll();
        QTest::keyClicks(w->edtDataMovimentacao, "20102018");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QVERIFY2(m_dialogs->lastText().endsWith(importgate::MsgLoteLongo.arg("LOTE FX2699 FAB 09/2...")),
                 qPrintable(m_dialogs->lastText()));
        QCOMPARE(itens(), 0);

        digita(w, 0, 6, "FX2699");
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QVERIFY2(m_dialogs->lastText().startsWith(MsgSucessoMovido), qPrintable(m_dialogs->lastText()));
        QCOMPARE(itens(), 1);

        w->pgArquivos->setCurrentIndex(2);
        duploClique(w->grdProcessadas, 0, 1);
        QVERIFY(m_dialogs->texts().contains(MsgJaImportada));
        QCOMPARE(w->grdItens->item(0, 0)->text(), QStringLiteral("Importado"));
        QTest::mouseClick(w->btnImportar, Qt::LeftButton);
        QVERIFY2(m_dialogs->lastText().startsWith(MsgNadaAcrescentado), qPrintable(m_dialogs->lastText()));
        QCOMPARE(m_fx->db()
                     .scalar("SELECT SUM(QTD_PRODUTO) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_PRODUTO = 'FX2699'")
                     .toInt(),
                 6);
    }
};

QTEST_MAIN(TestImportarNfeJanela)
#include "tst_importar_nfe_janela.moc"
