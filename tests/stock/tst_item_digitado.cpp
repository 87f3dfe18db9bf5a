/*
 * Checks that each movement window with an item panel asks before dropping an item being typed
 * into, and that leaving never changes the books. `init` builds the fixture database with one
 * product, the people involved and a saved one-item note for each window key. It also sets up a
 * main window whose `QMdiArea` is registered with `Tform_modelo`. The data function crosses six
 * window keys with nine cases. Each row opens the window through `abre`, edits its note, opens a
 * new or saved item, maybe types a quantity, scripts the answer, acts, then compares the
 * questions, the item's state and a dump of the books taken before acting.
 */
#include "LedgerTestSupport.h"

#include "frame/CadastroModelo.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "registers/windows/uLocalizarProduto.h"
#include "registers/windows/uLocalizarProdutoEntrada.h"
#include "stock/Estoque.h"
#include "stock/windows/uCad_Entrada_Compra.h"
#include "stock/windows/uCad_Entrada_Transferencia.h"
#include "stock/windows/uCad_Saida.h"
#include "stock/windows/uCad_Saida_Venda.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The open item of every movement window with an item panel (the purchase and transfer entries, the
// transfer exit, the return and the distributor's sale, the sale on prescription), opened in the
// work area as the program opens it and typed into as the user types: Esc over the item, Sair and
// the window's close box, each answered both ways. Nothing typed goes without a question, "Não"
// keeps it as typed, and the books never change.
class TestItemDigitado : public QObject
{
    Q_OBJECT

public:
    // The three ways of leaving the item; `Q_ENUM` registers the type with the meta-object system
    // so it can be a `QTest` data column.
    enum class Acao { Esc, Sair, CaixaFechar };
    Q_ENUM(Acao)

private:
    std::unique_ptr<FixtureDb> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    QPointer<QWidget> m_principal;
    QMdiArea *m_area = nullptr;
    int m_produto = 0;
    QMap<QString, int> m_notas; // per window, a saved note of one item

    Database &db() { return m_fx->db(); }

    // Maps a window key to its window's `Abre`; any key not matched, "SPV" among them, opens the
    // sale on prescription. The keys are those of `m_notas`.
    TfCad_Modelo *abre(const QString &janela)
    {
        if (janela == "EPC")
            return TfCad_Entrada_Compra::Abre(nullptr);
        if (janela == "EPT")
            return TfCad_Entrada_Transferencia::Abre(nullptr);
        if (janela == "SPT")
            return TfCad_Saida_Transferencia::Abre(nullptr);
        if (janela == "SPD")
            return TfCad_Saida_Devolucao::Abre(nullptr);
        if (janela == "SPV distribuidor")
            return TfCad_Saida_Venda_Distribuidor::Abre(nullptr);
        return TfCad_Saida_Venda::Abre(nullptr);
    }
    // The item panel's parts the test works: its record, "Novo Item", the grid and the quantity box.
    struct Painel
    {
        Dataset *item;
        QAbstractButton *novo;
        QTableView *grade;
        QLineEdit *quantidade;
    };
    // Casts are tried in order: purchase entry, then `TfCad_Saida`, and anything else is taken as
    // `TfCad_Saida_Venda`, whose quantity box is `fldQtdFornecida`.
    static Painel painel(TfCad_Modelo *w)
    {
        if (auto *e = qobject_cast<TfCad_Entrada_Compra *>(w))
            return {e->qryProdutoNf, e->btnNovoItem, e->grideMovimentacao, e->fldQuantidade};
        if (auto *s = qobject_cast<TfCad_Saida *>(w))
            return {s->qryProdutoNf, s->btnNovoItem, s->grdItens, s->fldQuantidade};
        auto *v = qobject_cast<TfCad_Saida_Venda *>(w);
        return {v->qryProdutoNf, v->btnNovoItem, v->grideMovimentacao, v->fldQtdFornecida};
    }
    // The close box on the title bar of the window's frame in the work area, clicked.
    static void clicaCaixaFechar(QMdiSubWindow *moldura)
    {
        // A title-bar style option mirroring the frame's flags, state, title and bar height, so
        // `subControlRect` returns the close button where the style draws it.
        QStyleOptionTitleBar barra;
        barra.initFrom(moldura);
        barra.subControls = QStyle::SC_All;
        barra.titleBarFlags = moldura->windowFlags();
        barra.titleBarState = int(moldura->windowState());
        barra.text = moldura->windowTitle();
        barra.rect =
            QRect(0, 0, moldura->width(), moldura->style()->pixelMetric(QStyle::PM_TitleBarHeight, &barra, moldura));
        const QPoint x = moldura->style()
                             ->subControlRect(QStyle::CC_TitleBar, &barra, QStyle::SC_TitleBarCloseButton, moldura)
                             .center();
        QTest::mouseMove(moldura, moldura->rect().center()); // from elsewhere, as a pointer comes
        QTest::mouseMove(moldura, x);
        QTest::mouseClick(moldura, Qt::LeftButton, {}, x);
    }

private slots:
    void init()
    {
        // Fixed clock; the inventory date (31 Jan) and the notes' date (2 Mar) both fall before
        // this "today".
        Clock::set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_fx->estabelecimento({.datInventario = QDate(2026, 1, 31)});
        Tform_modelo::setLarguraTela(1280);
        // `MIN` makes the pick deterministic when several units of type 'M' exist.
        const QVariant unidade =
            db().scalar("SELECT MIN(COD_UNIDADE_MEDIDA) FROM UNIDADE_MEDIDA WHERE TIP_UNIDADE_MEDIDA = 'M'");
        m_produto = m_fx->produto("Clonazepam", "1.0023.0081.002-0", "2", {{"COD_UNIDADE_MEDIDA", unidade}});
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora Sul", "04252011000110");
        const int filial = m_fx->pessoa("FIL", "Filial Centro", "11444777000161");
        const int medico =
            m_fx->pessoa("MED", "Dra. Ana", {}, {{"NUM_DOCUMENTO", "12345"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}});
        const int cliente =
            m_fx->pessoa("CLI", "Silvia Souza", "52998224725",
                         {{"NUM_DOCUMENTO", "123"}, {"SEQ_TIPO_DOCUMENTO", 2}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}});
        // 50 units of batch L1, so each saved note's item of 2 from L1 has stock behind it once
        // `RecalculaEstoque` runs after the notes.
        m_fx->inventario(m_produto, "L1", 50);
        const QDate dia(2026, 3, 2);
        // Saves one note per window key with one item of 2 units of L1. The key differs from the
        // note type only for the distributor's sale, which is also SPV, with the supplier as
        // client.
        const auto nota = [&](const QString &janela, const QString &tipo, int pessoa, const QVariantMap &extra = {}) {
            m_notas[janela] = m_fx->nota(tipo, pessoa, dia, dia, extra);
            m_fx->item(m_notas[janela], m_produto, "L1", 2);
        };
        nota("EPC", "EPC", fornecedor);
        nota("EPT", "EPT", filial);
        nota("SPT", "SPT", filial);
        nota("SPD", "SPD", filial);
        nota("SPV distribuidor", "SPV", fornecedor, {{"NUM_PESSOA_CLIENTE", fornecedor}});
        nota("SPV", "SPV", medico, {{"NUM_PESSOA_CLIENTE", cliente}, {"SEQ_TIPO_RECEITUARIO", 2}, {"NUM_NF", "SP1"}});
        RecalculaEstoque(0);
        // The program's main window: its work area holds the movement windows.
        m_principal = new QWidget;
        m_principal->resize(1320, 760);
        m_area = new QMdiArea(m_principal);
        m_area->setGeometry(0, 0, 1300, 740);
        // The test expects the windows to open as children of this area (`isMdiChild` is checked).
        Tform_modelo::janelaPrincipal().janela = m_principal;
        Tform_modelo::janelaPrincipal().areaMdi = m_area;
        m_principal->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_principal));
    }
    void cleanup()
    {
        fechaJanelasAbertas(); // the main window too
        // Cleared so no later test reaches the main window closed just above.
        Tform_modelo::janelaPrincipal() = {};
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
        // Set per row for the distributor's sale, so it is put back here.
        Estabelecimento.SitDistribuidor = false;
    }

    void itemAbertoNaoSePerdeSemPergunta_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<Acao>("acao");
        QTest::addColumn<bool>("novo");        // a new item (the picker's batch), else the saved one opened
        QTest::addColumn<QString>("digitado"); // typed into its quantity; empty: nothing
        QTest::addColumn<bool>("descarta");    // the answer to the question
        struct Caso
        {
            const char *nome;
            Acao acao;
            bool novo;
            const char *digitado;
            bool descarta;
        };
        const Caso casos[] = {
            {"Esc, novo, nada digitado", Acao::Esc, true, "", true},
            {"Esc, novo, digitado, Não", Acao::Esc, true, "7", false},
            {"Esc, novo, digitado, Sim", Acao::Esc, true, "7", true},
            {"Esc, aberto, digitado, Não", Acao::Esc, false, "7", false},
            {"Sair, novo, nada digitado", Acao::Sair, true, "", true},
            {"Sair, novo, digitado, Não", Acao::Sair, true, "7", false},
            {"Sair, aberto, digitado, Sim", Acao::Sair, false, "7", true},
            {"fechar, aberto, digitado, Não", Acao::CaixaFechar, false, "7", false},
            {"fechar, novo, digitado, Sim", Acao::CaixaFechar, true, "7", true},
        };
        // 6 windows × 9 cases gives 54 rows, each named "window: case".
        for (const char *janela : {"EPC", "EPT", "SPT", "SPD", "SPV distribuidor", "SPV"})
            for (const Caso &c : casos)
                QTest::addRow("%s: %s", janela, c.nome)
                    << QString::fromLatin1(janela) << c.acao << c.novo << QString::fromLatin1(c.digitado) << c.descarta;
    }
    void itemAbertoNaoSePerdeSemPergunta()
    {
        QFETCH(QString, janela);
        QFETCH(Acao, acao);
        QFETCH(bool, novo);
        QFETCH(QString, digitado);
        QFETCH(bool, descarta);
        // Set before `abre`, so the distributor's sale row opens with the flag on.
        Estabelecimento.SitDistribuidor = janela == "SPV distribuidor";
        QPointer<TfCad_Modelo> w = abre(janela);
        QVERIFY(w && w->isMdiChild());
        QPointer<QMdiSubWindow> moldura = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        // The note must be in edit for its item panel to open an item.
        w->EditarRegistro(m_notas[janela]);
        QVERIFY(w->qryEdicao->isEditing());
        // Activation is restored because Esc is later sent to `QApplication::focusWidget()`.
        QApplication::setActiveWindow(m_principal);
        QVERIFY(QTest::qWaitForWindowActive(m_principal));
        const Painel p = painel(w);
        if (novo) {
            // Answers the product picker, whichever of the two kinds the window shows, by
            // choosing; exactly one picker must appear.
            ModalDriver picker;
            picker.on<TfLocalizarProdutoEntrada>("fLocalizarProdutoEntrada", [](auto *l) { l->Escolhe(); });
            picker.on<TfLocalizarProduto>("fLocalizarProduto", [](auto *l) { l->Escolhe(); });
            QTest::mouseClick(p.novo, Qt::LeftButton);
            QCOMPARE(picker.seen().size(), 1);
            QApplication::setActiveWindow(m_principal); // back from the picker
            QVERIFY(QTest::qWaitForWindowActive(m_principal));
        } else {
            // A saved item is opened by a click and a double click on the grid's first row.
            const QPoint linha = p.grade->visualRect(p.grade->model()->index(0, 0)).center();
            QTest::mouseClick(p.grade->viewport(), Qt::LeftButton, {}, linha);
            QTest::mouseDClick(p.grade->viewport(), Qt::LeftButton, {}, linha);
        }
        QVERIFY(p.item->isEditing());
        QCOMPARE(p.item->fieldByName("SEQ_PRODUTO").toInt(), m_produto);
        // Kept to compare later when nothing is typed and the item stays open.
        const QString mostrado = p.quantidade->text();
        if (!digitado.isEmpty()) {
            p.quantidade->setFocus();
            p.quantidade->selectAll();
            QTest::keyClicks(p.quantidade, digitado);
            QCOMPARE(p.quantidade->text(), digitado);
        }
        // The books are snapshotted after the item is opened and before acting; they must match at
        // the end.
        const QStringList livros = booksDump(db());
        // Cleared so only the action's questions are compared; `answerConfirm` scripts the reply.
        m_dialogs->clear();
        m_dialogs->answerConfirm(descarta);

        switch (acao) {
        // Esc goes to whichever widget holds focus: the quantity box when something was typed.
        case Acao::Esc: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        case Acao::Sair: QTest::mouseClick(w->btnSair, Qt::LeftButton); break;
        case Acao::CaixaFechar: clicaCaixaFechar(moldura); break;
        }

        // A question comes only when something was typed, and never for Esc in the sale on
        // prescription. For example, "Esc, novo, nada digitado" expects none, while "Sair, novo,
        // digitado, Não" expects one `MsgDescartaAlteracoes`.
        const bool pergunta = !digitado.isEmpty() && !(acao == Acao::Esc && janela == "SPV");
        const QString texto =
            acao == Acao::Esc ? CadastroModelo::MsgDescartaDigitacao : CadastroModelo::MsgDescartaAlteracoes;
        QCOMPARE(m_dialogs->texts(), pergunta ? QStringList{texto} : QStringList());
        // Sair and the close box end the window when the user agreed or nothing was asked;
        // `QTRY_VERIFY` polls because the window and its frame go away only once events run.
        if (acao != Acao::Esc && (descarta || !pergunta)) {
            QTRY_VERIFY(w.isNull() && moldura.isNull());
        } else {
            // The window stays; Esc drops the item when nothing was typed or the user agreed (the sale's
            // Esc leaves its item alone), "Não" keeps it as typed.
            QVERIFY(!w.isNull() && w->isVisible());
            // The item stays in edit always for the sale's Esc, otherwise only when asked and
            // answered "Não". For example, EPC "Esc, novo, digitado, Sim" gives `pergunta` true
            // and `descarta` true, so `mantido` is false; `BotoesOcultos` must follow the same
            // value.
            const bool mantido = janela == "SPV" && acao == Acao::Esc ? true : pergunta && !descarta;
            QCOMPARE(p.item->isEditing(), mantido);
            QCOMPARE(w->BotoesOcultos, mantido);
            if (mantido)
                QCOMPARE(p.quantidade->text(), digitado.isEmpty() ? mostrado : digitado);
            // Whatever happens to the item, the note itself stays in edit.
            QVERIFY(w->qryEdicao->isEditing());
        }
        // In every row, whether the window closed or not, the books match the snapshot.
        QCOMPARE(booksDump(db()), livros);
    }
};

QTEST_MAIN(TestItemDigitado)
#include "tst_item_digitado.moc"
