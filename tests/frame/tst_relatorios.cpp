/*
 * Qt Test cases for the report windows and their print preview, run against a fixed screen width
 * and a fixed clock so that dates and sizes in the output can be compared exactly. Each test
 * builds a report, either through the TfRel_Teste criteria window or as a bare Lista of rows, and
 * then drives it. ModalDriver handles modal windows, ScriptedDialogs answers dialogs in advance,
 * and PdfTexto reads back the PDFs produced. Some tests replace the preview with a lambda via
 * setVisualizador to inspect the built Documento directly, and cleanup undoes that so later tests
 * get the real preview.
 */
#include "frame/RastroSql.h"
#include "frame/global.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "frame/windows/uRel_100.h"
#include "platform/Clock.h"
#include "platform/widgets/uQRStandardPreview.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/PdfTexto.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace report;

namespace {

// Looks the action up by object name among all descendants of the window; findChild returns
// nullptr when nothing has that name.
QAction *acao(QWidget *janela, const char *nome) { return janela->findChild<QAction *>(QLatin1String(nome)); }

// Collapses every run of whitespace, including line breaks, into one space and trims the ends, so
// text extracted from a PDF across several lines can be matched as one phrase.
QString simplificado(const QString &texto) { return texto.simplified(); }

// The establishment, stored in mixed case (after the data folder, which resets the globals).
void preencheEstabelecimento()
{
    // The expected outputs are upper case ("FARMÁCIA SÃO JOÃO LTDA") and the CNPJ is expected as
    // "11.222.333/0001-81", so the report itself does the upper-casing and the formatting of these
    // raw values.
    Estabelecimento.NomPessoa = QStringLiteral("Farmácia São João Ltda");
    Estabelecimento.NomFantasia = QStringLiteral("Drogaria Boa Saúde");
    Estabelecimento.NumCpfCnpj = QStringLiteral("11222333000181");
}

// A report window with criteria of every kind, named like a real one.
class TfRel_Teste : public TfForm_Rel_Modelo
{
public:
    // The default name "fRel_019" appears on the page as "Modulo:Rel_019". Saved criteria are
    // found again by this name, which is how a second window restores what the first one stored.
    explicit TfRel_Teste(const QString &janela = QStringLiteral("fRel_019")) : TfForm_Rel_Modelo(nullptr, janela)
    {
        edtDataInicial = new QLineEdit(gbCriterio);
        edtDataInicial->setObjectName(QStringLiteral("edtDataInicial"));
        // With this mask an empty field reads back as "//": text() keeps the literal separators
        // and drops the blanks.
        edtDataInicial->setInputMask(QStringLiteral("99/99/9999;_"));
        edtDataFinal = new QLineEdit(gbCriterio);
        edtDataFinal->setObjectName(QStringLiteral("edtDataFinal"));
        edtDataFinal->setInputMask(QStringLiteral("99/99/9999;_"));
        cbxTipo = new QComboBox(gbCriterio);
        cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
        cbxTipo->addItems({QStringLiteral("Todos"), QStringLiteral("Entradas"), QStringLiteral("Saídas")});
        rgOrdem = new QGroupBox(gbCriterio);
        rgOrdem->setObjectName(QStringLiteral("rgOrdem"));
        new QRadioButton(QStringLiteral("Nome"), rgOrdem);
        new QRadioButton(QStringLiteral("Data"), rgOrdem);
        // The table starts with no rows, so printing reports "no records" until a row is added or
        // PermiteVazio is set.
        memDados.defineCampos({QStringLiteral("nome")});
        qr.dados = &memDados;
        Item nome;
        nome.nome = QStringLiteral("qrdNome");
        nome.tipo = Item::Tipo::Campo;
        nome.campo = QStringLiteral("nome");
        nome.geometria = QRectF(0, 2, 300, 15);
        qr.banda(QStringLiteral("bndDetalhe"))->itens.push_back(nome);
    }

    // All four controls are parented to gbCriterio, so they are deleted together with the window.
    QLineEdit *edtDataInicial, *edtDataFinal;
    QComboBox *cbxTipo;
    QGroupBox *rgOrdem;
};

// A report of `linhas` rows of 20 pixels, for the preview.
struct Lista
{
    // Declared before r so the table exists when the constructor points r.dados at it.
    TabelaMemoria dados{{QStringLiteral("nome")}};
    Relatorio r;
    explicit Lista(int linhas)
    {
        for (int i = 0; i < linhas; ++i)
            dados.adiciona({QStringLiteral("linha %1").arg(i)});
        r.dados = &dados;
        r.titulo = QStringLiteral("QUIVAREL-Lista");
        Banda b;
        b.nome = QStringLiteral("bndDetalhe");
        Item i;
        i.tipo = Item::Tipo::Campo;
        i.campo = QStringLiteral("nome");
        i.geometria = QRectF(0, 2, 300, 15);
        b.itens.push_back(i);
        r.adiciona(b);
    }
};

} // namespace

class TestRelatorios : public QObject
{
    Q_OBJECT

private slots:
    // Pins the clock to 01/02/2024 09:15, the value behind every expected "Emissão:01/02/2024
    // 09:15:00", and pins the screen width behind the expected window width of 580.
    void init()
    {
        Tform_modelo::setLarguraTela(1280);
        Clock::set(QDateTime(QDate(2024, 2, 1), QTime(9, 15)));
    }
    void cleanup()
    {
        // Clearing the visualizer makes the next test open the real preview instead of a capturing
        // lambda.
        TfForm_Rel_Modelo::setVisualizador({});
        Tform_modelo::setLarguraTela(0);
        Clock::reset();
    }

    // The inconsistency list previews by itself, prints to a PDF printer and exports to PDF.
    void inconsistenciasImprimeEExporta()
    {
        // The temporary data folder resets the globals, so the establishment must be filled after
        // it.
        TempPastaSistema pasta;
        preencheEstabelecimento();
        ScriptedDialogs dialogs;
        const QString impresso = pasta.file(QStringLiteral("impresso.pdf"));
        const QString exportado = pasta.file(QStringLiteral("exportado.pdf"));
        // The queued file answer is the target chosen for the PDF export; with external opening
        // refused, the export falls through to the message that gives the file's location.
        dialogs.answerFile(exportado);
        dialogs.setOpensExternally(false);   // a desktop with no PDF reader
        QStringList paineis;
        bool viu = false, habilitados = true, zoomPagina = false, ficouAberta = false;
        // The list window is the modal one; its preview (shown before its loop starts, so never the
        // active modal window) is driven once its pages are built; closing it closes the list.
        const auto previewPronta = [](QWidget *lista) {
            // Readiness test for ModalDriver: the handler only runs once the preview is visible
            // and has finished building every page.
            auto *preview = lista->findChild<TQRStandardPreview *>();
            return preview && preview->isVisible() && preview->concluido() ? preview : nullptr;
        };
        ModalDriver janelas;
        janelas.on(
            "fRel_100",
            [&](QWidget *lista) {
                TQRStandardPreview *preview = previewPronta(lista);
                viu = true;
                paineis = {preview->painel(1), preview->painel(2), preview->windowTitle()};
                // Accumulates with &&, so a single disabled action among the five makes the check
                // fail.
                for (const char *nome : {"PrintSetup", "Print", "btnPDF", "SaveReport", "LoadReport"})
                    habilitados = habilitados && acao(preview, nome)->isEnabled();
                zoomPagina = acao(preview, "ZoomFit")->isChecked();
                // Sending the printer to a PDF file lets the Print action be checked without a
                // physical printer.
                preview->printer()->setOutputFormat(QPrinter::PdfFormat);
                preview->printer()->setOutputFileName(impresso);
                acao(preview, "Print")->trigger();
                acao(preview, "btnPDF")->trigger();
                acao(preview, "ExitButton")->trigger();
                // Closing the preview closes the list too, before any event runs: a list still
                // open once events flow again is found (and closed by the test).
                QObject::connect(preview, &QObject::destroyed, lista, [lista, &ficouAberta] {
                    QMetaObject::invokeMethod(
                        lista,
                        [lista, &ficouAberta] {
                            if (lista->isVisible()) {
                                ficouAberta = true;
                                lista->close();
                            }
                        },
                        Qt::QueuedConnection);
                });
            },
            [&](QWidget *lista) { return previewPronta(lista) != nullptr; });
        // Mostrar returns only after the list window has closed. The "\n\r" in the second entry
        // splits it into two lines, and each part is looked for separately in the PDFs.
        TfRel_100::Mostrar(nullptr, QStringLiteral("Relatório de Inconsistência de Movimentação"),
                           {QStringLiteral("Produto DIAZEPAM 10MG sem registro no MS"),
                            QStringLiteral("Lote ABC123 vencido\n\rLote XYZ9 sem estoque")});
        QVERIFY(viu);
        QVERIFY(!ficouAberta);
        QVERIFY(habilitados);
        QVERIFY(zoomPagina);
        QCOMPARE(paineis, (QStringList{"Página 1 de 1", TQRStandardPreview::MsgConcluida,
                                       "QUIVAREL-Relatório de Inconsistência de Movimentação"}));

        // The printed file and the exported file must carry the same text, and each must be a
        // single portrait A4 page (width smaller than height).
        for (const QString &pdf : {impresso, exportado}) {
            const QString texto = simplificado(PdfTexto::texto(pdf));
            for (const QString &esperado :
                 {TfForm_Rel_Modelo::NomeSistema, QStringLiteral("FARMÁCIA SÃO JOÃO LTDA"),
                  QStringLiteral("DROGARIA BOA SAÚDE"), QStringLiteral("11.222.333/0001-81"),
                  QStringLiteral("RELATÓRIO DE INCONSISTÊNCIA DE MOVIMENTAÇÃO"),
                  QStringLiteral("Produto DIAZEPAM 10MG sem registro no MS"), QStringLiteral("Lote ABC123 vencido"),
                  QStringLiteral("Lote XYZ9 sem estoque"), QStringLiteral("Pág:1"),
                  QStringLiteral("Emissão:01/02/2024 09:15:00"), QStringLiteral("QUIVAREL v5.58 - Modulo:Rel_100")})
                QVERIFY2(texto.contains(esperado), qPrintable(pdf + QStringLiteral(": ") + esperado + QStringLiteral(" in ") + texto));
            const PdfTexto::Info info = PdfTexto::info(pdf);
            QCOMPARE(info.paginas, 1);
            QCOMPARE(info.nomeTamanho, QStringLiteral("A4"));
            QVERIFY(info.tamanhoPontos.width() < info.tamanhoPontos.height());
        }
        // The PDF could not be opened: the user is told where it is.
        const QList<ScriptedDialogs::Shown> vistos = dialogs.shown();
        // The last two dialogs are the refused external open of the exported path, then the
        // message that ends with that same path.
        QCOMPARE(vistos.at(vistos.size() - 2).kind, QStringLiteral("external"));
        QCOMPARE(vistos.at(vistos.size() - 2).text, exportado);
        QCOMPARE(vistos.last().kind, QStringLiteral("message"));
        QVERIFY2(vistos.last().text.endsWith(QStringLiteral("O arquivo está salvo em:\n\r") + exportado),
                 qPrintable(vistos.last().text));
    }

    void criteriosVoltamAposReiniciar()
    {
        TempPastaSistema pasta;
        {
            // The first window stores its criteria and is deleted, as if the program had been
            // closed.
            auto *janela = new TfRel_Teste;
            janela->show();
            janela->edtDataInicial->setText(QStringLiteral("01/01/2024"));
            janela->edtDataFinal->setText(QStringLiteral("31/01/2024"));
            janela->cbxTipo->setCurrentIndex(2);
            janela->rgOrdem->findChildren<QRadioButton *>().at(1)->setChecked(true);
            janela->GravaCriterios();
            // After show, the date edit carries a pointing-hand cursor.
            QCOMPARE(janela->edtDataInicial->cursor().shape(), Qt::PointingHandCursor);
            delete janela;
        }
        QPointer<TfRel_Teste> janela = new TfRel_Teste;
        // Before show the field is still empty, so stored criteria are only restored when the
        // window is shown.
        QCOMPARE(janela->edtDataInicial->text(), QStringLiteral("//"));
        janela->show();
        QCOMPARE(janela->edtDataInicial->text(), QStringLiteral("01/01/2024"));
        QCOMPARE(janela->edtDataFinal->text(), QStringLiteral("31/01/2024"));
        QCOMPARE(janela->cbxTipo->currentIndex(), 2);
        QVERIFY(janela->rgOrdem->findChildren<QRadioButton *>().at(1)->isChecked());
        QCOMPARE(janela->width(), 580);
        delete janela;
    }

    // The house style on the page map; an empty report says so unless it may be empty.
    void estiloDaCasaEVazio()
    {
        TempPastaSistema pasta;
        preencheEstabelecimento();
        ScriptedDialogs dialogs;
        QStringList textos;
        int previas = 0;
        // The visualizer lambda replaces the preview: it counts each preview request and keeps the
        // texts of page 0 of the built document.
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &doc) {
            ++previas;
            QVERIFY(doc.pagina());
            textos = doc.textosPagina(0);
        });
        auto *janela = new TfRel_Teste;
        // What ExibeRelatorio fills, stored in mixed case.
        Banda *cabecalho = janela->qr.banda(QStringLiteral("bndCabecalho"));
        cabecalho->item(QStringLiteral("qrlNomeRelatorio"))->texto = QStringLiteral("Livro de Registro Específico");
        cabecalho->item(QStringLiteral("qrlNomeEmpresa"))->texto = Estabelecimento.NomPessoa;
        // With no rows and PermiteVazio unset, printing shows exactly one "Informação" dialog and
        // never reaches the visualizer.
        janela->actImprimirExecute();
        QCOMPARE(previas, 0);
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("Informação"));
        QCOMPARE(dialogs.lastText(), TfForm_Rel_Modelo::MsgNenhumRegistro);

        janela->PermiteVazio = true;
        // With PermiteVazio set, even the empty report reaches the preview.
        janela->actImprimirExecute();
        QCOMPARE(previas, 1);
        janela->memDados.adiciona({QStringLiteral("Clonazepam 2mg")});
        janela->actImprimirExecute();
        QCOMPARE(previas, 2);
        // The header fields were stored in mixed case and come out upper case. The emission text
        // ends in two spaces, so the match must be exact.
        QVERIFY(textos.contains(QStringLiteral("QUIVAREL v5.58 - Modulo:Rel_019")));
        QVERIFY(textos.contains(QStringLiteral("LIVRO DE REGISTRO ESPECÍFICO")));
        QVERIFY(textos.contains(QStringLiteral("FARMÁCIA SÃO JOÃO LTDA")));
        QVERIFY(textos.contains(QStringLiteral("Emissão:01/02/2024 09:15:00  ")));
        QVERIFY(textos.contains(QStringLiteral("Pág:1")));
        QVERIFY(textos.contains(QStringLiteral("Clonazepam 2mg")));
        delete janela;
    }

    // A query that fails says so once, keeps the SQL in PastaSistema and ends the run.
    void consultaQueFalha()
    {
        // FixtureDb provides the database and the data folder where erro.sql is expected.
        FixtureDb fx;
        ScriptedDialogs dialogs;
        int previas = 0;
        TfForm_Rel_Modelo::setVisualizador([&](QWidget *, Documento &) { ++previas; });
        auto *janela = new TfForm_Rel_Modelo(nullptr, QStringLiteral("fRel_001"));
        const QString sql = QStringLiteral("SELECT * FROM tabela_que_nao_existe WHERE x = ?");
        QVERIFY(!janela->AbreConsulta(janela->qryDados, sql, {1}));
        // After the failed query, printing shows no preview and adds no second dialog: the only
        // text is the error raised by AbreConsulta, and the SQL with its parameter is written to
        // erro.sql as RastroSql::texto gives it.
        janela->actImprimirExecute();
        QCOMPARE(previas, 0);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Erro QryGeral\n\r\n\r") + sql});
        QFile erro(fx.pasta().file(QStringLiteral("erro.sql")));
        QVERIFY(erro.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(erro.readAll()), RastroSql::texto(sql, {1}));

        // A later successful query prints normally, so the earlier failure does not block the
        // window.
        QVERIFY(janela->AbreConsulta(janela->qryDados, QStringLiteral("SELECT ? AS nome"), {QStringLiteral("x")}));
        janela->actImprimirExecute();
        QCOMPARE(previas, 1);
        delete janela;
    }

    void progressoDeCincoEmCinco()
    {
        // ultimo is passed by reference and records the last percentage shown, as the trace of the
        // expected values shows. 0 gives "" and 3 gives nothing. 5 gives "5%", and 7 gives nothing
        // because it is less than 5 past 5. 12 gives "12%", and 100 gives "" again.
        int ultimo = 0;
        QStringList painel;
        for (int p : {0, 3, 5, 7, 12, 100})
            painel << TQRStandardPreview::textoProgresso(p, ultimo).value_or(QStringLiteral("-"));
        QCOMPARE(painel, (QStringList{"", "-", "5%", "-", "12%", ""}));
    }

    void previaPaginasTeclasEZoom()
    {
        TempPastaSistema pasta;
        // 200 rows of 20 pixels are enough for at least three pages, which the page-key checks
        // below rely on.
        Lista lista(200);
        Documento doc(&lista.r);
        TQRStandardPreview preview(nullptr, &doc);
        // Before building, the status panel reads MsgProcessando, Print is disabled and
        // fit-to-width is the zoom mode.
        QCOMPARE(preview.painel(2), TQRStandardPreview::MsgProcessando);
        QVERIFY(!acao(&preview, "Print")->isEnabled());
        QVERIFY(acao(&preview, "ZoomToWidth")->isChecked());
        preview.ShowPreview();
        // Constroi builds every page before returning, so the page count is final from here on.
        preview.Constroi();
        QVERIFY(preview.concluido());
        const int n = doc.contagem();
        QVERIFY(n >= 3);
        const QString de = QStringLiteral(" de ") + QString::number(n);
        QCOMPARE(preview.painel(1), QStringLiteral("Página 1") + de);

        struct Tecla { int key; Qt::KeyboardModifiers mod; int pagina; };
        // PageDown and PageUp move one page, Ctrl with them jumps to the last or first page, and
        // Home and End do the same. Each step is checked against the panel text "Página k de n".
        for (const Tecla &t : {Tecla{Qt::Key_PageDown, {}, 2}, Tecla{Qt::Key_PageDown, Qt::ControlModifier, n},
                               Tecla{Qt::Key_PageUp, {}, n - 1}, Tecla{Qt::Key_Home, {}, 1}, Tecla{Qt::Key_End, {}, n},
                               Tecla{Qt::Key_PageUp, Qt::ControlModifier, 1}}) {
            QTest::keyClick(preview.QRPreview, Qt::Key(t.key), t.mod);
            QCOMPARE(preview.painel(1), QStringLiteral("Página %1").arg(t.pagina) + de);
        }

        acao(&preview, "Zoom100")->trigger();
        QCOMPARE(preview.QRPreview->zoom(), 100);
        acao(&preview, "ZoomIn")->trigger();
        // Zoom moves in steps of 8: 100 becomes 108 on ZoomIn, and two ZoomOut steps give 92. Any
        // manual zoom unchecks all three fit modes.
        QCOMPARE(preview.QRPreview->zoom(), 108);
        for (const char *nome : {"ZoomFit", "Zoom100", "ZoomToWidth"})
            QVERIFY(!acao(&preview, nome)->isChecked());
        acao(&preview, "ZoomOut")->trigger();
        acao(&preview, "ZoomOut")->trigger();
        QCOMPARE(preview.QRPreview->zoom(), 92);
        acao(&preview, "ZoomToWidth")->trigger();
        QVERIFY(acao(&preview, "ZoomToWidth")->isChecked() && !acao(&preview, "Zoom100")->isChecked());
        preview.resize(700, 500);
        // QTRY is needed because the new size, and the zoom recomputed for it, arrive through
        // events.
        QTRY_COMPARE(preview.QRPreview->zoom(), preview.QRPreview->zoomLargura());
    }

    // The preview opens maximised, and the size it returns to when restored (or when the window
    // manager does not maximise it) is its whole one, not what its toolbar alone needs.
    void previaAbreInteira()
    {
        TempPastaSistema pasta;
        Lista lista(5);
        Documento doc(&lista.r);
        TQRStandardPreview preview(nullptr, &doc);
        preview.ShowPreview();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.windowState().testFlag(Qt::WindowMaximized));
        // The restored size is 1024x700, reduced to the screen's available area on smaller
        // screens.
        QCOMPARE(preview.normalGeometry().size(),
                 QSize(1024, 700).boundedTo(preview.screen()->availableGeometry().size()));
    }

    void previaSalvaECarrega()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        Lista lista(120);
        Documento doc(&lista.r);
        TQRStandardPreview preview(nullptr, &doc);
        preview.ShowPreview();
        preview.Constroi();
        const QString salvo = pasta.file(QStringLiteral("lista"));
        dialogs.answerFile(salvo);
        acao(&preview, "SaveReport")->trigger();
        // SaveReport appends ".qrp" to the chosen name.
        QVERIFY(QFile::exists(salvo + QStringLiteral(".qrp")));

        dialogs.answerFile(salvo + QStringLiteral(".qrp"));
        acao(&preview, "LoadReport")->trigger();
        QCOMPARE(preview.paginas()->contagem(), doc.contagem());
        QCOMPARE(preview.painel(1), QStringLiteral("Página 1 de %1").arg(doc.contagem()));
        // A loaded report can be printed but does not allow page setup.
        QVERIFY(!acao(&preview, "PrintSetup")->isEnabled());
        QVERIFY(acao(&preview, "Print")->isEnabled());

        QFile estragado(pasta.file(QStringLiteral("estragado.qrp")));
        QVERIFY(estragado.open(QIODevice::WriteOnly));
        estragado.write("não é um relatório");
        estragado.close();
        dialogs.clear();
        dialogs.answerFile(estragado.fileName());
        // Two file answers are queued, one for each of the two loads below: a file that is not a
        // saved report, then a path that does not exist.
        dialogs.answerFile(pasta.file(QStringLiteral("sumiu.qrp")));
        acao(&preview, "LoadReport")->trigger();
        acao(&preview, "LoadReport")->trigger();
        const QStringList textos = dialogs.texts();
        // Each failed load adds two texts, and the second of each pair is the error message.
        QCOMPARE(textos.size(), 4);
        QVERIFY(textos[1].contains(QStringLiteral("não é um relatório salvo pelo QUIVAREL")));
        QCOMPARE(textos[3], QStringLiteral("O arquivo não existe."));
        QCOMPARE(preview.paginas()->contagem(), doc.contagem());   // the loaded report stays
    }

    void fecharDuranteConstrucaoPergunta()
    {
        ScriptedDialogs dialogs;
        // 20000 rows make the build long enough for the zero-delay timer to fire while Constroi is
        // still running, which means Constroi processes events while it builds.
        Lista lista(20000);
        Documento doc(&lista.r);
        TQRStandardPreview preview(nullptr, &doc);
        preview.ShowPreview();
        // The confirmation asked when closing mid-build is answered yes in advance.
        dialogs.answerConfirm(true);
        QTimer::singleShot(0, &preview, [&preview] { acao(&preview, "ExitButton")->trigger(); });
        preview.Constroi();
        // The interruption question is asked exactly once. The build stops with the document
        // unprepared, and the dialog ends as Rejected.
        QCOMPARE(dialogs.texts(), QStringList{TQRStandardPreview::MsgInterromper});
        QVERIFY(!doc.preparado());
        QVERIFY(!preview.concluido());
        QCOMPARE(preview.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include that follows is required
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestRelatorios)
#include "tst_relatorios.moc"
