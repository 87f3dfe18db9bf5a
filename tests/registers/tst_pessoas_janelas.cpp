/*
 * GUI tests that drive the person search window and the client, supplier/branch, laboratory and
 * prescriber registers with keys, clicks, and scripted or real message boxes. init builds a
 * fixture database with an establishment and four clients, one with full identity data, installs
 * ScriptedDialogs to record messages and answer confirmations, and clears the
 * PesquisaNome/PesquisaCpfCnpj hand-over globals. cleanup closes every form window and runs posted
 * deletions before dropping dialogs and database. AreaDeTrabalho builds a top-level widget with a
 * side-bar button and an MDI area and registers them as the main window, so registers open as MDI
 * children as they do from the side bar.
 */
#include "access/RegrasPessoas.h"
#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/QtDialogs.h"
#include "registers/Pessoas.h"
#include "registers/windows/uCad_Cliente.h"
#include "registers/windows/uCad_Laboratorio.h"
#include "registers/windows/uCad_Medico.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/Estoque.h"
#include "stock/LedgerTestSupport.h"
#include "testsupport/ArquivoMovimento.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The person registers and the person search as the user drives them.
class TestPessoasJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Recreated in init; tecladoComCaixaReal swaps in real dialogs and puts this one back when it
    // ends.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Id of the seeded client with identity data, the record the duplicate and delete tests aim
    // at.
    int m_silvia = 0;
    // The SP state code, read from UF in init and used as issuing state.
    QVariant m_sp;

    // Runs a scalar count with bound values; the tests use it to check what a save or delete left
    // in the table.
    int conta(const QString &sql, const QVariantList &valores = {})
    {
        return m_fx->db().scalar(sql, valores).toInt();
    }
    // The row of the search list the grid stands on.
    static QString nomeAtual(const TfPesquisaPessoa &w)
    {
        // Row -1 means the grid has no current row, which gives an empty name instead of an
        // out-of-range lookup.
        const int linha = w.grdPessoas->currentIndex().row();
        return linha < 0 ? QString() : w.Linhas().at(linha).nome;
    }

    // The side bar's opening of a person register: a child of the main window's work area.
    static QPointer<TfCad_PessoaCadastro> abreNaArea(const QString &janela)
    {
        // "Clientes" opens the client register; any other name opens the legal-person register,
        // with category FIL for "Filial" and FOR otherwise.
        if (janela == "Clientes")
            return TfCad_Cliente::Abre(nullptr, false);
        return TfCad_Pessoa_Juridica::Abre(nullptr, false, janela == "Filial" ? "FIL" : "FOR");
    }
    // A key as the keyboard sends it: to the control with the focus, else to the active window.
    static void tecla(Qt::Key k)
    {
        // With no focused widget the key goes to the active window, as real keyboard input would.
        QWidget *alvo = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY(alvo);
        QTest::keyClick(alvo, k);
    }
    // Types each value into the editor bound to its field, as the user does (ASCII text).
    static void digita(TfCad_Modelo *w, const QList<std::pair<QString, QString>> &valores)
    {
        // The binder maps a field name to its editor; the test fails naming the field when that
        // editor is not a QLineEdit.
        for (const auto &[campo, texto] : valores) {
            auto *caixa = qobject_cast<QLineEdit *>(w->binder()->widgetOf(campo));
            QVERIFY2(caixa, qPrintable(campo));
            // TabFocusReason gives focus as if reached by Tab, so any focus-in handling the window
            // has runs as it would for the user.
            caixa->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();   // what the window does before the user's first key
            QTest::keyClicks(caixa, texto);
        }
    }
    // The main window: a side-bar button (first in the keyboard's order, as the side bar is) and
    // the work area beside it.
    struct AreaDeTrabalho
    {
        // Button and area are children of principal, so both are destroyed with the struct.
        QWidget principal;
        QPushButton *lateral = new QPushButton(QStringLiteral("Cliente"), &principal);
        QMdiArea *area = new QMdiArea(&principal);
        AreaDeTrabalho()
        {
            principal.resize(1320, 760);
            // The button and the area sit side by side inside the 1320 by 760 window.
            lateral->setGeometry(0, 0, 200, 25);
            area->setGeometry(210, 0, 1100, 740);
            // Registered as the main window, so Abre puts the registers into this MDI area.
            Tform_modelo::janelaPrincipal().janela = &principal;
            Tform_modelo::janelaPrincipal().areaMdi = area;
            principal.show();
            principal.activateWindow();
        }
        // Clears the registration, so no later test reaches a widget that no longer exists.
        ~AreaDeTrabalho() { Tform_modelo::janelaPrincipal() = {}; }
    };

private slots:
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // Fixes the screen width before any window is built, so layouts don't depend on the
        // machine running the tests.
        Tform_modelo::setLarguraTela(1280);
        m_fx->estabelecimento();
        m_sp = m_fx->db().scalar("SELECT COD_UF FROM UF WHERE SIG_UF = 'SP'");
        // Document number 123, type 2, organ SSP and state SP are the keys the client duplicate
        // check matches.
        m_silvia = m_fx->pessoa("CLI", "Silvia Souza", "52998224725",
                                {{"NUM_DOCUMENTO", "123"}, {"SEQ_TIPO_DOCUMENTO", 2},
                                 {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}, {"COD_UF_ORGAO_EMISSOR", m_sp}});
        m_fx->pessoa("CLI", "Sílvio Araújo");
        m_fx->pessoa("CLI", "Marcos Silva");
        m_fx->pessoa("CLI", "Ana Lima");
        // Both hand-over globals start empty; two tests check that using them empties them again.
        PesquisaNome.clear();
        PesquisaCpfCnpj.clear();
    }
    void cleanup()
    {
        // Only form windows are closed; other top-level widgets are left alone.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<Tform_modelo *>(w))
                w->close();
        // Deletions posted by the closes run now, while the database the windows read still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
        m_fx.reset();
    }

    // --- person search ---

    void searchTypingListsPositionsAndFilters()
    {
        TfPesquisaPessoa w;
        w.Categoria = "CLI";
        w.show();
        // The first key lists the whole category (4 rows); the letters then only move the current
        // row to the first name with that prefix.
        QTest::keyClicks(w.edtNome, "SIL");
        // The first key listed the whole category; the letters positioned it.
        QCOMPARE(w.QuantidadeLinhas(), 4);
        QCOMPARE(w.edtNome->text(), QString("SIL"));
        QCOMPARE(nomeAtual(w), QString("Silvia Souza"));
        // "SILV" still has the same first match, so the current row stays put.
        QTest::keyClicks(w.edtNome, "V");
        QCOMPARE(nomeAtual(w), QString("Silvia Souza"));
        // Backspace returns to "SIL", and Return filters the list to the two names with that
        // prefix.
        QTest::keyClick(w.edtNome, Qt::Key_Backspace);
        QTest::keyClick(w.edtNome, Qt::Key_Return);
        QCOMPARE(w.QuantidadeLinhas(), 2);
        QTest::keyClick(w.grdPessoas, Qt::Key_Down);
        QCOMPARE(nomeAtual(w), QString("Sílvio Araújo"));
        // Return on the grid selects the current person and hides the window.
        QTest::keyClick(w.grdPessoas, Qt::Key_Return);
        QVERIFY(w.Selecionou);
        QCOMPARE(w.NumPessoa(), m_fx->db().scalar("SELECT NUM_PESSOA FROM PESSOA WHERE NOM_PESSOA = 'Sílvio Araújo'").toLongLong());
        QVERIFY(!w.isVisible());
    }

    void searchByDocumentAndLeaving()
    {
        TfPesquisaPessoa w;
        w.Categoria = "CLI";
        w.show();
        // setText sends no keys; the Return below is what runs the search by CPF.
        w.edtCpfCnpj->setText("52998224725");
        QTest::keyClick(w.edtCpfCnpj, Qt::Key_Return);
        QCOMPARE(w.QuantidadeLinhas(), 1);
        // Column 1 shows the CPF with punctuation: 52998224725 becomes 529.982.247-25.
        QCOMPARE(w.grdPessoas->model()->index(0, 1).data().toString(), QString("529.982.247-25"));
        // Leaving by actSair must not count as a selection.
        w.actSair->trigger();
        QVERIFY(!w.Selecionou);
    }

    void searchLayoutByCategory_data()
    {
        // Per category: the tooltip of the Cadastrar button, which of grid columns 1 and 2 is
        // hidden (-1 for neither), and whether the warning panel shows.
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("dica");
        QTest::addColumn<int>("removida");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("prescriber") << "MED" << "Cadastrar Prescritor" << 1 << true;
        QTest::newRow("client") << "CLI" << "Cadastrar Cliente" << -1 << false;
        QTest::newRow("supplier") << "FOR" << "Cadastrar Fornecedor" << 2 << false;
        QTest::newRow("branch") << "FIL" << "Cadastrar Filial" << 2 << false;
    }
    void searchLayoutByCategory()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, dica);
        QFETCH(int, removida);
        QFETCH(bool, aviso);
        // One prescriber, supplier and branch each, so every category but CLI lists exactly one
        // row.
        m_fx->pessoa("MED", "Dr. Carlos", {}, {{"NUM_DOCUMENTO", "4567"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}});
        m_fx->pessoa("FOR", "Distribuidora", "11444777000161");
        m_fx->pessoa("FIL", "Filial", "11222333000262");
        TfPesquisaPessoa w;
        w.Categoria = categoria;
        // The label text set before show() becomes column 1's header.
        w.lblCpfCnpj->setText("CNPJ");
        w.show();
        QCOMPARE(w.btnCadastrar->toolTip(), dica);
        // A prescriber hides column 1, a supplier or branch column 2, and a client neither.
        for (int c = 1; c <= 2; ++c)
            QCOMPARE(w.grdPessoas->isColumnHidden(c), c == removida);
        QCOMPARE(w.grdPessoas->model()->headerData(1, Qt::Horizontal).toString(), QString("CNPJ"));
        w.btnPesquisar->click();
        // CLI also lists the three other clients from init, giving 4; every other category gives
        // 1.
        QCOMPARE(w.QuantidadeLinhas(), 1 + (categoria == "CLI" ? 3 : 0));
        QCOMPARE(w.pnlAviso->isVisibleTo(&w), aviso);
        if (aviso)
            QVERIFY(w.lblAviso->text().endsWith("bem como do campo \"Conselho de classe\"."));
    }

    void cadastrarRoundTrip()
    {
        TfPesquisaPessoa w;
        w.Categoria = "CLI";
        w.show();
        // The name typed in the search is handed to the register that Cadastrar opens.
        w.edtNome->setText("Maria Nova");
        QString nomeNoCadastro;
        bool encontrou = false;
        ModalDriver janelas;
        // The register opens modally. The handler reads the handed-over name, fills the identity
        // number a client needs, and saves. If saving fails it closes the window, so the modal
        // call still returns.
        janelas.on<TfCad_Cliente>("fCad_Cliente", [&](TfCad_Cliente *c) {
            encontrou = c != nullptr;
            nomeNoCadastro = c->qryEdicao->fieldByName("NOM_PESSOA").toString();
            c->qryEdicao->setFieldValue("NUM_DOCUMENTO", "555");
            if (!c->actGravarExecute())
                c->close();
        });
        w.btnCadastrar->click();
        // Exactly one modal window, the client register, appeared.
        QCOMPARE(janelas.seen(), QStringList{"fCad_Cliente"});
        QVERIFY(encontrou);
        QCOMPARE(nomeNoCadastro, QString("Maria Nova"));
        // One saved row with that name and category.
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Maria Nova' AND COD_CATEGORIA_PESSOA = 'CLI'"), 1);
        // Searched again: the new person is listed.
        QCOMPARE(w.QuantidadeLinhas(), 1);
        // After the save the search runs again, and the new person is its current row.
        QCOMPARE(nomeAtual(w), QString("Maria Nova"));
        // The hand-over was used once.
        QVERIFY(PesquisaNome.isEmpty());
    }

    // --- client ---

    void clientDocumentChecks_data()
    {
        // juridica switches the new client to a legal person before the number is typed; mensagem
        // is empty when the number is valid.
        QTest::addColumn<bool>("juridica");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("valid CPF") << false << "11144477735" << "";
        // Only the last check digit differs from the valid CPF, and that alone makes it invalid.
        QTest::newRow("invalid CPF") << false << "11144477736" << "CPF inválido!!";
        QTest::newRow("valid CNPJ") << true << "11444777000161" << "";
        QTest::newRow("invalid CNPJ") << true << "11444777000162" << "CNPJ inválido!!";
    }
    void clientDocumentChecks()
    {
        QFETCH(bool, juridica);
        QFETCH(QString, numero);
        QFETCH(QString, mensagem);
        auto *w = TfCad_Cliente::Abre(nullptr);
        w->actNovoExecute();
        if (juridica)
            w->rbPessoaJuridica->click();
        // Legal person: label CNPJ, identity field hidden, document type 62, organ SRF.
        // Individual: CPF, type 2, organ SSP.
        QCOMPARE(w->lblCpfCnpj->text(), juridica ? QString("CNPJ") : QString("CPF"));
        QCOMPARE(w->fldNumDocumento->isHidden(), juridica);
        QCOMPARE(w->qryEdicao->fieldByName("SEQ_TIPO_DOCUMENTO").toInt(), juridica ? 62 : 2);
        QCOMPARE(w->qryEdicao->fieldByName("DES_SIGLA_ORGAO_EMISSOR").toString(), juridica ? QString("SRF") : QString("SSP"));
        // The caret goes to position 0 so the typed digits fill the mask from its start.
        w->fldCpfCnpj->setCursorPosition(0);
        QTest::keyClicks(w->fldCpfCnpj, numero);
        // Leaving the field runs the check, which shows a message only for an invalid number.
        w->fldCpfCnpjExit();
        QCOMPARE(m_dialogs->texts().contains(mensagem), !mensagem.isEmpty());
        m_dialogs->clear();
        FixtureDb::preenche(w, {{"NOM_PESSOA", "Cliente Novo"}});
        // An individual also needs an identity number before the save accepts the record.
        if (!juridica)
            FixtureDb::preenche(w, {{"NUM_DOCUMENTO", "777"}});
        const bool gravou = w->actGravarExecute();
        QCOMPARE(gravou, mensagem.isEmpty());
        if (gravou) {
            QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA = 'CLI'", {numero}), 1);
            // The list shows the number with its punctuation.
            w->actPesquisarExecute();
            // The saved row is found in the search list, and its column 2 must show the number
            // with punctuation.
            QVERIFY(w->qryPesquisa->locate("NUM_CPF_CNPJ", numero));
            QCOMPARE(w->modeloPesquisa->index(w->qryPesquisa->recNo(), 2).data().toString(), FormataCPFCNPJ(numero));
            // Reopened, the type follows the record.
            w->EditarRegistro(w->qryEdicao->fieldByName("NUM_PESSOA"));
            w->actCancelarExecute();
            QCOMPARE(w->rbPessoaJuridica->isChecked(), juridica);
        } else {
            // The refused save shows only the invalid-number message and keeps the record in
            // editing, so the user can correct it.
            QCOMPARE(m_dialogs->texts(), QStringList{mensagem});
            QVERIFY(w->qryEdicao->isEditing());
        }
    }

    void clientMonthOfBirth_data()
    {
        QTest::addColumn<QString>("mesAno");
        QTest::addColumn<bool>("gravou");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("valid") << "12/2000" << true;
        QTest::newRow("month 13") << "13/2000" << false;
    }
    void clientMonthOfBirth()
    {
        QFETCH(QString, mesAno);
        QFETCH(bool, gravou);
        auto *w = TfCad_Cliente::Abre(nullptr);
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NOM_PESSOA", "Cliente Novo"}, {"NUM_DOCUMENTO", "777"}});
        w->fldMesAnoNascimento->setCursorPosition(0);
        // The slash is removed because the mask supplies it; typing "13/2000" would put the slash
        // where a digit belongs.
        QTest::keyClicks(w->fldMesAnoNascimento, QString(mesAno).remove('/'));
        QCOMPARE(w->actGravarExecute(), gravou);
        if (!gravou)
            QCOMPARE(m_dialogs->lastText(), MsgMesAnoInvalido);
        else if (!mesAno.isEmpty())
            QVERIFY(w->lblIdade->text().endsWith(" ano(s)"));
    }

    void clientBorrowsDataOfAnotherPerson_data()
    {
        QTest::addColumn<bool>("comRua");
        QTest::newRow("with a street") << true;
        QTest::newRow("without a street") << false;
    }
    void clientBorrowsDataOfAnotherPerson()
    {
        QFETCH(bool, comRua);
        // A prescriber with the same CPF the new client types; with comRua false its street is
        // null.
        m_fx->pessoa("MED", "Dr. Emprestado", "11144477735",
                     {{"DES_LOGRADOURO", comRua ? QVariant("Rua A") : QVariant()}, {"DES_BAIRRO", "Centro"},
                      {"NUM_FONE", "1133334444"}, {"COD_MUNICIPIO", 5208707}});
        auto *w = TfCad_Cliente::Abre(nullptr);
        w->actNovoExecute();
        w->fldCpfCnpj->setCursorPosition(0);
        QTest::keyClicks(w->fldCpfCnpj, "11144477735");
        // Leaving the CPF copies name, district and city only when the other person has a street.
        // Otherwise name and district stay empty and the city keeps the new record's default.
        w->fldCpfCnpjExit();
        QCOMPARE(w->qryEdicao->fieldByName("NOM_PESSOA").toString(), comRua ? QString("Dr. Emprestado") : QString());
        QCOMPARE(w->qryEdicao->fieldByName("DES_BAIRRO").toString(), comRua ? QString("Centro") : QString());
        QCOMPARE(w->qryEdicao->fieldByName("COD_MUNICIPIO").toInt(), comRua ? 5208707 : 3550308);
        QCOMPARE(w->fldLogradouro->text(), comRua ? QString("Rua A") : QString());
    }

    void clientDuplicateOpensTheSavedOne()
    {
        auto *w = TfCad_Cliente::Abre(nullptr);
        w->actNovoExecute();
        // Number 123 and the new record's defaults match the seeded client's type, organ and
        // state.
        FixtureDb::preenche(w, {{"NUM_DOCUMENTO", "123"}});
        w->verificaDuplicado();
        QVERIFY(m_dialogs->lastText().startsWith("Cliente Silvia Souza já Cadastrado(a) com o mesmo:"));
        // The duplicate check moves the window to editing the saved client instead of inserting a
        // second one.
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Edit);
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), m_silvia);
    }

    void deleteIsRefusedWhileMovementsNameThePerson()
    {
        // A sale naming the seeded client as buyer.
        m_fx->nota("SPV", 0, QDate(2024, 3, 1), {}, {{"NUM_PESSOA_CLIENTE", m_silvia}});
        auto *w = TfCad_Cliente::Abre(nullptr);
        w->EditarRegistro(m_silvia);
        // The record opened for editing is cancelled first, so the delete runs from browse state.
        w->actCancelarExecute();
        w->actExcluirExecute();
        QCOMPARE(m_dialogs->lastText(), MsgReferenciadoVendas);
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_PESSOA = ?", {m_silvia}), 1);

        // A supplier named only by a loss; the legal-person register counts losses, so deleting it
        // is refused too.
        const int fornecedor = m_fx->pessoa("FOR", "Fornecedor", "11444777000161");
        m_fx->perda(m_fx->produto("REMEDIO"), "L1", 1, QDate(2024, 3, 1), 2, {{"NUM_PESSOA", fornecedor}});
        auto *j = TfCad_Pessoa_Juridica::Abre(nullptr);
        j->EditarRegistro(fornecedor);
        j->actCancelarExecute();
        j->actExcluirExecute();
        QCOMPARE(m_dialogs->lastText(), MsgReferenciadoOperacoes);
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_PESSOA = ?", {fornecedor}), 1);

        // A person nothing names is deleted after the two confirmations.
        const int livre = m_fx->pessoa("CLI", "Livre");
        w->EditarRegistro(livre);
        w->actCancelarExecute();
        // Two confirmations are queued before the delete asks for them.
        m_dialogs->answerConfirm(true);
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_PESSOA = ?", {livre}), 0);
    }

    // A sale to a supplier or a branch is a distributor's sale, booked and reported on its exit date;
    // to a laboratory, on its invoice date. Changing a category across that line while a sale names
    // the person would move the sale to another month without its booking, so the register's save
    // refuses it and keeps the sale where the ledger and the files have it.
    void categoryThatDatesASaleIsKept_data()
    {
        // de is the category stored in the file; digitado is what typing in the box selects, the
        // start of the other category's name.
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("digitado"); // typed into the category box
        QTest::newRow("Fornecedor para Laboratório") << "FOR"
                                                     << "La";
        QTest::newRow("Laboratório para Fornecedor") << "LAB"
                                                     << "Fo";
        QTest::newRow("Filial para Laboratório") << "FIL"
                                                 << "La";
        QTest::newRow("Laboratório para Filial") << "LAB"
                                                 << "Fi";
        // Older or converted files hold categories in other forms; the books read them as one.
        QTest::newRow("Fornecedor gravado 'for' para Laboratório") << "for"
                                                                   << "La";
        QTest::newRow("Filial gravada 'fil' para Laboratório") << "fil"
                                                               << "La";
        QTest::newRow("Fornecedor gravado 'For' para Laboratório") << "For"
                                                                   << "La";
    }
    void categoryThatDatesASaleIsKept()
    {
        QFETCH(QString, de);
        QFETCH(QString, digitado);
        // The ledger starts with October.
        m_fx->db().exec("UPDATE PESSOA SET DAT_INVENTARIO = '2024-10-31' WHERE COD_CATEGORIA_PESSOA = 'EST'");
        Estabelecimento.DatInventario = QDate(2024, 10, 31).startOfDay();
        // The required legal-person fields are filled, so the category check is the only reason
        // left to refuse the save.
        const int pessoa = m_fx->pessoa(de, "Comprador Ltda", "11222333000262",
                                        {{"NOM_FANTASIA", "Comprador"},
                                         {"DES_LOGRADOURO", "Rua"},
                                         {"DES_NUMERO", "1"},
                                         {"NUM_FONE", "1133334444"}});
        const int produto = m_fx->produto("CLONAZEPAM", "1.0235.0123.001-5");
        m_fx->inventario(produto, "L1", 100);
        // The two dates fall in different weeks and months; which one dates the sale depends on
        // the buyer's category.
        const int venda = m_fx->nota("SPV", pessoa, QDate(2024, 11, 30), QDate(2024, 12, 1),
                                     {{"NUM_NF", "7001"}, {"NUM_PESSOA_CLIENTE", pessoa}});
        m_fx->item(venda, produto, "L1", 10);
        // The ledger is built before the change is tried, so it can be compared after the refused
        // save.
        RecalculaEstoque(0);

        auto *w = TfCad_Pessoa_Juridica::Abre(nullptr);
        w->EditarRegistro(pessoa);
        w->cbxCategoria->setFocus();
        // The letters select the other category in the combo box, as the user picks it by
        // keyboard.
        QTest::keyClicks(w->cbxCategoria, digitado);
        QTest::mouseClick(w->btnGravar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), MsgCategoriaComVendas);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Edit);
        // The stored category still compares equal to de in upper case, for the lower- and
        // mixed-case rows too.
        QCOMPARE(m_fx->db().scalar("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?", {pessoa}).toString(),
                 de.toUpper());

        // Recalculating must give the same ledger lines, so nothing moved to another month.
        const QStringList livro = ledgerLines(m_fx->db());
        RecalculaEstoque(0);
        QCOMPARE(livro, ledgerLines(m_fx->db()));
        // Only suppliers and branches are distributors. A laboratory's sale is in the first week's
        // file, and a distributor's in the second.
        const bool distribuidor = de != "LAB";
        QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 11, 24), QDate(2024, 11, 30), "7001"), !distribuidor);
        QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 12, 1), QDate(2024, 12, 7), "7001"), distribuidor);
        w->close();
    }

    // --- keys and typing, in the work area as the side bar opens the registers ---

    void novoDigitaEsc_data()
    {
        // For each register: the editor that takes focus after Novo, what is typed, and what the
        // editor then shows.
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("Clientes") << "Clientes" << "fldNumDocumento" << "4455" << "4455";
        QTest::newRow("Fornecedor") << "Fornecedor" << "fldCnpj" << "11444777000161" << "11.444.777/0001-61";
        // A branch types only its own part; the root 11.222.333 comes from the establishment.
        QTest::newRow("Filial") << "Filial" << "fldCnpj" << "000262" << "11.222.333/0002-62";
    }
    // Novo puts the caret where the register begins, so digits typed at once land there; Esc then
    // asks before the typing goes ("Não" keeps it), and cancels at once when nothing was typed.
    void novoDigitaEsc()
    {
        QFETCH(QString, janela);
        QFETCH(QString, foco);
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        AreaDeTrabalho trabalho;
        // Opened as the side bar does, an MDI child of the work area.
        QPointer<TfCad_PessoaCadastro> w = abreNaArea(janela);
        QVERIFY(w && w->isMdiChild());
        QVERIFY(QTest::qWaitForWindowActive(&trabalho.principal));

        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        // Esc with nothing typed cancels at once, without a question.
        tecla(Qt::Key_Escape);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        QVERIFY(m_dialogs->texts().isEmpty());

        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        // QTRY because focus moves after queued events run, not during the click.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), foco);
        auto *caixa = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(caixa);
        QCoreApplication::processEvents();   // what the window does before the user's first key
        QTest::keyClicks(caixa, digitado);
        QCOMPARE(caixa->displayText().trimmed(), mostrado);
        tecla(Qt::Key_Escape);
        // With no answer queued the scripted question is answered No, so the record stays in
        // Insert with the digits still shown.
        QCOMPARE(m_dialogs->texts(), QStringList{CadastroModelo::MsgDescartaDigitacao});
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        QCOMPARE(caixa->displayText().trimmed(), mostrado);

        // A "Sim" queued for the second Esc, which then cancels: two questions in all.
        m_dialogs->answerConfirm(true);
        tecla(Qt::Key_Escape);
        QCOMPARE(m_dialogs->texts().size(), 2);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        // Cancelling the insert leaves the register open.
        QVERIFY(w->isVisible());
        w->close();
    }

    void f9AposGravarOuCancelar_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::newRow("Clientes") << "Clientes";
        QTest::newRow("Fornecedor") << "Fornecedor";
    }
    // After F10 saves (or Esc cancels) the next F9 starts a new record without a click in the window.
    void f9AposGravarOuCancelar()
    {
        QFETCH(QString, janela);
        AreaDeTrabalho trabalho;
        QPointer<TfCad_PessoaCadastro> w = abreNaArea(janela);
        QVERIFY(QTest::qWaitForWindowActive(&trabalho.principal));
        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        // A client needs a name and an identity number; a supplier needs CNPJ, names, address and
        // phone before F10 can save.
        if (janela == "Clientes")
            digita(w, {{"NOM_PESSOA", "Carla Nova"}, {"NUM_DOCUMENTO", "555"}});
        else
            digita(w, {{"NUM_CPF_CNPJ", "11444777000161"}, {"NOM_PESSOA", "Carla Nova"}, {"NOM_FANTASIA", "Carla"},
                       {"DES_LOGRADOURO", "Rua"}, {"DES_NUMERO", "1"}, {"NUM_FONE", "1133334444"}});
        tecla(Qt::Key_F10);
        QCOMPARE(m_dialogs->lastText(), CadastroModelo::MsgDadosGravados);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        // F9 works right after the save, with no click to give the window focus back.
        tecla(Qt::Key_F9);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        // Esc on an untouched new record cancels without a question, and F9 again starts another.
        tecla(Qt::Key_Escape);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        tecla(Qt::Key_F9);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        // Only the record saved by F10 exists, so neither the cancelled insert nor the new one
        // reached the table.
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Carla Nova'"), 1);
        w->close();
    }

    void tecladoComCaixaReal_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<QString>("digitado");
        // true: Gravar is clicked and the notice answered "OK"; false: Esc is pressed and the
        // question answered "Sim".
        QTest::addColumn<bool>("grava");   // Gravar clicked and the notice's OK; else Esc and "Sim"
        QTest::newRow("Clientes, gravar") << "Clientes" << "fldNumDocumento" << "555" << true;
        QTest::newRow("Clientes, Esc") << "Clientes" << "fldNumDocumento" << "555" << false;
        QTest::newRow("Fornecedor, gravar") << "Fornecedor" << "fldCnpj" << "11444777000161" << true;
        QTest::newRow("Fornecedor, Esc") << "Fornecedor" << "fldCnpj" << "11444777000161" << false;
        QTest::newRow("Filial, Esc") << "Filial" << "fldCnpj" << "000262" << false;
    }
    // The program's real boxes, answered with the mouse: the register opened from the side bar
    // takes F9 at once, and after its own box (the save's notice, Esc's question) closed and the
    // desktop gave the main window back, the next F9 still starts a record, with no click in it.
    void tecladoComCaixaReal()
    {
        QFETCH(QString, janela);
        QFETCH(QString, foco);
        QFETCH(QString, digitado);
        QFETCH(bool, grava);
        QtDialogs reais;
        Dialogs::setInstance(&reais);
        // The guard puts the scripted dialogs back on any way out, including a failed check that
        // returns early.
        const auto volta = qScopeGuard([this] { Dialogs::setInstance(m_dialogs.get()); });
        AreaDeTrabalho trabalho;
        QPointer<TfCad_PessoaCadastro> w;
        // The side-bar button opens the register, so it is opened the same way the program does
        // it.
        connect(trabalho.lateral, &QPushButton::clicked, this, [&] { w = abreNaArea(janela); });
        QVERIFY(QTest::qWaitForWindowActive(&trabalho.principal));

        QTest::mouseClick(trabalho.lateral, Qt::LeftButton);
        QVERIFY(w && w->isMdiChild());
        QCoreApplication::processEvents();
        // F9 must start a record straight after the side-bar click.
        tecla(Qt::Key_F9);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);

        ModalDriver caixas;
        const QString resposta = grava ? QStringLiteral("OK") : QStringLiteral("Sim");
        // The handler clicks the button whose text matches the chosen answer and fails the test if
        // none does.
        caixas.on<QMessageBox>(QString(), [resposta](QMessageBox *caixa) {
            for (QAbstractButton *b : caixa->buttons())
                if (b->text() == resposta)
                    return QTest::mouseClick(b, Qt::LeftButton);
            QFAIL("no such button");
        });
        // Waits until the expected editor has focus before typing into it.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), foco);
        QCoreApplication::processEvents();   // what the window does before the user's first key
        QTest::keyClicks(QApplication::focusWidget(), digitado);
        if (grava) {
            // The rest of the record, typed (a client has no trade name).
            if (janela == "Clientes")
                digita(w, {{"NOM_PESSOA", "Carla Nova"}, {"DES_LOGRADOURO", "Rua"}, {"DES_NUMERO", "1"},
                           {"NUM_FONE", "1133334444"}});
            else
                digita(w, {{"NOM_PESSOA", "Carla Nova"}, {"NOM_FANTASIA", "Carla"}, {"DES_LOGRADOURO", "Rua"},
                           {"DES_NUMERO", "1"}, {"NUM_FONE", "1133334444"}});
            QTest::mouseClick(w->btnGravar, Qt::LeftButton);
        } else {
            tecla(Qt::Key_Escape);
        }
        // Exactly one real box appeared, with an empty object name.
        QCOMPARE(caixas.seen(), QStringList{QString()});
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        // The box is gone: the window manager activates the main window again.
        trabalho.principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&trabalho.principal));
        tecla(Qt::Key_F9);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Carla Nova'"), grava ? 1 : 0);
        caixas.stop();
        // The record the last F9 started is cancelled before the window closes.
        w->qryEdicao->cancel();
        w->close();
    }

    // --- supplier and branch ---

    void branchCnpjOnLeave_data()
    {
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("mensagem");
        // Not-a-branch errors apply only to FIL, check-digit errors to any category, and an
        // alphanumeric CNPJ passes the check.
        QTest::newRow("branch of the root") << "FIL" << "11222333000262" << "";
        QTest::newRow("branch of another root") << "FIL" << "11444777000161" << MsgCnpjNaoFilial;
        QTest::newRow("the establishment's own") << "FIL" << "11222333000181" << MsgCnpjNaoFilial;
        QTest::newRow("supplier") << "FOR" << "11444777000161" << "";
        QTest::newRow("check digits") << "FOR" << "11444777000162" << MsgCnpjInvalido;
        QTest::newRow("alphanumeric supplier") << "FOR" << "12ABC34501DE35" << "";
        QTest::newRow("alphanumeric branch of another root") << "FIL" << "12ABC34501DE35" << MsgCnpjNaoFilial;
    }
    void branchCnpjOnLeave()
    {
        QFETCH(QString, categoria);
        QFETCH(QString, cnpj);
        QFETCH(QString, mensagem);
        auto *w = TfCad_Pessoa_Juridica::Abre(nullptr, false, categoria);
        w->actNovoExecute();
        QCOMPARE(w->qryEdicao->fieldByName("COD_CATEGORIA_PESSOA").toString(), categoria);
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", cnpj}});
        // Leaving the field shows the category's message at once.
        w->fldCnpjExit();
        QCOMPARE(m_dialogs->texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // Only a CNPJ outside the establishment's root is cleared from the record.
        QCOMPARE(w->qryEdicao->fieldByName("NUM_CPF_CNPJ").isNull(), mensagem == MsgCnpjNaoFilial);
        // The save says it again, in its own words.
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", cnpj}, {"NOM_PESSOA", "Razão"}, {"NOM_FANTASIA", "Fantasia"},
                     {"DES_LOGRADOURO", "Rua"}, {"DES_NUMERO", "1"}, {"NUM_FONE", "1133334444"}});
        // Cleared so that only the save's own message is compared.
        m_dialogs->clear();
        const bool gravou = w->actGravarExecute();
        QCOMPARE(gravou, mensagem.isEmpty());
        if (!gravou)
            QCOMPARE(m_dialogs->texts(), QStringList{mensagem == MsgCnpjNaoFilial ? MsgCNPJNaoFilial : mensagem});
        else
            QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA = ?", {cnpj, categoria}), 1);
    }

    void branchTypesOnlyItsOwnPart()
    {
        auto *w = TfCad_Pessoa_Juridica::Abre(nullptr, false, "FIL");
        // The plain mask is kept so the test can check that it comes back after saving or
        // cancelling.
        const QString simples = w->fldCnpj->inputMask();
        w->actNovoExecute();
        // Entering the field switches to the branch mask, with the establishment's root already
        // shown.
        w->fldCnpjEnter();
        QVERIFY(w->fldCnpj->inputMask() != simples);
        QVERIFY(w->fldCnpj->displayText().startsWith("11.222.333/"));
        // The caret goes just after the root, where the branch's own part begins.
        w->fldCnpj->setCursorPosition(PosicaoCursorFilial);
        // Six digits fill the branch number and check digits: 0002-62.
        QTest::keyClicks(w->fldCnpj, "000262");
        QCOMPARE(w->fldCnpj->displayText(), QString("11.222.333/0002-62"));
        FixtureDb::preenche(w, {{"NOM_PESSOA", "Filial Norte"}, {"NOM_FANTASIA", "Norte"}, {"DES_LOGRADOURO", "Rua"},
                     {"DES_NUMERO", "1"}, {"NUM_FONE", "1133334444"}});
        QVERIFY(w->actGravarExecute());
        // Saving restores the plain mask, so the next record doesn't start with the root fixed.
        QCOMPARE(w->fldCnpj->inputMask(), simples);
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE NUM_CPF_CNPJ = '11222333000262'"), 1);
        // Cancel restores the plain mask too.
        w->actNovoExecute();
        w->fldCnpjEnter();
        w->actCancelarExecute();
        QCOMPARE(w->fldCnpj->inputMask(), simples);
    }

    // Into a branch's box (its root fixed, the caret after it) a user types either the branch's own
    // part or, out of habit, all 14 digits: both give the branch's CNPJ.
    void branchCnpjAsTyped_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::newRow("a parte da filial") << "000262"; // passes before and after: the mask's own use
        QTest::newRow("os 14 dígitos") << "11222333000262";
    }
    void branchCnpjAsTyped()
    {
        QFETCH(QString, digitado);
        auto *w = TfCad_Pessoa_Juridica::Abre(nullptr, false, "FIL");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->actNovoExecute();
        // A mouse click in the field must also put the caret at the branch position.
        QTest::mouseClick(w->fldCnpj, Qt::LeftButton);
        QTRY_COMPARE(w->fldCnpj->cursorPosition(), PosicaoCursorFilial);
        QTest::keyClicks(w->fldCnpj, digitado);
        QCOMPARE(w->fldCnpj->displayText(), QString("11.222.333/0002-62"));
        // Tab leaves the field with no message, since the result is a valid branch of the root.
        QTest::keyClick(w->fldCnpj, Qt::Key_Tab);
        QCOMPARE(m_dialogs->texts(), QStringList());
        // Only digits are compared, since the stored field may keep the mask's punctuation.
        QCOMPARE(w->qryEdicao->fieldByName("NUM_CPF_CNPJ").toString().remove(QRegularExpression("[^0-9]")),
                 QString("11222333000262"));
    }

    // The registers' lists show a CNPJ with its punctuation, and the criteria box takes a whole one.
    void listsFormatTheirCnpjs_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::newRow("Fornecedor/Filial") << "Fornecedor/Filial";
        QTest::newRow("Laboratório") << "Laboratório";
    }
    void listsFormatTheirCnpjs()
    {
        QFETCH(QString, janela);
        const bool laboratorio = janela == "Laboratório";
        // One person in the category the window lists, so the search returns exactly one row.
        m_fx->pessoa(laboratorio ? "LAB" : "FOR", "Distribuidora Paulista", "06929383000163");
        TfCad_Modelo *w = laboratorio ? static_cast<TfCad_Modelo *>(TfCad_Laboratorio::Abre(nullptr))
                                      : TfCad_Pessoa_Juridica::Abre(nullptr, false, "FOR");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->pgControl->setCurrentWidget(w->abaPesquisa);
        // Only windows that have a CNPJ criteria box are checked for it; the 14 typed digits must
        // show with punctuation.
        if (auto *criterio = w->findChild<QLineEdit *>("igNUM_CPF_CNPJ")) {
            criterio->setFocus();
            criterio->home(false);
            QTest::keyClicks(criterio, "06929383000163");
            QCOMPARE(criterio->displayText(), QString("06.929.383/0001-63"));
        }
        QTest::mouseClick(w->btnPesquisar, Qt::LeftButton);
        QCOMPARE(w->qryPesquisa->recordCount(), 1);
        QStringList linha;
        // Every column is read, and one must hold the punctuated CNPJ, wherever the grid places
        // it.
        for (int coluna = 0; coluna < w->gridePesquisa->model()->columnCount(); ++coluna)
            linha << w->gridePesquisa->model()->index(0, coluna).data().toString();
        QVERIFY2(linha.contains("06.929.383/0001-63"), qPrintable(linha.join(u'|')));
    }

    // --- laboratory ---

    void laboratoryRegister_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::newRow("digits") << "11444777000161";
        QTest::newRow("alphanumeric") << "12ABC34501DE35";
    }
    void laboratoryRegister()
    {
        QFETCH(QString, cnpj);
        auto *w = TfCad_Laboratorio::Abre(nullptr);
        // While no laboratory is listed Novo is offered, and delete is never offered.
        QVERIFY(!w->btnNovo->isHidden());
        QVERIFY(w->btnExcluir->isHidden());
        w->actNovoExecute();
        QCOMPARE(w->qryEdicao->fieldByName("COD_CATEGORIA_PESSOA").toString(), QString("LAB"));
        // The invalid check digit is tried first, so the save is refused before the valid number
        // is given.
        FixtureDb::preenche(w, {{"NOM_PESSOA", "Laboratório Um"}, {"NUM_CPF_CNPJ", "11444777000162"}});
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), MsgCnpjInvalido);
        FixtureDb::preenche(w, {{"NUM_CPF_CNPJ", cnpj}});
        QVERIFY(w->actGravarExecute());
        // A laboratory is saved with category LAB and SIT_DISTRIBUIDOR 'N'.
        QCOMPARE(conta("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'LAB' AND SIT_DISTRIBUIDOR = 'N' "
                       "AND NUM_CPF_CNPJ = ?", {cnpj}),
                 1);
        w->actAlterarExecute();
        // The CNPJ can't be changed on an existing laboratory.
        QVERIFY(!w->fldCnpj->isEnabled());
        w->actCancelarExecute();
        w->close();
        // With one laboratory listed, Novo is not offered.
        auto *outra = TfCad_Laboratorio::Abre(nullptr);
        QVERIFY(outra->btnNovo->isHidden());
    }

    // --- prescriber ---

    void prescriberNumberDuplicateAndHandOver()
    {
        // An existing prescriber with number 4567, council CRM and state SP, the keys the
        // duplicate check compares.
        const int carlos = m_fx->pessoa("MED", "Dr. Carlos", {},
                                        {{"NUM_DOCUMENTO", "4567"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"},
                                         {"COD_UF_ORGAO_EMISSOR", m_sp}});
        // Hand-over from the search: the new prescriber takes the name, but the CPF is not used.
        // Both globals are emptied.
        PesquisaNome = "Dr. Novo";
        PesquisaCpfCnpj = "11144477735";
        auto *w = TfCad_Medico::Abre(nullptr);
        w->actNovoExecute();
        QCOMPARE(w->qryEdicao->fieldByName("NOM_PESSOA").toString(), QString("Dr. Novo"));
        QVERIFY(w->qryEdicao->fieldByName("NUM_CPF_CNPJ").isNull());
        // A new prescriber starts with council CRM and the SP state.
        QCOMPARE(w->qryEdicao->fieldByName("DES_SIGLA_ORGAO_EMISSOR").toString(), QString("CRM"));
        QCOMPARE(w->qryEdicao->fieldByName("COD_UF_ORGAO_EMISSOR"), m_sp);
        QVERIFY(PesquisaNome.isEmpty() && PesquisaCpfCnpj.isEmpty());
        // Spaces, letters and punctuation are stripped on leaving, so " CRM-45.67 " becomes 4567.
        QTest::keyClicks(w->fldNumDocumento, " CRM-45.67 ");
        w->fldNumDocumentoExit();
        QCOMPARE(w->qryEdicao->fieldByName("NUM_DOCUMENTO").toString(), QString("4567"));
        // Entering the name field runs the duplicate check, which reports the match and switches
        // to editing the existing prescriber.
        w->fldNomeEnter();
        QCOMPARE(m_dialogs->lastText(), MsgPrescritorCadastrado);
        QCOMPARE(w->qryEdicao->fieldByName("NUM_PESSOA").toInt(), carlos);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Edit);
        // A later Novo starts without the hand-over.
        w->actCancelarExecute();
        // The globals were emptied by the first Novo, so this one starts without a name.
        w->actNovoExecute();
        QVERIFY(w->qryEdicao->fieldByName("NOM_PESSOA").isNull());
        // "98.765" is stored as 98765 and the saved prescriber shows in VW_MEDICO.
        QTest::keyClicks(w->fldNumDocumento, "98.765");
        w->fldNumDocumentoExit();
        FixtureDb::preenche(w, {{"NOM_PESSOA", "Dra. Nova"}});
        QVERIFY(w->actGravarExecute());
        QCOMPARE(conta("SELECT count(*) FROM VW_MEDICO WHERE NUM_DOCUMENTO = '98765' AND NOM_PESSOA = 'Dra. Nova'"), 1);
    }

    void prescriberLookUp_data()
    {
        QTest::addColumn<bool>("comUf");
        // An empty byte array makes the fake service drop the connection instead of replying.
        QTest::addColumn<QByteArray>("membros");   // empty: the service drops the call
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("nome");
        // Without a state the window shows the request for number and state, and sends nothing.
        QTest::newRow("no state") << false << QByteArray("<nom_pessoa>X</nom_pessoa>") << false
                                  << "Para consultar no banco de dados do Quivarel, informe o Nº do CRM e o Estado!"
                                  << "";
        // A found name is shown for confirmation; only a "yes" copies it into the record.
        QTest::newRow("found, confirmed") << true << QByteArray("<nom_pessoa>JOSE DA SILVA</nom_pessoa>") << true
                                          << "Encontrado: JOSE DA SILVA\n\r\n\rConfirma ?" << "JOSE DA SILVA";
        QTest::newRow("found, refused") << true << QByteArray("<nom_pessoa>JOSE DA SILVA</nom_pessoa>") << false
                                        << "Encontrado: JOSE DA SILVA\n\r\n\rConfirma ?" << "";
        // A user message from the service is shown as it is, and no name is filled.
        QTest::newRow("not found") << true << QByteArray("<msg_usuario>CRM cancelado</msg_usuario>") << false
                                   << "CRM cancelado" << "";
        // A dropped call shows the window's own failure text.
        QTest::newRow("service fails") << true << QByteArray() << false << "Falha ao consultar o serviço." << "";
    }
    void prescriberLookUp()
    {
        QFETCH(bool, comUf);
        QFETCH(QByteArray, membros);
        QFETCH(bool, confirma);
        QFETCH(QString, mensagem);
        QFETCH(QString, nome);
        FakeHttpServer servidor;
        servidor.apontaServicos(3000);
        Configuracao::carregaServicos();
        CarregaConfiguracaoServicos();
        // A default reply answers every request, so the number of calls doesn't depend on queued
        // replies.
        servidor.setDefaultReply(membros.isEmpty()
                                     ? FakeHttpServer::dropped()
                                     : FakeHttpServer::ok(
                                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SOAP-ENV:Envelope "
                                           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                                           "<ns1:getDadosCRMResponse xmlns:ns1=\"urn:quivarelwsdl\"><return>"
                                           + membros + "</return></ns1:getDadosCRMResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
        auto *w = TfCad_Medico::Abre(nullptr);
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_DOCUMENTO", "4567"}});
        // Clearing the state covers the case where the record has no state to send.
        if (!comUf)
            FixtureDb::preenche(w, {{"COD_UF_ORGAO_EMISSOR", QVariant()}});
        // The queued answer is used only when a name comes back and the window asks for
        // confirmation.
        m_dialogs->answerConfirm(confirma);
        w->btnPesquisarInternet->click();
        QCOMPARE(m_dialogs->texts(), QStringList{mensagem});
        QCOMPARE(w->qryEdicao->fieldByName("NOM_PESSOA").toString(), nome);
        // One request when the state is present, none otherwise.
        QCOMPARE(servidor.requestCount(), comUf ? 1 : 0);
        if (comUf)
            QVERIFY(servidor.requests().first().body.contains(">4567<"));
        ReiniciaServicos();
    }
};

// QTEST_MAIN provides the QApplication these widget tests need.
QTEST_MAIN(TestPessoasJanelas)
#include "tst_pessoas_janelas.moc"
