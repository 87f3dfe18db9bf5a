/*
 * Drives the program's windows and dialogs through Qt Test: confirmation and message boxes, the
 * base window's sizing and Esc handling, field formatting and edit colours, Qt's translated texts,
 * and the file dialogs' columns, typed names and settings. Modal dialogs block inside the call
 * that shows them, so each test first registers a ModalDriver handler keyed by object name. The
 * handler runs when the dialog opens, records what it sees, then answers or closes it. The test
 * asserts, after the call returns, on the values the handler captured. Tform_modelo keeps static
 * state that the cleanup slot resets after every test function.
 */
#include "frame/windows/uFormMensagem.h"
#include "frame/windows/uForm_Modelo.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/TColorEdit.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {
// Runs `f` on the next message box the driver sees open.
void quandoAberta(ModalDriver &janelas, std::function<void(TformMensagem *)> f)
{
    // Only a widget whose object name is formMensagem triggers f, cast to TformMensagem.
    janelas.on<TformMensagem>(QStringLiteral("formMensagem"), f);
}
} // namespace

class TestFormModelo : public QObject
{
    Q_OBJECT

private slots:
    void confirmationBoxDefaultsToNao_data()
    {
        QTest::addColumn<int>("key"); // the key pressed in the box; 0 clicks "Sim"
        QTest::addColumn<bool>("expected");
        // Enter and Esc both answer no because Não is the default button; only clicking Sim gives
        // true.
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Sim") << 0 << true;
    }
    void confirmationBoxDefaultsToNao()
    {
        QFETCH(int, key);
        QFETCH(bool, expected);
        QtDialogs dialogs;
        QStringList captions;
        QString defaultCaption;
        // The plain box has no object name.
        ModalDriver janelas;
        // A plain QMessageBox is matched by an empty object name. The handler records every button
        // caption and the default one before answering.
        janelas.on<QMessageBox>(QString(), [&](QMessageBox *box) {
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            defaultCaption = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (key == 0) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("Sim"))
                        b->click();
            } else {
                QTest::keyClick(box, Qt::Key(key));
            }
        });
        QCOMPARE(dialogs.confirm(QStringLiteral("Confirmação"), QStringLiteral("Excluir?")), expected);
        // Exactly one dialog opened, and it had no object name.
        QCOMPARE(janelas.seen(), QStringList{QString()});
        // Sorting makes the comparison independent of the order the style lays the buttons out in.
        captions.sort();
        QCOMPARE(captions, QStringList({QStringLiteral("Não"), QStringLiteral("Sim")}));
        QCOMPARE(defaultCaption, QStringLiteral("Não"));
    }

    // A box breaks the text around an address, never inside it.
    void addressesAreNeverBroken()
    {
        const QString texto =
            QStringLiteral("Falha ao conectar em https://127.0.0.1:8443/quivarelweb/servico.asmx agora.");
        // The shown text differs from the input only by U+2060, the Unicode word joiner, which
        // forbids a line break where it stands.
        const QString mostrado = EnderecosInteiros(texto);
        QCOMPARE(QString(mostrado).remove(QChar(0x2060)), texto);
        QTextLayout layout(mostrado, QApplication::font());
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(opcao);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine())
            l.setLineWidth(90);
        layout.endLayout();
        QVERIFY(layout.lineCount() > 2);
        // inicio is the address's first character, the h after ' em ', and fim is the space before
        // 'agora'. A line may start at or before inicio or after fim, so none starts inside the
        // address.
        const int inicio = int(mostrado.indexOf(u'h', mostrado.indexOf(QStringLiteral(" em ")) + 1));
        const int fim = int(mostrado.indexOf(QStringLiteral(" agora")));
        for (int i = 0; i < layout.lineCount(); ++i) {
            const int comeco = layout.lineAt(i).textStart();
            QVERIFY2(comeco <= inicio || comeco > fim, qPrintable(QString::number(comeco)));
        }
    }

    void cleanup()
    {
        // Runs after each test function. It resets the forced screen width and the main-window
        // hooks so one test's settings never reach the next.
        Tform_modelo::setLarguraTela(0);
        Tform_modelo::janelaPrincipal() = {};
    }

    void scalePercent_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("percentual");
        // The expected values fit the width over 1024 as a percentage, capped at 100 and rounded
        // half to even. 800 gives 78.125, so 78; 640 gives 62.5, so 62; 1023 gives 99.9, so 100.
        QTest::newRow("1024") << 1024 << 100;
        QTest::newRow("1920") << 1920 << 100;
        QTest::newRow("800") << 800 << 78;
        QTest::newRow("640 half to even") << 640 << 62;
        QTest::newRow("1023") << 1023 << 100;
    }
    void scalePercent()
    {
        QFETCH(int, largura);
        QFETCH(int, percentual);
        QCOMPARE(Tform_modelo::percentualEscala(largura), percentual);
    }

    void registerWindowsFitTheMainWindowOnSmallScreens()
    {
        QWidget principal;
        // The main window is 780 by 560 with a 150-pixel sidebar. On an 800-pixel screen the
        // register window is expected at 780 less 180, so 600 wide with that as its minimum, and
        // 540 high. It must also call the hook that hides the navigator panel.
        principal.resize(780, 560);
        Tform_modelo::janelaPrincipal().janela = &principal;
        Tform_modelo::janelaPrincipal().larguraBarraLateral = [] { return 150; };
        bool ocultou = false;
        Tform_modelo::janelaPrincipal().ocultarPainelNavegador = [&] { ocultou = true; };

        Tform_modelo::setLarguraTela(800);
        QPointer<Tform_modelo> cad = new Tform_modelo(nullptr, "fCad_Produto");
        cad->show();
        QCOMPARE(cad->width(), 780 - 180);
        QCOMPARE(cad->minimumWidth(), 600);
        QCOMPARE(cad->height(), 540);
        QVERIFY(ocultou);
        cad->close();
        waitForDeletion(cad); // closing destroys the window

        Tform_modelo::setLarguraTela(1280);
        Tform_modelo outra(nullptr, "fCad_Produto");
        // At 1280 the window keeps the size it is given. Delete-on-close is turned off so closing
        // never deletes this stack object.
        outra.setAttribute(Qt::WA_DeleteOnClose, false);
        outra.resize(700, 500);
        outra.show();
        QCOMPARE(outra.size(), QSize(700, 500));
    }

    void escClosesTheWindow()
    {
        Tform_modelo::setLarguraTela(1280);
        QPointer<Tform_modelo> w = new Tform_modelo(nullptr, "fTeste");
        // The edit sits on pnlDados and takes focus, so the key events reach the window through a
        // focused child.
        auto *edit = new QLineEdit(w->pnlDados);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        edit->setFocus();
        // The Esc that closed a drop-down list or a context menu was pressed there: its release
        // here leaves the window open.
        QTest::keyRelease(edit, Qt::Key_Escape);
        // Pending events are processed so that any close triggered by the release would already
        // have happened.
        QCoreApplication::processEvents();
        QVERIFY(!w.isNull() && w->isVisible());
        // A full press and release closes the window. Because it deletes on close, waitForDeletion
        // waits for the QPointer to clear.
        QTest::keyClick(edit, Qt::Key_Escape);
        waitForDeletion(w);
    }

    void messageBoxAnswers_data()
    {
        QTest::addColumn<QString>("nao");
        QTest::addColumn<QString>("talvez");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        // Answers are 1 for Sim, 2 for Não, 3 for the third button and 0 when the box is simply
        // closed. Esc answers 2 even when only Sim is shown.
        QTest::newRow("esc, only Sim shown") << ""
                                             << ""
                                             << "esc" << 2;
        QTest::newRow("enter") << "Não"
                               << ""
                               << "enter" << 1;
        QTest::newRow("esc press on the box") << "Não"
                                              << ""
                                              << "escpress" << 2;
        QTest::newRow("talvez button") << "Não"
                                       << "Depois"
                                       << "talvez" << 3;
        QTest::newRow("nao button") << "Não"
                                    << "Depois"
                                    << "nao" << 2;
        QTest::newRow("closed") << "Não"
                                << ""
                                << "close" << 0;
    }
    void messageBoxAnswers()
    {
        QFETCH(QString, nao);
        QFETCH(QString, talvez);
        QFETCH(QString, action);
        QFETCH(int, answer);
        TformMensagem box;
        ModalDriver janelas;
        // An empty caption hides its button. Esc and Enter are sent only as key releases to wb1,
        // while escpress sends just a press to the box itself; both must give the same answer.
        quandoAberta(janelas, [&](TformMensagem *b) {
            QCOMPARE(b->btnNao->isVisible(), !nao.isEmpty());
            QCOMPARE(b->btnTalvez->isVisible(), !talvez.isEmpty());
            if (action == "esc")
                QTest::keyRelease(b->wb1, Qt::Key_Escape);
            else if (action == "enter")
                QTest::keyRelease(b->wb1, Qt::Key_Return);
            else if (action == "escpress")
                QTest::keyPress(b, Qt::Key_Escape);
            else if (action == "talvez")
                b->btnTalvez->click();
            else if (action == "nao")
                b->btnNao->click();
            else
                b->reject();
        });
        // Exibir shows the box modally and returns the answer once the handler acts.
        QCOMPARE(box.Exibir("Pergunta", 0, 0, "Atenção", "Sim", nao, talvez), answer);
    }

    // Three long captions in a row would be wider than the screen: they are stacked, each whole.
    void longCaptionsAreStackedWithinTheScreen()
    {
        // A 1366 screen is too narrow for three long captions side by side. The box must stack
        // them, stay within 1366 and keep each button inside its own width.
        Tform_modelo::setLarguraTela(1366);
        ModalDriver janelas;
        TformMensagem box;
        int largura = 0;
        QList<QRect> botoes;
        quandoAberta(janelas, [&](TformMensagem *b) {
            largura = b->width();
            for (QPushButton *p : {b->btnSim, b->btnNao, b->btnTalvez})
                botoes << QRect(p->mapTo(b, QPoint(0, 0)), p->size());
            b->btnTalvez->click();
        });
        QCOMPARE(box.Exibir("Possui alguma movimentação pendente?", 730, 0, "Importação Inventário",
                            "Não, todas as movimentações foram transmitidas e aceitas. Quero importar agora.",
                            "Sim, possuo movimentação pendente de TRANSMISSÃO para Anvisa.",
                            "Sim, possuo movimentação pendente de ACEITAÇÃO da Anvisa"),
                 3);
        // The width is reset before the checks, since a failing check returns early; cleanup
        // resets it as well.
        Tform_modelo::setLarguraTela(0);
        QVERIFY2(largura <= 1366, qPrintable(QString::number(largura)));
        for (const QRect &r : botoes) {
            QVERIFY(r.left() >= 0 && r.right() < largura);
        }
        // The longest caption is drawn whole, in the buttons' own font.
        QFont negrito = QApplication::font();
        negrito.setBold(true);
        negrito.setPixelSize(16);
        QVERIFY(QFontMetrics(negrito).horizontalAdvance(
                    QStringLiteral("Não, todas as movimentações foram transmitidas e aceitas. Quero importar agora."))
                < botoes[0].width());
        // Strictly increasing tops mean the three buttons form a column.
        QVERIFY(botoes[0].top() < botoes[1].top() && botoes[1].top() < botoes[2].top());
    }

    void messageBoxGrowsToItsTextUpTo600()
    {
        ModalDriver janelas;
        TformMensagem curta;
        int alturaCurta = 0;
        quandoAberta(janelas, [&](TformMensagem *b) {
            alturaCurta = b->height();
            b->btnSim->click();
        });
        curta.Exibir("Uma linha", 500, 120, "Atenção", "Sim", "Não", "");
        // One line of text keeps the requested 120 height, and the caption becomes the window
        // title.
        QCOMPARE(alturaCurta, 120);
        QCOMPARE(curta.windowTitle(), QString("Atenção"));

        QString longo;
        // Two hundred lines separated by \n\r would be far taller than 600, so the height is
        // capped at 600. Each \n\r pair is shown as a single line break.
        for (int i = 0; i < 200; ++i)
            longo += QString("linha %1\n\r").arg(i);
        TformMensagem alta;
        int altura = 0;
        QString html;
        quandoAberta(janelas, [&](TformMensagem *b) {
            altura = b->height();
            html = b->wb1->toPlainText();
            b->btnSim->click();
        });
        alta.Exibir(longo, 500, 120, "Atenção", "Sim", "Não", "");
        QCOMPARE(altura, 600);
        QVERIFY(html.contains("linha 0\nlinha 1\n"));
        // montaHtml turns the \n\r pair into a single <br>.
        QVERIFY(TformMensagem::montaHtml("a\n\rb").contains("a<br>b"));
    }

    void buttonsInARowOrAColumn()
    {
        ModalDriver janelas;
        TformMensagem box;
        QRect sim, nao;
        quandoAberta(janelas, [&](TformMensagem *b) {
            sim = b->btnSim->geometry();
            nao = b->btnNao->geometry();
            b->btnSim->click();
        });
        box.Exibir("x", 500, 150, "", "Sim", "Não", "", 0, 1, 3, 1);
        // In this call the buttons sit in a row. The rightmost ends 10 pixels inside the 500-pixel
        // width, and the two are 2 pixels apart.
        QCOMPARE(nao.right(), 500 - 10 - 1);
        QCOMPARE(sim.right() + 2 + 1, nao.left());

        TformMensagem coluna;
        quandoAberta(janelas, [&](TformMensagem *b) {
            sim = b->btnSim->geometry();
            nao = b->btnNao->geometry();
            b->btnSim->click();
        });
        coluna.Exibir("x", 500, 250, "", "Sim", "Não", "", 0, 1, 3, 2);
        // In this call they form a column starting at (2, 4), 2 pixels apart vertically. Each is
        // 490 wide, which is 500 less 10.
        QCOMPARE(sim.topLeft(), QPoint(2, 4));
        QCOMPARE(nao.top(), sim.bottom() + 1 + 2);
        QCOMPARE(sim.width(), 490);
    }

    void colorEditAndStyling()
    {
        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("t.dat"), Database::OpenMode::CreateIfMissing);
        // The table holds one row with an integer key, text, a CALC_ real, a date and a plain
        // real, so each formatting rule has a column to act on.
        db->execScript("CREATE TABLE T (ID INTEGER PRIMARY KEY, NOME TEXT, CALC_TOTAL REAL, DAT_X DATETIME, VAL REAL);"
                       "INSERT INTO T VALUES (1, 'a', 2, '2024-01-31 00:00:00', 3.5)");
        Dataset ds;
        ds.setDatabase(db.get());
        ds.setSql("SELECT * FROM T");
        ds.setUpdateTable("T", "ID");
        ds.open();
        // The date column gets an edit mask and shows as 31/01/2024. VAL shows two decimals, and
        // the integer key keeps its plain form.
        Tform_modelo::FormatarCamposDataSet(ds);
        QCOMPARE(ds.field("DAT_X").editMask, QString("99/99/9999;1; "));
        QCOMPARE(ds.displayText("DAT_X"), QString("31/01/2024"));
        QCOMPARE(ds.displayText("VAL"), QString("3.50"));
        QCOMPARE(ds.displayText("ID"), QString("1"));

        QWidget container;
        FieldBinder binder(&ds);
        auto *nome = new TColorEdit(&container);
        auto *calc = new TColorEdit(&container);
        auto *soLeitura = new QLineEdit(&container);
        soLeitura->setReadOnly(true);
        // The NOME edit is coloured white and the CALC_TOTAL one grey. The read-only edit bound to
        // VAL turns greyed, disabled and out of focus, and the unbound edit is given a height of
        // 22.
        binder.bind(nome, "NOME");
        binder.bind(calc, "CALC_TOTAL");
        binder.bind(soLeitura, "VAL");
        auto *outro = new QLineEdit(&container);
        Tform_modelo::FormatarControles(&container);
        QCOMPARE(nome->cor(), QColor(Qt::white));
        QCOMPARE(calc->cor(), QColor(232, 232, 232));
        QCOMPARE(soLeitura->palette().color(QPalette::Base), QColor(239, 239, 239));
        QVERIFY(!soLeitura->isEnabled());
        QCOMPARE(soLeitura->focusPolicy(), Qt::NoFocus);
        QCOMPARE(outro->height(), 22);

        // Focus colours need a shown, active window. QTRY_COMPARE polls because focus changes
        // arrive as events. A focused edit turns pale yellow with blue text and goes back to white
        // when focus leaves.
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        container.activateWindow();
        nome->setFocus();
        QTRY_COMPARE(nome->cor(), QColor(254, 255, 223));
        QCOMPARE(nome->palette().color(QPalette::Text), QColor(Qt::blue));
        outro->setFocus();
        QTRY_COMPARE(nome->cor(), QColor(Qt::white));
    }

    // Qt's own texts speak Portuguese once its translations are installed (as the program does at
    // start): a standard button, and the file dialog, which is Qt's own on every desktop. Last here:
    // the translations stay installed for the rest of the process.
    void qtTextsInPortuguese()
    {
        // instalaTraducoesQt must succeed, after which standard button texts are in Portuguese.
        // The & accelerator marker is stripped before comparing.
        QVERIFY(QtDialogs::instalaTraducoesQt());
        QDialogButtonBox caixa(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(caixa.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(caixa.button(QDialogButtonBox::Save)->text().remove(u'&'), QStringLiteral("Salvar"));

        QtDialogs dialogs;
        QStringList textos;
        ModalDriver janelas;
        // The handler collects every label and push-button text in the save dialog, then rejects
        // it, so saveFileName returns empty.
        janelas.on<QFileDialog>(QStringLiteral("QFileDialog"), [&](QFileDialog *dialogo) {
            for (const QLabel *l : dialogo->findChildren<QLabel *>())
                textos << l->text().remove(u'&');
            for (const QAbstractButton *b : dialogo->findChildren<QPushButton *>())
                textos << b->text().remove(u'&');
            dialogo->reject();
        });
        QTemporaryDir pasta;
        QVERIFY(dialogs
                    .saveFileName(QStringLiteral("Exportar para PDF"), pasta.filePath(QStringLiteral("rel.pdf")),
                                  QStringLiteral("Arquivos PDF (*.pdf)"))
                    .isEmpty());
        QCOMPARE(janelas.seen(), QStringList{QStringLiteral("QFileDialog")});
        for (const char *texto : {"Procurar em:", "Nome do arquivo:", "Arquivos do tipo:", "Salvar", "Cancelar"})
            QVERIFY2(textos.contains(QString::fromUtf8(texto)), qPrintable(textos.join(u'|')));

        // The list in detail: a folder's kind and its date as the program writes dates.
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("Notas")));
        // Read after creating the folder, so it matches the modification time the dialog shows,
        // down to the minute.
        const QString data = QFileInfo(pasta.filePath(QStringLiteral("Notas")))
                                 .lastModified()
                                 .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        QStringList linha;
        // Stops the first driver so only the new one handles the next dialog.
        janelas.stop();
        ModalDriver abrir;
        abrir.on<QFileDialog>(QStringLiteral("QFileDialog"), [&](QFileDialog *dialogo) {
            auto *detalhe = dialogo->findChild<QToolButton *>(QStringLiteral("detailModeButton"));
            auto *lista = dialogo->findChild<QTreeView *>(QStringLiteral("treeView"));
            if (detalhe && lista) {
                QTest::mouseClick(detalhe, Qt::LeftButton);
                QTRY_VERIFY(lista->isVisible() && lista->model()->rowCount(lista->rootIndex()) == 1);
                const QModelIndex pastaNotas = lista->model()->index(0, 0, lista->rootIndex());
                // Column 1 is left out, so the row compared holds the name, kind and date.
                for (int coluna = 0; coluna < 4; ++coluna)
                    if (coluna != 1)
                        linha << pastaNotas.siblingAtColumn(coluna).data().toString();
            }
            dialogo->reject();
        });
        QVERIFY(dialogs.openFileName(QStringLiteral("Abrir"), pasta.path(), QStringLiteral("Arquivos XML (*.xml)"))
                    .isEmpty());
        QCOMPARE(linha, (QStringList{QStringLiteral("Notas"), QStringLiteral("Pasta"), data}));
    }

    // The list in detail at the dialog's own size, to open and to save, over an NF-e's file: the size
    // and the kind in Portuguese ("KB", not "KiB"), each column as wide as what it shows and its
    // title, the date with the year, the last column without scrolling sideways, and the name
    // showing the invoice's number (the middle of the key) however narrow the screen cuts it.
    void fileDialogColumnsWhole_data()
    {
        QTest::addColumn<bool>("salvar");
        QTest::newRow("abrir") << false;
        QTest::newRow("salvar") << true;
    }
    void fileDialogColumnsWhole()
    {
        QFETCH(bool, salvar);
        QVERIFY(QtDialogs::instalaTraducoesQt());
        QTemporaryDir pasta;
        // A 5000-byte file: 5000 / 1024 is about 4.88, which shows as 4,9 KB with a decimal comma.
        const QString nome = QStringLiteral("35240612345678000190550010000012341000012345-nfe.xml");
        QFile nota(pasta.filePath(nome));
        QVERIFY(nota.open(QIODevice::WriteOnly));
        nota.write(QByteArray(5000, 'x'));
        nota.close();
        const QString data = QFileInfo(nota).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        QStringList titulos, mostrados, cortados;
        QString nomeMostrado;
        int direita = 0, visivel = 0;
        QtDialogs dialogs;
        ModalDriver janelas;
        janelas.on<QFileDialog>(QStringLiteral("QFileDialog"), [&](QFileDialog *dialogo) {
            auto *detalhe = dialogo->findChild<QToolButton *>(QStringLiteral("detailModeButton"));
            auto *lista = dialogo->findChild<QTreeView *>(QStringLiteral("treeView"));
            if (detalhe && lista) {
                QTest::mouseClick(detalhe, Qt::LeftButton);
                QTRY_VERIFY(lista->isVisible() && lista->model()->rowCount(lista->rootIndex()) == 1);
                // margem is the focus-frame margin plus one, the padding assumed on each side of a
                // cell's text.
                const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
                for (int coluna = 0; coluna < 4; ++coluna) {
                    const QModelIndex celula = lista->model()->index(0, coluna, lista->rootIndex());
                    titulos << lista->model()->headerData(coluna, Qt::Horizontal).toString();
                    mostrados << celula.data().toString();
                    const int largura = lista->visualRect(celula).width();
                    // The name column is elided to its width less the icon and four margins. Any
                    // other column counts as cut if it is narrower than its text plus two margins,
                    // or than its header's size hint.
                    if (coluna == 0) {
                        const int icone = lista->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lista);
                        nomeMostrado = lista->fontMetrics().elidedText(celula.data().toString(), lista->textElideMode(),
                                                                       largura - icone - 4 * margem);
                    } else if (largura < lista->fontMetrics().horizontalAdvance(mostrados.last()) + 2 * margem
                               || largura < lista->header()->sectionSizeHint(coluna)) {
                        cortados << titulos.last();
                    }
                    // direita ends as the right edge of the last column. It must fall inside the
                    // viewport, so no sideways scrolling is needed.
                    direita = lista->visualRect(celula).right();
                }
                visivel = lista->viewport()->width();
            }
            dialogo->reject();
        });
        const QString filtro = QStringLiteral("Arquivos XML (*.xml)");
        QVERIFY((salvar
                     ? dialogs.saveFileName(QStringLiteral("Salvar"), pasta.filePath(QStringLiteral("x.xml")), filtro)
                     : dialogs.openFileName(QStringLiteral("Abrir"), pasta.path(), filtro))
                    .isEmpty());
        QCOMPARE(titulos, (QStringList{QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
                                       QStringLiteral("Data de modificação")}));
        QCOMPARE(mostrados, (QStringList{nome, QStringLiteral("4,9 KB"), QStringLiteral("Arquivo XML"), data}));
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(u'|')));
        QVERIFY2(nomeMostrado.contains(QStringLiteral("000001234")), qPrintable(nomeMostrado));
        QVERIFY2(direita < visivel, qPrintable(QStringLiteral("%1 >= %2").arg(direita).arg(visivel)));
    }

    // A message box is as wide as its title bar needs: the caption with the program's name the
    // window manager adds, and the bar's icon and three buttons, each about as wide as the bar is high.
    void messageBoxWideEnoughForItsTitle_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("informação") << "message";
        QTest::newRow("pergunta") << "confirm";
    }
    void messageBoxWideEnoughForItsTitle()
    {
        QFETCH(QString, tipo);
        const QString nomeAntes = QApplication::applicationDisplayName();
        // A fixed display name lets the window manager's title include it. The old name is
        // restored before any check, so a failure cannot leave it changed.
        QApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));
        const QString caption = QStringLiteral("Informação");
        int largura = 0, precisa = 0;
        QtDialogs dialogs;
        ModalDriver janelas;
        janelas.on<QMessageBox>(QString(), [&](QMessageBox *box) {
            QFont negrito = box->font();
            negrito.setBold(true);
            QStyleOptionTitleBar barra;
            barra.initFrom(box);
            // The needed width is the bold caption with an em dash and the display name, plus four
            // title-bar heights: one for the icon and one for each of the three buttons.
            precisa = QFontMetrics(negrito).horizontalAdvance(caption + QStringLiteral(" \u2014 QUIVAREL"))
                      + 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, &barra, box);
            largura = box->width();
            box->reject();
        });
        if (tipo == "message")
            dialogs.message(Dialogs::Icon::Information, caption, QStringLiteral("Gravado."));
        else
            dialogs.confirm(caption, QStringLiteral("Sair?"));
        QApplication::setApplicationDisplayName(nomeAntes);
        QCOMPARE(janelas.seen(), QStringList{QString()});
        QVERIFY2(largura >= precisa, qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(precisa)));
    }

    // The save dialog names one file: the name typed goes into the folder the dialog shows, quotes
    // around it or around part of it dropped, its extension kept; untouched, the name offered.
    void saveDialogTypedName_data()
    {
        QTest::addColumn<QString>("digitado"); // empty: nothing typed
        QTest::addColumn<QString>("esperado"); // in the folder navigated to
        // Quotes around all or part of the typed name are dropped, and the typed .xls extension is
        // kept even though the filter offers .xlsx.
        QTest::newRow("aspas e extensão") << "\"Estoque GUI\".xls"
                                          << "outra/Estoque GUI.xls";
        QTest::newRow("tudo entre aspas") << "\"Estoque GUI.xls\""
                                          << "outra/Estoque GUI.xls";
        QTest::newRow("sem aspas") << "Estoque GUI.xls"
                                   << "outra/Estoque GUI.xls";
        // With nothing typed, the offered rel.xlsx in the starting folder comes back.
        QTest::newRow("o nome oferecido") << QString() << "rel.xlsx";
    }
    void saveDialogTypedName()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, esperado);
        QTemporaryDir pasta;
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("outra")));
        QtDialogs dialogs;
        ModalDriver janelas;
        janelas.on<QFileDialog>(QStringLiteral("QFileDialog"), [&](QFileDialog *dialogo) {
            if (!digitado.isEmpty()) {
                // Moving to outra before typing means the result must land in the folder shown,
                // not in the one first offered.
                dialogo->setDirectory(pasta.filePath(QStringLiteral("outra")));
                auto *nome = dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(nome);
                nome->setText(digitado);
            }
            // accept is called by name through the meta-object system, as pressing the dialog's
            // own button would do.
            QMetaObject::invokeMethod(dialogo, "accept");
        });
        const QString escolhido =
            dialogs.saveFileName(QStringLiteral("Salvar"), pasta.filePath(QStringLiteral("rel.xlsx")),
                                 QStringLiteral("Arquivos do Excel 2007 (*.xlsx)"));
        QCOMPARE(janelas.seen(), QStringList{QStringLiteral("QFileDialog")});
        QCOMPARE(escolhido, pasta.filePath(esperado));
    }

    // A file dialog keeps its history (the folders it saw) in Qt's settings: a test's are its own, so
    // the suite never writes the user's.
    void fileDialogLeavesTheUsersSettings()
    {
        const QString doUsuario = QDir::homePath() + QStringLiteral("/.config/QtProject.conf");
        // estado returns the file's modification time, or a null QDateTime when the file is
        // absent, so creating the file is detected as well as changing it.
        const auto estado = [&] {
            const QFileInfo f(doUsuario);
            return f.exists() ? f.lastModified() : QDateTime();
        };
        const QDateTime antes = estado();
        QTemporaryDir pasta;
        QtDialogs dialogs;
        ModalDriver janelas;
        janelas.on<QFileDialog>(QStringLiteral("QFileDialog"),
                                [](QFileDialog *dialogo) { QMetaObject::invokeMethod(dialogo, "accept"); });
        // Accepting without changes returns the offered path.
        QCOMPARE(dialogs.saveFileName(QStringLiteral("Salvar"), pasta.filePath(QStringLiteral("rel.pdf")),
                                      QStringLiteral("Arquivos PDF (*.pdf)")),
                 pasta.filePath(QStringLiteral("rel.pdf")));
        QCOMPARE(estado(), antes);
    }
};

QTEST_MAIN(TestFormModelo)
#include "tst_form_modelo.moc"
