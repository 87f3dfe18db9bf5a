/*
 * Drives the medicine register, the DCB and substance-list registers, and the DCB, ICD-10, product
 * and product-entry pickers through their widgets, then checks the database rows and the messages
 * shown. Each test starts from a fresh FixtureDb that init seeds with an establishment, a DCB
 * coded 90001 and two products with stocked batches. cleanup closes every open window, then drops
 * services, the fake server, the dialogs and the database in that order. Message boxes go through
 * ScriptedDialogs: tests read what was shown with lastText and texts, and any answer
 * (answerConfirm, answerChoose) is queued before the call that asks.
 */
#include "frame/Configuracao.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/settings/IniFile.h"
#include "registers/Produto.h"
#include "registers/windows/uCad_DCB.h"
#include "registers/windows/uCad_Lista_Substancia.h"
#include "registers/windows/uCad_Produto.h"
#include "registers/windows/uLocalizarCID.h"
#include "registers/windows/uLocalizarDCB.h"
#include "registers/windows/uLocalizarProduto.h"
#include "registers/windows/uLocalizarProdutoEntrada.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

// The medicine, DCB and list registers and the pickers, driven as the user drives them.
class TestProdutoJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Recreated in every init, so each test reads only the messages its own steps produced.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Created only by remoteLookUp and null in every other test; reset in cleanup after
    // ReiniciaServicos.
    std::unique_ptr<FakeHttpServer> m_servidor;
    // SEQ_PRODUTO keys returned by the fixture in init; tests compare them as qint64 with what the
    // pickers hand back.
    int m_alprazolam = 0;
    int m_amoxicilina = 0;

    // Sends a tab-reason FocusOut straight to the widget so its leave-the-field handling runs,
    // such as the DCB code lookup, without a shown window or a real focus change.
    static void sai(QWidget *w)
    {
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &saida);
    }

    // Opens the register, starts a new record and fills everything but the therapeutic class, so a
    // save is refused until a class is chosen; the blanks around the description check that saving
    // trims it to CLONAZEPAM.
    TfCad_Produto *novoProduto(const QString &registro)
    {
        auto *w = TfCad_Produto::Abre(nullptr);
        w->actNovoExecute();
        w->qryEdicao->setFieldValue("NUM_REG_MIN_SAUDE", registro);
        w->qryEdicao->setFieldValue("DES_PRODUTO", " CLONAZEPAM ");
        w->qryEdicao->setFieldValue("DES_APRESENTACAO", "2 MG X 30");
        w->qryEdicao->setFieldValue("COD_UNIDADE_MEDIDA", 1);
        return w;
    }

    // PRODUTO's row count, taken before and after an action to show that a refused save or a
    // filled-in remote answer wrote nothing.
    int produtos() { return m_fx->db().scalar("SELECT count(*) FROM PRODUTO").toInt(); }

private slots:
    // Runs before every test. The three DCB codes are deleted first so 00012 and 00000 are known
    // to be absent and 90001 holds only the inserted row. In the stock rows the last argument is
    // the quantity: alprazolam has L1 at 0 and L2 at 4, amoxicilina A1 at 3, which gives the three
    // rows, the zero batch and the sums the picker tests expect.
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.datInventario = QDate(2026, 1, 1)});
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        Usuario.NomPessoa = "Ana";
        m_fx->db().exec("DELETE FROM DCB WHERE COD_DCB IN ('00012', '90001', '00000')");
        m_fx->insere("DCB", {{"COD_DCB", "90001"}, {"DES_DCB", "AAA ALPRAZOLAM TESTE"}, {"SIT_CANCELADO", "N"}});
        m_alprazolam = m_fx->produto("ALPRAZOLAM", "1.0001.0001.001-1", "2", {{"COD_BARRA", "7890000000001"}});
        m_amoxicilina = m_fx->produto("AMOXICILINA", "1.0002.0002.002-2", "1", {{"COD_BARRA", "7890000000002"}});
        m_fx->estoque(m_alprazolam, "L1", 2026, 1, 0);
        m_fx->estoque(m_alprazolam, "L2", 2026, 1, 4);
        m_fx->estoque(m_amoxicilina, "A1", 2026, 1, 3);
    }
    // SitDistribuidor is a global that distributorMode sets, so it is put back here for the tests
    // that follow.
    void cleanup()
    {
        fechaJanelasAbertas();
        ReiniciaServicos();
        m_servidor.reset();
        m_dialogs.reset();
        m_fx.reset();
        Estabelecimento.SitDistribuidor = false;
    }

    // ---- DCB and ICD-10 pickers ----

    void dcbPickerPositionsAndChooses()
    {
        // CodigoInicial positions the list on that code when Prepara runs; typing in the name box
        // then moves the current row to the first description starting with the typed text, case
        // aside.
        TfLocalizarDCB picker;
        picker.CodigoInicial = "90001";
        picker.Prepara();
        QCOMPARE(picker.Escolhido().codigo, QString("90001"));
        QTest::keyClicks(picker.edtNome, "aaa alp");
        QCOMPARE(picker.Escolhido().descricao, QString("AAA ALPRAZOLAM TESTE"));
        // Return in the name box accepts the current row with Resultado 1.
        QTest::keyClick(picker.edtNome, Qt::Key_Return);
        QCOMPARE(picker.Resultado, 1);
        QCOMPARE(picker.Escolhido().codigo, QString("90001"));
        // Accepting also stores the picker's width under its section of the configuration.
        QVERIFY(Configuracao::abre().valueExists(Configuracao::SecLocalizarDcb, "WIDTH"));

        TfLocalizarDCB outro;
        outro.CodigoInicial = "00012"; // does not exist: the first row
        outro.Prepara();
        // recNo is zero-based, so 0 here is the first row the unknown code leaves current.
        QCOMPARE(outro.qryLista->recNo(), 0);
        QTest::keyClick(outro.grdLista, Qt::Key_Escape);
        // Escape on the grid closes without a choice, Resultado 2.
        QCOMPARE(outro.Resultado, 2);
    }

    void cidPickerCodePrefixAndSort()
    {
        // Both codes are removed first so the inserted pair are the only rows with them.
        m_fx->db().exec("DELETE FROM CID10 WHERE COD_CID IN ('Z990', 'Z991')");
        m_fx->insere("CID10", {{"COD_CID", "Z990"}, {"DES_CID", "Zzz segunda"}});
        m_fx->insere("CID10", {{"COD_CID", "Z991"}, {"DES_CID", "Zzz primeira"}});
        TfLocalizarCID picker;
        // The blanks around the initial code are trimmed before positioning.
        picker.CodigoInicial = " Z991 ";
        picker.Prepara();
        QCOMPARE(picker.Escolhido().codigo, QString("Z991"));
        // Sorted by code the same row stays current, now after Z990.
        picker.grdLista->horizontalHeader()->sectionClicked(1);
        QCOMPARE(picker.Escolhido().codigo, QString("Z991"));
        // With recNo zero-based, Z991's row index equals the number of codes below it; if the
        // table held 300 codes under Z991, recNo would be 300.
        QCOMPARE(picker.qryLista->recNo(),
                 m_fx->db().scalar("SELECT count(*) FROM CID10 WHERE COD_CID < 'Z991'").toInt());
        // Then a letter and a digit find the first code that starts with them.
        QTest::keyClicks(picker.edtCodigo, "B0");
        QCOMPARE(picker.Escolhido().codigo.left(2), QString("B0"));
        // The expected code is read from the same table so the check holds whatever ICD-10 list
        // the fixture ships.
        const QString primeiro =
            m_fx->db().scalar("SELECT min(COD_CID) FROM CID10 WHERE COD_CID LIKE 'B0%'").toString();
        QCOMPARE(picker.Escolhido().codigo, primeiro);
        // Enter on the grid accepts just as Return in the name box does.
        QTest::keyClick(picker.grdLista, Qt::Key_Enter);
        QCOMPARE(picker.Resultado, 1);
    }

    // ---- Product pickers ----

    void barCodeSkipsBatchesAtZero()
    {
        // Sentido S with movement SPT is an exit; with zero-stock batches shown the list has 3
        // rows: alprazolam L1 (0) and L2 (4), and amoxicilina A1 (3).
        TfLocalizarProduto picker;
        picker.Sentido = "S";
        picker.TipoMovimento = "SPT";
        picker.chkMostrarSemEstoque->setChecked(true);
        QVERIFY(picker.Prepara());
        QCOMPARE(picker.qryProduto->recordCount(), 3);
        // A batch at zero cannot be chosen by an exit.
        picker.Escolhe();
        QCOMPARE(picker.Resultado, 2);
        // The bar code matches both alprazolam batches; Return passes over L1 at zero and accepts
        // L2 with its 4 units.
        QTest::keyClicks(picker.edtCodigoBarra, "7890000000001");
        QTest::keyClick(picker.edtCodigoBarra, Qt::Key_Return);
        QCOMPARE(picker.Resultado, 1);
        const ProdutoEscolhido p = picker.Escolhido();
        QCOMPARE(p.SEQ_PRODUTO, qint64(m_alprazolam));
        QCOMPARE(p.NUM_LOTE, QString("L2"));
        QCOMPARE(p.ESTOQUE.toInt(), 4);
    }

    void namePositioningAndInitialRow()
    {
        TfLocalizarProduto picker;
        picker.Sentido = "S";
        picker.SeqProdutoInicial = m_amoxicilina;
        // The initial batch is given in lower case and still lands on A1.
        picker.NumLoteInicial = "a1";
        QVERIFY(picker.Prepara());
        QCOMPARE(picker.Escolhido().NUM_LOTE, QString("A1"));
        QTest::keyClicks(picker.edtNome, "alp");
        QCOMPARE(picker.Escolhido().SEQ_PRODUTO, qint64(m_alprazolam));
        // Digits typed in the registration box position by registration: 10002 reaches
        // 1.0002.0002.002-2, amoxicilina's.
        QTest::keyClicks(picker.edtRegistro, "10002");
        QCOMPARE(picker.Escolhido().SEQ_PRODUTO, qint64(m_amoxicilina));
        QTest::keyClick(picker.edtNome, Qt::Key_Return);
        QCOMPARE(picker.Resultado, 1);
    }

    void substringSearch()
    {
        TfLocalizarProduto picker;
        picker.Sentido = "S";
        picker.TipoReceituario = "1";
        QVERIFY(picker.Prepara());
        // With any-position search the hint label shows, and the list is filled only on Return,
        // matching the text anywhere in the name.
        picker.chkQualquerPosicao->setChecked(true);
        QVERIFY(picker.lblDica->isVisibleTo(&picker));
        // An empty text leaves the list closed.
        QTest::keyClick(picker.edtNome, Qt::Key_Return);
        QVERIFY(!picker.qryProduto->isOpen());
        picker.edtNome->setText("xicilina");
        QTest::keyClick(picker.edtNome, Qt::Key_Return);
        // xicilina matches inside AMOXICILINA; finding rows does not choose one, so Resultado
        // stays 2.
        QCOMPARE(picker.qryProduto->recordCount(), 1);
        QCOMPARE(picker.Resultado, 2);
        // Nothing found: the message, then the window closes with Resultado 2.
        picker.show();
        SignalWaiter fechou(&picker, &QDialog::finished);
        picker.edtNome->setText("nada");
        QTest::keyClick(picker.edtNome, Qt::Key_Return);
        // MensagemListaProdutoVazia takes the prescription type, here the picker's 1.
        QCOMPARE(m_dialogs->lastText(), MensagemListaProdutoVazia("1"));
        fechou.waitUntil(1, QStringLiteral("the picker closed after the message"));
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.Resultado, 2);
    }

    void saleExplanationAndExpirySetting()
    {
        IniFile ini = Configuracao::abre();
        // The setting is written before the picker is built, since the checkbox and column 3
        // already reflect it before Prepara.
        ini.writeBool(Configuracao::SecLocalizarProduto, Configuracao::KeyMostrarDataValidade, true);
        {
            TfLocalizarProduto picker;
            picker.Sentido = "S";
            // SPV is a sale; with prescription type 5 the list keeps only amoxicilina and an
            // explanation naming ANTIMICROBIANO is shown.
            picker.TipoMovimento = "SPV";
            picker.TipoReceituario = "5";
            picker.DesTipoReceituario = "Receita Antimicrobiano em 2 vias";
            QVERIFY(picker.chkMostrarValidade->isChecked());
            QVERIFY(!picker.grdProdutos->isColumnHidden(3));
            QVERIFY(picker.Prepara());
            QVERIFY(picker.lblExplicacao->isVisibleTo(&picker));
            QVERIFY(picker.lblExplicacao->text().contains("ANTIMICROBIANO"));
            QCOMPARE(picker.qryProduto->recordCount(), 1);
            picker.reject();
        }
        // The block has ended the picker's life, so this reads the setting as it stands after the
        // picker is gone.
        QVERIFY(Configuracao::abre().readBool(Configuracao::SecLocalizarProduto, Configuracao::KeyMostrarDataValidade));
        TfLocalizarProduto perda;
        perda.Sentido = "S";
        // For SPP, zero-stock batches cannot be asked for: the box is disabled and the 2 rows are
        // L2 and A1, without L1 at zero.
        perda.TipoMovimento = "SPP";
        perda.Prepara();
        QVERIFY(!perda.chkMostrarSemEstoque->isEnabled());
        QCOMPARE(perda.qryProduto->recordCount(), 2);
    }

    void entryPickerHandsBackTheSum()
    {
        // A third batch L3 with 6 makes alprazolam's batches sum 0 + 4 + 6 = 10, the quantity the
        // entry picker hands back along with the unit's description.
        m_fx->estoque(m_alprazolam, "L3", 2026, 1, 6);
        TfLocalizarProdutoEntrada picker;
        picker.SeqProdutoInicial = m_alprazolam;
        QVERIFY(picker.Prepara());
        QTest::keyClick(picker.grdProdutos, Qt::Key_Return);
        QCOMPARE(picker.Resultado, 1);
        const ProdutoEntradaEscolhido p = picker.Escolhido();
        QCOMPARE(p.SEQ_PRODUTO, qint64(m_alprazolam));
        QCOMPARE(p.QTD_ESTOQUE.toInt(), 10);
        QCOMPARE(p.DES_UNIDADE_MEDIDA, QString("Caixa(s)"));
    }

    // ---- Medicine register ----

    // At the smallest main window the bar code shows whole, the laboratory list shows a name and the
    // caption's hint when there is no laboratory does not squeeze it.
    void barCodeAndLaboratoryFit()
    {
        auto *w = novoProduto("1.0009.0009.009-9");
        w->resize(800, 560);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::keyClicks(w->fldCodBarra, "7891234567895");
        // The box's inner width must exceed the pixel width of the 13 typed digits in its own
        // font, so no digit is cut off.
        QVERIFY(w->fldCodBarra->contentsRect().width()
                > w->fldCodBarra->fontMetrics().horizontalAdvance("7891234567895"));
        // Lower and upper bounds: the list wide enough for a name, the caption never wider than
        // 260.
        QVERIFY(w->fldLaboratorio->width() >= 200);
        QVERIFY(w->lblLaboratorio->width() <= 260);
    }

    void newMedicineIsSavedWithItsRules()
    {
        auto *w = novoProduto("1.0009.0009.009-9");
        // A new record starts with SIT_BMPO N, no class and the empty-DCB caption.
        QCOMPARE(w->qryEdicao->fieldByName("SIT_BMPO").toString(), QString("N"));
        QVERIFY(w->qryEdicao->fieldByName("TIP_CLASSE_TERAPEUTICA").isNull());
        QCOMPARE(w->lblDesDcb->text(), TextoDcbVazio);
        // No class chosen yet.
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), MsgInformeClasse);
        // Antimicrobial shows the prolonged-use box; special control hides it and sets class 2,
        // the value saved below.
        w->rbAntimicrobiano->click();
        QVERIFY(w->chkUsoProlongado->isVisibleTo(w));
        w->rbControleEspecial->click();
        QVERIFY(!w->chkUsoProlongado->isVisibleTo(w));
        // "12" becomes 00012, which does not exist: the box is emptied.
        QTest::keyClicks(w->fldCodDcb, "12");
        // Leaving the box pads 12 to 00012 and looks it up; init deleted that code, so the field
        // becomes null.
        sai(w->fldCodDcb);
        QVERIFY(w->qryEdicao->fieldByName("COD_DCB").isNull());
        // keyClicks appends to the text, so the box is cleared before the next code.
        w->fldCodDcb->clear();
        QTest::keyClicks(w->fldCodDcb, "90001");
        sai(w->fldCodDcb);
        QCOMPARE(w->lblDesDcb->text(), QString("AAA ALPRAZOLAM TESTE"));
        // Saved row: description trimmed, DCB 90001, class 2, SEQ_TIPO_PRODUTO 1 and
        // SIT_USO_PROLONGADO N.
        QVERIFY(w->actGravarExecute());
        QSqlQuery q =
            m_fx->db().exec("SELECT DES_PRODUTO, COD_DCB, TIP_CLASSE_TERAPEUTICA, SEQ_TIPO_PRODUTO, SIT_USO_PROLONGADO "
                            "FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = '1.0009.0009.009-9'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("CLONAZEPAM"));
        QCOMPARE(q.value(1).toString(), QString("90001"));
        QCOMPARE(q.value(2).toString(), QString("2"));
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), QString("N"));
    }

    void saveRefusals_data()
    {
        // Each row is a registration the save must refuse with its exact message: one amoxicilina
        // already holds, whose message names that product and its presentation, and one with 12
        // digits.
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("duplicate")
            << "1.0002.0002.002-2"
            << "Número de registro 1.0002.0002.002-2 já cadastrado para o produto AMOXICILINA 10 MG "
               "COM CT BL X 30";
        QTest::newRow("12 digits") << "1.0009.0009.009-" << MsgRegistro13Digitos;
    }
    void saveRefusals()
    {
        QFETCH(QString, registro);
        QFETCH(QString, mensagem);
        auto *w = novoProduto(registro);
        // The class is set so the registration is the only reason left to refuse.
        w->qryEdicao->setFieldValue("TIP_CLASSE_TERAPEUTICA", "2");
        const int antes = produtos();
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), mensagem);
        // A refused save leaves the record in edit mode and the table's row count unchanged.
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(produtos(), antes);
    }

    void lockAfterMovementAndDeleteRefusal()
    {
        // A purchase item is written for alprazolam; amoxicilina gets only a loss.
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora", "11222333000181");
        m_fx->item(m_fx->nota("EPC", fornecedor, QDate(2026, 1, 5), QDate(2026, 1, 5)), m_alprazolam, "L2", 5);
        m_fx->perda(m_amoxicilina, "A1", 1, QDate(2026, 1, 6));
        auto *w = TfCad_Produto::Abre(nullptr);
        w->EditarRegistro(m_alprazolam);
        w->actAlterarExecute();
        // isEnabledTo the edit tab checks the fields' own enabled state, whatever the tab's
        // visibility.
        QVERIFY(!w->fldNumRegMinSaude->isEnabledTo(w->abaEdicao));
        QVERIFY(!w->fldCodUnidadeMedida->isEnabledTo(w->abaEdicao));
        // The lock message carries the user name set in init.
        QCOMPARE(m_dialogs->lastText(), MensagemBloqueioProduto("Ana"));
        w->actCancelarExecute();
        // Cancel enables the locked fields again.
        QVERIFY(w->fldNumRegMinSaude->isEnabledTo(w->abaEdicao));
        // Only a loss: nothing is locked, but the product cannot be deleted.
        w->EditarRegistro(m_amoxicilina);
        m_dialogs->clear();
        w->actAlterarExecute();
        QVERIFY(w->fldNumRegMinSaude->isEnabledTo(w->abaEdicao));
        w->actCancelarExecute();
        // The delete is refused for a product with a loss, and the row is still there.
        w->actExcluirExecute();
        QCOMPARE(m_dialogs->lastText(), MsgProdutoReferenciado);
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_amoxicilina}).toInt(), 1);
    }

    // The registration box is masked and starts with the literal "1": after Novo (which puts the
    // focus in it) the digits typed fill it from its first free position.
    void registrationTakesTypingAfterNovo()
    {
        auto *w = TfCad_Produto::Abre(nullptr);
        // The window must be shown and exposed for focus to land in the registration box.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->actNovoExecute();
        // Focus and cursor are polled because they need not be in place when actNovoExecute
        // returns.
        waitFor([&] { return w->fldNumRegMinSaude->hasFocus(); },
                QStringLiteral("the focus on the registration after Novo"));
        QVERIFY(w->fldNumRegMinSaude->hasFocus());
        waitFor([&] { return w->fldNumRegMinSaude->cursorPosition() == 0; },
                QStringLiteral("the registration's cursor at its start"));
        QCOMPARE(w->fldNumRegMinSaude->cursorPosition(), 0);
        QTest::keyClicks(w->fldNumRegMinSaude, "234567890123");
        // Twelve digits after the literal 1 make 13: 1, 2345, 6789, 012 and 3.
        QCOMPARE(w->fldNumRegMinSaude->displayText(), QString("1.2345.6789.012-3"));
        // Cancel drops the new record before the window closes.
        w->actCancelarExecute();
        w->close();
    }

    void remoteLookUp()
    {
        // Responses are enqueued before each click, one per request that click makes.
        m_servidor = std::make_unique<FakeHttpServer>();
        m_servidor->apontaServicos(3000);
        Configuracao::carregaServicos();
        CarregaConfiguracaoServicos();
        DefinePausasValidacao(0, 0);
        // Lookups are made only while online; this is turned off at the end, since cleanup leaves
        // it.
        Sistema.Online = true;
        auto *w = TfCad_Produto::Abre(nullptr);
        w->actNovoExecute();

        // Already registered: only the message.
        w->qryEdicao->setFieldValue("NUM_REG_MIN_SAUDE", "1.0001.0001.001-1");
        w->btnPesquisarRemotoClick();
        QVERIFY(m_dialogs->lastText().startsWith(MsgCodigoMsJaExiste + "\n\r\n\rALPRAZOLAM"));
        // A registration already in PRODUTO stops with the message before any request.
        QCOMPARE(m_servidor->requestCount(), 0);

        // Found by the maker without a unit: filled in, not saved.
        m_servidor->enqueue(FakeHttpServer::fixture("servicos/getMedicamento.xml"));
        w->qryEdicao->setFieldValue("NUM_REG_MIN_SAUDE", "1.0497.1234.001-9");
        // The confirmation the lookup asks for is answered before the click.
        m_dialogs->answerConfirm(true);
        const int antes = produtos();
        w->btnPesquisarRemotoClick();
        // Without a unit the answer fills the record but leaves it editing and unsaved.
        QCOMPARE(w->qryEdicao->fieldByName("DES_PRODUTO").toString(), QString("CLONAZEPAM"));
        QCOMPARE(w->qryEdicao->fieldByName("COD_BARRA").toString(), QString("7896004712345"));
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(produtos(), antes);
        w->actCancelarExecute();

        // With a unit: saved at once (the class still chosen by the user).
        w->actNovoExecute();
        // The class is chosen first: the maker's answer never carries it, as makersAnswerMapping
        // in the rules tests shows.
        w->rbControleEspecial->click();
        w->qryEdicao->setFieldValue("NUM_REG_MIN_SAUDE", "1.0497.1234.002-7");
        m_servidor->enqueue(FakeHttpServer::fixture("servicos/getMedicamento_com_unidade.xml"));
        m_dialogs->answerConfirm(true);
        w->btnPesquisarRemotoClick();
        // With a unit the product is saved at once, with unit 2 from the answer.
        QCOMPARE(produtos(), antes + 1);
        QCOMPARE(m_fx->db()
                     .scalar("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = '1.0497.1234.002-7'")
                     .toInt(),
                 2);

        // Unknown to the maker: ANVISA is asked.
        w->actNovoExecute();
        w->qryEdicao->setFieldValue("NUM_REG_MIN_SAUDE", "2.0000.0000.000-1");
        // Two responses are queued: the maker's not-found answer, then the ANVISA validation
        // reply.
        m_servidor->enqueue(FakeHttpServer::fixture("servicos/getMedicamento_desconhecido.xml"));
        m_servidor->enqueue(FakeHttpServer::fixture("servicos/validar_ms_objeto.json"));
        w->btnPesquisarRemotoClick();
        QCOMPARE(w->qryEdicao->fieldByName("DES_PRODUTO").toString(), QString("CALMAZEPAM"));
        // The validation sets SIT_ANVISA S; its success message comes before the final
        // found-product message.
        QCOMPARE(w->qryEdicao->fieldByName("SIT_ANVISA").toString(), QString("S"));
        QVERIFY(m_dialogs->texts().contains(
            "Medicamento foi validado com SUCESSO!\n\rEle poderá ser movimentado normalmente"));
        QCOMPARE(m_dialogs->lastText(), QString("Produto encontrado: \n\rCALMAZEPAM 0,5 MG COM CT BL X 20"));
        Sistema.Online = false;
    }

    void searchTab()
    {
        // An incomplete registration, 11 digits, for the red colour below.
        m_fx->produto("D'ÁVILA XAROPE", "1.0003.0003.00", "2");
        auto *w = TfCad_Produto::Abre(nullptr);
        // Lower case with apostrophe and accent still finds D'ÁVILA XAROPE.
        w->lkDES_PRODUTO->setText("d'ávila");
        w->actPesquisarExecute();
        QCOMPARE(w->qryPesquisa->recordCount(), 1);
        // A registration without 13 digits is drawn in red; the class is shown by its name.
        const QModelIndex nome = w->modeloPesquisa->index(0, 0);
        QCOMPARE(w->modeloPesquisa->data(nome, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(w->modeloPesquisa->data(w->modeloPesquisa->index(0, 5), Qt::DisplayRole).toString(),
                 QString("2 - Sujeito a controle especial"));
        w->lkDES_PRODUTO->clear();
        // The class filter at index 1 leaves only AMOXICILINA, the one product seeded with class
        // 1.
        w->igTIP_CLASSE_TERAPEUTICA->setCurrentIndex(1);
        w->actPesquisarExecute();
        QCOMPARE(w->qryPesquisa->recordCount(), 1);
        QCOMPARE(w->qryPesquisa->fieldByName("DES_PRODUTO").toString(), QString("AMOXICILINA"));
        // A 13-digit registration gets no foreground colour at all.
        QVERIFY(!w->modeloPesquisa->data(w->modeloPesquisa->index(0, 0), Qt::ForegroundRole).isValid());
    }

    void markingTab()
    {
        auto *w = TfCad_Produto::Abre(nullptr);
        // Opening the marking tab shows the backup warning; the list holds the 2 seeded products.
        w->pgControl->setCurrentWidget(w->abaMarcar);
        QCOMPARE(m_dialogs->lastText(), MsgBackupMarcacao);
        QCOMPARE(w->qryMarcar->recordCount(), 2);
        w->edtFiltroNome->setText("ALPRA");
        // Filters apply on this call; chavesFiltradas gives the keys they keep.
        w->aplicaFiltrosMarcacao();
        QCOMPARE(w->chavesFiltradas(), QList<qint64>{m_alprazolam});
        m_dialogs->answerChoose(0); // closed: no change
        w->chkMarcarBmpo->click();
        // With choice 0 the click is undone and the box stays unchecked.
        QVERIFY(!w->chkMarcarBmpo->isChecked());
        // Choice 1 marks only the filtered keys, so alprazolam is the one product with SIT_BMPO S.
        m_dialogs->answerChoose(1);
        w->chkMarcarBmpo->click();
        QCOMPARE(m_fx->db().scalar("SELECT group_concat(SEQ_PRODUTO) FROM PRODUTO WHERE SIT_BMPO = 'S'").toString(),
                 QString::number(m_alprazolam));
        // A double click on a flag cell toggles it.
        w->alternaMarca(0, "SIT_BMPO");
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PRODUTO WHERE SIT_BMPO = 'S'").toInt(), 0);
        // The backup warning is shown once per window.
        m_dialogs->clear();
        w->pgControl->setCurrentWidget(w->abaEdicao);
        // Leaving the tab and coming back does not show the warning again.
        w->pgControl->setCurrentWidget(w->abaMarcar);
        QVERIFY(!m_dialogs->texts().contains(MsgBackupMarcacao));
    }

    void defaultValuesActOnlyOnYesAndWhole()
    {
        QFile f(m_fx->pasta().file(ArquivoScriptPadrao));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("UPDATE PRODUTO SET SIT_RMNRA = 'S'\nUPDATE PRODUTO SET NADA = 1\n");
        f.close();
        auto *w = TfCad_Produto::Abre(nullptr);
        QVERIFY(!w->btnValorPadrao->isHidden());
        // Choice 0 declines and runs nothing; choice 1 runs the script.
        m_dialogs->answerChoose(0);
        w->btnValorPadraoClick();
        m_dialogs->answerChoose(1);
        w->btnValorPadraoClick();
        QVERIFY(m_dialogs->lastText().startsWith("Erro na linha 2: UPDATE PRODUTO SET NADA = 1"));
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PRODUTO WHERE SIT_RMNRA = 'S'").toInt(), 0);
        // The button stays available after a failed run.
        QVERIFY(!w->btnValorPadrao->isHidden());
    }

    void distributorMode()
    {
        // Put back by cleanup.
        Estabelecimento.SitDistribuidor = true;
        auto *w = novoProduto("1.0009.0009.009-9");
        // In distributor mode the class choice is hidden and the class is saved as 2.
        QVERIFY(w->rgClasseTerapeutica->isHidden());
        QCOMPARE(w->chkBmpo->text(), QString("Lista A1 e A2"));
        w->chkRmnra->click();
        // Clicking BMPO after RMNRA leaves RMNRA at N; the saved concatenation is class, BMPO,
        // RMNRA, giving 2SN.
        w->chkBmpo->click();
        QCOMPARE(w->qryEdicao->fieldByName("SIT_RMNRA").toString(), QString("N"));
        QVERIFY(w->actGravarExecute());
        QCOMPARE(m_fx->db()
                     .scalar("SELECT TIP_CLASSE_TERAPEUTICA || SIT_BMPO || SIT_RMNRA FROM PRODUTO WHERE "
                             "NUM_REG_MIN_SAUDE = '1.0009.0009.009-9'")
                     .toString(),
                 QString("2SN"));
    }

    void presetFromTheInvoiceImport()
    {
        // The preset fields are set before Abrir so the new record takes them; the record may not
        // be editing when Abrir returns, hence the wait.
        auto *w = new TfCad_Produto;
        w->NovoCodBarra = "7891234567890";
        w->NovoDesProduto = "NOVO";
        w->NovoCodUnidadeMedida = 2;
        w->Abrir("Medicamento", "PRODUTO", "SEQ_PRODUTO", "VW_PRODUTO", false, "fldNumRegMinSaude");
        waitFor([&] { return w->qryEdicao->isEditing(); }, QStringLiteral("the new record the preset opens"));
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(w->qryEdicao->fieldByName("COD_BARRA").toString(), QString("7891234567890"));
        QCOMPARE(w->qryEdicao->fieldByName("COD_UNIDADE_MEDIDA").toInt(), 2);
    }

    // Opened modally to fix an invoice's medicine, on a screen too short for its fields, the register
    // still shows its class choice whole (it was squeezed to a sliver whose options could not be read).
    void modalShowsTheClassChoiceWhole()
    {
        auto *w = new TfCad_Produto;
        // The window has no parent, so it is deleted when the handler's reject closes it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->NovoCodBarra = "7891234567890";
        w->NovoDesProduto = "NOVO";
        w->NovoAoMostrar = true;
        int alturaClasse = -1, necessaria = 0;
        ModalDriver modais;
        // The handler runs on the modal window while Abrir blocks; it records the class group's
        // height and its minimum size hint, then rejects so Abrir returns.
        modais.on<TfCad_Produto>(w->objectName(), [&](TfCad_Produto *p) {
            alturaClasse = p->rgClasseTerapeutica->height();
            necessaria = p->rgClasseTerapeutica->minimumSizeHint().height();
            p->reject();
        });
        w->Abrir("Medicamento", "PRODUTO", "SEQ_PRODUTO", "VW_PRODUTO", true, "fldNumRegMinSaude");
        // A failure prints both heights.
        QVERIFY2(alturaClasse >= necessaria, qPrintable(QString("%1 < %2").arg(alturaClasse).arg(necessaria)));
    }

    // ---- DCB and list registers ----

    void smallRegisters()
    {
        auto *dcb = TfCad_DCB::Abre(nullptr);
        dcb->actNovoExecute();
        // A new DCB record defaults to list A1.
        QCOMPARE(dcb->qryEdicao->fieldByName("COD_LISTA_SUBSTANCIA").toString(), QString("A1"));
        dcb->qryEdicao->setFieldValue("DES_DCB", "SEM CODIGO");
        // Saved without a code, it is stored as 00000, what CodigoDcbCadastro gives for an empty
        // entry.
        QVERIFY(dcb->actGravarExecute());
        QCOMPARE(m_fx->db().scalar("SELECT DES_DCB FROM DCB WHERE COD_DCB = '00000'").toString(),
                 QString("SEM CODIGO"));

        auto *lista = TfCad_Lista_Substancia::Abre(nullptr);
        lista->actNovoExecute();
        QTest::keyClicks(lista->fldCodLista, "x9");
        // The list code is upper-cased as it is typed.
        QCOMPARE(lista->fldCodLista->text(), QString("X9"));
        lista->qryEdicao->setFieldValue("DES_LISTA_SUBSTANCIA", "Lista de teste");
        lista->qryEdicao->setFieldValue("SEQ_TIPO_RECEITUARIO", 2);
        QVERIFY(lista->actGravarExecute());
        QCOMPARE(m_fx->db()
                     .scalar("SELECT SEQ_TIPO_RECEITUARIO FROM LISTA_SUBSTANCIA WHERE COD_LISTA_SUBSTANCIA = 'X9'")
                     .toInt(),
                 2);
        lista->actPesquisarExecute();
        const QModelIndex i = lista->modeloPesquisa->index(0, 2);
        // Column 2 of the search model shows a text for the saved list.
        QVERIFY(!lista->modeloPesquisa->data(i, Qt::DisplayRole).toString().isEmpty());
    }
};

// QTEST_MAIN builds a widget application, which these windows need.
QTEST_MAIN(TestProdutoJanelas)
#include "tst_produto_janelas.moc"
