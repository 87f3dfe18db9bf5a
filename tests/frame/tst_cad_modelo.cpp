/*
 * Qt Test GUI tests that drive register windows built on TfCad_Modelo through function keys,
 * actions and scripted dialogs, then check the dataset state, the dialog texts, the database rows
 * and the stored settings. Two small subclasses declare a client register over PESSOA and a sale
 * header over NOTA_FISCAL. Each test opens a window with Abrir and works it as a user would.
 * Before each test, init builds a fresh FixtureDb with an establishment and fixes the clock at
 * 10/03/2024 09:30, which every date limit in the expected texts derives from. ScriptedDialogs
 * answers are queued before the action that asks, and each question takes the next queued answer.
 */
#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "frame/global.h"
#include "frame/windows/uCad_Modelo.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/TColorEdit.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <QtTest>

using namespace CadastroModelo;

namespace {

// A client register: a few lines of declaration over the person table.
class TfCad_Teste : public TfCad_Modelo
{
public:
    // The editors are built in the order Nome, CPF, e-mail, birth date. The required labels are
    // marked CPF first, and that marking order is the numbering the required-fields message uses.
    // The search panel widgets take object names of prefix plus column, the same form as the
    // criteria in tst_cadastro_modelo: lk for "contains" and ud for "last days".
    TfCad_Teste() : TfCad_Modelo(nullptr, QStringLiteral("fCad_Teste"))
    {
        // The editor is a TColorEdit, passed where a QLineEdit* is expected, so it converts to
        // QLineEdit*; the y values 10, 40, 70 and 100 stack the editors in creation order.
        fldNome = edit(new TColorEdit(abaEdicao), "fldNome", "NOM_PESSOA", 10);
        fldCpf = edit(new QLineEdit(abaEdicao), "fldCpf", "NUM_CPF_CNPJ", 40, "999.999.999-99;0; ");
        fldEmail = edit(new QLineEdit(abaEdicao), "fldEmail", "DES_EMAIL", 70);
        fldNascimento = edit(new QLineEdit(abaEdicao), "fldNascimento", "DAT_NASCIMENTO", 100);
        // Labels in another order than the editors: the focus follows the tab order.
        MarcaObrigatorio(new QLabel(QStringLiteral("CPF:"), abaEdicao), fldCpf);
        MarcaObrigatorio(new QLabel(QStringLiteral("Nome:"), abaEdicao), fldNome);
        auto *lk = new QLineEdit(pnlPesquisa);
        lk->setObjectName(QStringLiteral("lkNOM_PESSOA"));
        pnlPesquisa->layout()->addWidget(lk);
        auto *ud = new QComboBox(pnlPesquisa);
        ud->setObjectName(QStringLiteral("udDAT_INCLUSAO"));
        ud->addItems({"Todos", "10 dias", "30 dias"});
        pnlPesquisa->layout()->addWidget(ud);
        // The CLI filter matches the category set in qryEdicaoNewRecord, so a saved client shows
        // up in the list; the second column's width of 120 is the value later expected in the
        // settings.
        FiltroPesquisa = QStringLiteral("COD_CATEGORIA_PESSOA = 'CLI'");
        OrdemPesquisa = QStringLiteral("NOM_PESSOA");
        ColunasPesquisa = {{"NOM_PESSOA", "Nome", 200}, {"NUM_CPF_CNPJ", "CPF", 120}};
    }

    // Names the editor, places it at x 100 with a 200×22 size, and binds it to the column through
    // the window's binder; the mask, when given, decides how typed text reaches the field (the CPF
    // below is stored as digits only).
    QLineEdit *edit(QLineEdit *e, const char *nome, const char *campo, int y, const QString &mask = {})
    {
        e->setObjectName(nome);
        e->setGeometry(100, y, 200, 22);
        binder()->bind(e, campo, mask);
        return e;
    }

    // The base default values are set first; the category is then forced to CLI so saved rows pass
    // FiltroPesquisa and the count queries in the tests.
    void qryEdicaoNewRecord(Dataset &ds) override
    {
        TfCad_Modelo::qryEdicaoNewRecord(ds);
        ds.setFieldValue("COD_CATEGORIA_PESSOA", QStringLiteral("CLI"));
    }

    QLineEdit *fldNome, *fldCpf, *fldEmail, *fldNascimento;
};

// A sale header: only what the date rules need.
class TfCad_Venda : public TfCad_Modelo
{
public:
    // m_pessoa is the client number given at construction and written into NUM_PESSOA of every new
    // record. CodigoMovimento "SPV" picks the sale rules, so the messages name "VENDA".
    explicit TfCad_Venda(int pessoa) : TfCad_Modelo(nullptr, QStringLiteral("fCad_Venda_Teste")), m_pessoa(pessoa)
    {
        fldDatNf = new QLineEdit(abaEdicao);
        fldDatNf->setObjectName("fldDatNf");
        binder()->bind(fldDatNf, "DAT_NF");
        CodigoMovimento = QStringLiteral("SPV");
    }
    void qryEdicaoNewRecord(Dataset &ds) override
    {
        TfCad_Modelo::qryEdicaoNewRecord(ds);
        ds.setFieldValue("NUM_PESSOA", m_pessoa);
        ds.setFieldValue("COD_TIPO_OPERACAO_NF", QStringLiteral("SPV"));
    }
    QLineEdit *fldDatNf;
    int m_pessoa;
};

// setText alone does not emit textEdited, so the signal is emitted by hand; this mimics a user
// typing for whatever listens to edits.
void digita(QLineEdit *e, const QString &texto)
{
    e->setText(texto);
    emit e->textEdited(texto);
}

} // namespace

class TestCadModelo : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;

    // The false argument opens the window non-modal; the modal test passes true instead. QVERIFY
    // returns from its function on failure, which only compiles in a void function, so the lambda
    // lets this helper still return the window.
    TfCad_Teste *abreClientes()
    {
        auto *w = new TfCad_Teste;
        w->Abrir("Cadastro de Clientes", "PESSOA", "NUM_PESSOA", "", false, "fldNome");
        [&] { QVERIFY(QTest::qWaitForWindowExposed(w)); }();
        return w;
    }

private slots:
    // The width is set before any window exists, so windows built in this test see it. The fixed
    // clock makes DAT_INCLUSAO "2024-03-10 09:30:00", makes "tomorrow" 11/03/2024, and makes the
    // date window end on 31/12/2025.
    void init()
    {
        Tform_modelo::setLarguraTela(1280);
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento();
        Clock::set(QDateTime(QDate(2024, 3, 10), QTime(9, 30)));
    }
    // The clock is reset before the fixture is dropped, so no later code sees the fixed time.
    void cleanup()
    {
        Clock::reset();
        m_fx.reset();
    }

    void registerLifeCycle()
    {
        ScriptedDialogs dialogs;
        // The current folder is moved away first, so the comparison below proves that Abrir
        // switches it to PastaSistema.
        QDir::setCurrent(QDir::tempPath());
        QPointer<TfCad_Teste> w = abreClientes();
        // The register works in the program folder.
        QCOMPARE(QDir::current().canonicalPath(), QDir(Sistema.PastaSistema).canonicalPath());
        // Rows exist (the establishment): the search tab opens; an empty list says nothing.
        QCOMPARE(w->pgControl->currentWidget(), w->abaPesquisa);
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(!w->actAlterar->isEnabled());

        // F9 starts a new record: Insert state, the edit tab, mode "I", and focus on the field
        // named in Abrir.
        QTest::keyClick(w, Qt::Key_F9);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        QCOMPARE(w->pgControl->currentWidget(), w->abaEdicao);
        QCOMPARE(w->ModoEdicao, QString("I"));
        QCOMPARE(QApplication::focusWidget(), w->fldNome);

        // Both required fields missing: numbered by label order, focus on the first in tab order.
        w->fldEmail->setFocus();
        QTest::keyClick(w, Qt::Key_F10);
        QCOMPARE(dialogs.lastText(), QString("Campos Obrigatórios:\n\r1) CPF:\n\r2) Nome:\n\r"));
        QCOMPARE(dialogs.shown().last().icon, Dialogs::Icon::Error);
        QCOMPARE(QApplication::focusWidget(), w->fldNome);

        digita(w->fldNome, "?"); // a field holding "?" counts as missing
        digita(w->fldCpf, "12345678909");
        QTest::keyClick(w, Qt::Key_F10);
        QCOMPARE(dialogs.lastText(), QString("Campo Obrigatório:\n\r1) Nome:\n\r"));

        // An apostrophe and an accent must survive the save unchanged; they are checked against
        // the stored row below.
        digita(w->fldNome, QString("Maria D'Ávila"));
        digita(w->fldEmail, "maria@");
        QTest::keyClick(w, Qt::Key_F10);
        QCOMPARE(dialogs.lastText(), MsgEmailInvalido);
        digita(w->fldEmail, "maria@exemplo.com.br");
        // 01/01/2026 is one day past the 31/12/2025 limit that the 2024 clock gives; the refusal
        // keeps Insert and writes no row.
        digita(w->fldNascimento, "01/01/2026");
        QTest::keyClick(w, Qt::Key_F10);
        QCOMPARE(dialogs.lastText(), QString("Campos DATA devem estar no intervalo de 01/01/2000 a 31/12/2025"));
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toInt(), 0);

        // The flag is cleared first, so the check after the save proves that saving sets it.
        Sistema.DadosAlterados = false;
        digita(w->fldNascimento, "17/05/2010");
        QTest::keyClick(w, Qt::Key_F10);
        QCOMPARE(dialogs.lastText(), MsgDadosGravados);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        QVERIFY(Sistema.DadosAlterados);
        // The stored values are the masked CPF as bare digits, the date in ISO form, SIT_CANCELADO
        // defaulting to "N", and DAT_INCLUSAO taken from the fixed clock.
        QSqlQuery q = m_fx->db().exec("SELECT NOM_PESSOA, NUM_CPF_CNPJ, DAT_NASCIMENTO, SIT_CANCELADO, DAT_INCLUSAO "
                                      "FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Maria D'Ávila"));
        QCOMPARE(q.value(1).toString(), QString("12345678909"));
        QCOMPARE(q.value(2).toString(), QString("2010-05-17"));
        QCOMPARE(q.value(3).toString(), QString("N"));
        QCOMPARE(q.value(4).toString(), QString("2024-03-10 09:30:00"));
        QVERIFY(w->actAlterar->isEnabled() && w->actExcluir->isEnabled() && w->actNovo->isEnabled());
        QVERIFY(!w->actGravar->isEnabled());

        // F10 outside editing does nothing; F11 edits; Esc asks before the typing goes, then cancels
        // and the window stays.
        dialogs.clear();
        QTest::keyClick(w, Qt::Key_F10);
        QVERIFY(dialogs.shown().isEmpty());
        QTest::keyClick(w, Qt::Key_F11);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Edit);
        digita(w->fldNome, "Outro Nome");
        // The queued "yes" is taken by the single discard question; because the list was cleared
        // just above, the texts are exactly that one message.
        dialogs.answerConfirm(true);
        QTest::keyClick(w->fldNome, Qt::Key_Escape);
        QCOMPARE(dialogs.texts(), QStringList{MsgDescartaDigitacao});
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        QCOMPARE(w->fldNome->text(), QString("Maria D'Ávila"));
        QVERIFY(!w.isNull());

        // Search by part of the name, accents and case aside.
        w->MudaAba(w->abaPesquisa);
        auto *lk = w->findChild<QLineEdit *>("lkNOM_PESSOA");
        lk->setText("AVILA");
        // "AVILA" finds "D'Ávila" through F12. The two runs after it call actPesquisarExecute
        // directly: a name with no match gives MsgNenhumRegistro, and an empty box lists every
        // client again.
        QTest::keyClick(w, Qt::Key_F12);
        QCOMPARE(w->qryPesquisa->recordCount(), 1);
        QCOMPARE(w->modeloPesquisa->index(0, 0).data().toString(), QString("Maria D'Ávila"));
        lk->setText("ninguém");
        w->actPesquisarExecute();
        QCOMPARE(dialogs.lastText(), MsgNenhumRegistro);
        lk->clear();
        w->actPesquisarExecute();
        QCOMPARE(w->qryPesquisa->recordCount(), 1);

        // Opening from the list shows the record in browse; Excluir asks twice.
        emit w->gridePesquisa->doubleClicked(w->modeloPesquisa->index(0, 0));
        QCOMPARE(w->pgControl->currentWidget(), w->abaEdicao);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
        QVERIFY(!w->abaEdicao->isEnabled());
        // Two answers for Excluir's two questions: "yes" to the first and "no" to "Tem certeza",
        // so the row stays; the second pair of "yes" answers removes it.
        dialogs.answerConfirm(true);
        dialogs.answerConfirm(false);
        w->actExcluir->trigger();
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toInt(), 1);
        QCOMPARE(dialogs.texts().mid(dialogs.texts().size() - 2), QStringList({MsgConfirmaExclusao, MsgTemCerteza}));
        dialogs.answerConfirm(true);
        dialogs.answerConfirm(true);
        w->actExcluir->trigger();
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toInt(), 0);

        // Esc outside editing closes the window and keeps the column widths, and only them: what
        // others wrote into the settings while the window was open stays.
        w->gridePesquisa->setColumnWidth(0, 321);
        // This key lies outside the window's own section and is written while the window is open;
        // closing must leave it as written.
        Configuracao::abre().writeString("ULTIMO_BKP", "ARQUIVO", "/tmp/bkp/BD1.bkp");
        QTest::keyClick(w, Qt::Key_Escape);
        waitForDeletion(w);
        QCOMPARE(Configuracao::abre().readString("ULTIMO_BKP", "ARQUIVO"), QString("/tmp/bkp/BD1.bkp"));
        // 321 comes from the setColumnWidth above; the CPF column was never resized and keeps the
        // 120 from ColunasPesquisa.
        QCOMPARE(Configuracao::abre().readInteger("fCad_Teste", "NOM_PESSOA_LARGURA"), 321);
        QCOMPARE(Configuracao::abre().readInteger("fCad_Teste", "NUM_CPF_CNPJ_LARGURA"), 120);

        // A second window reads the stored width back into its first column.
        QPointer<TfCad_Teste> outra = abreClientes();
        QCOMPARE(outra->gridePesquisa->columnWidth(0), 321);
        outra->close();
    }

    // Sair or the window's close while a record is being inserted or edited asks first: "Não" keeps
    // the window and what was typed, "Sim" closes without saving.
    void closingWhileEditingAsks_data()
    {
        // alterando picks editing an existing record over a new one; pelaJanela picks the window's
        // close over the Sair button.
        QTest::addColumn<bool>("alterando");
        QTest::addColumn<bool>("pelaJanela");
        QTest::newRow("Novo, Sair") << false << false;
        QTest::newRow("Novo, close") << false << true;
        QTest::newRow("Alterar, Sair") << true << false;
        QTest::newRow("Alterar, close") << true << true;
    }

    void closingWhileEditingAsks()
    {
        QFETCH(bool, alterando);
        QFETCH(bool, pelaJanela);
        ScriptedDialogs dialogs;
        // Editing needs an existing client, so Bruno is created only for the Alterar rows.
        if (alterando)
            m_fx->pessoa("CLI", "Bruno");
        QPointer<TfCad_Teste> w = abreClientes();
        if (alterando) {
            w->EditarRegistro(m_fx->db().scalar("SELECT NUM_PESSOA FROM PESSOA WHERE NOM_PESSOA = 'Bruno'"));
            QCOMPARE(w->qryEdicao->state(), Dataset::State::Edit);
        } else {
            QTest::keyClick(w, Qt::Key_F9);
        }
        // keyClicks appends to the text, so editing Bruno gives "BrunoCarla"; this is why the
        // checks use endsWith and LIKE '%Carla'.
        QTest::keyClicks(w->fldNome, "Carla");
        const auto fecha = [&] {
            if (pelaJanela)
                w->close();
            else
                w->btnSair->click();
        };

        // "No" to the discard question must leave the window open, the record still in Insert or
        // Edit, and the typing kept.
        dialogs.answerConfirm(false);
        fecha();
        QCOMPARE(dialogs.lastText(), MsgDescartaAlteracoes);
        QVERIFY(!w.isNull() && w->isVisible());
        QVERIFY(w->qryEdicao->state() != Dataset::State::Browse);
        QVERIFY(w->fldNome->text().endsWith("Carla"));

        dialogs.answerConfirm(true);
        fecha();
        waitForDeletion(w);
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA LIKE '%Carla'").toInt(), 0);
        // The discard question was asked once per attempt, two in all.
        QCOMPARE(dialogs.texts().count(MsgDescartaAlteracoes), 2);
    }

    void restoreCancelledAndSortByTitle()
    {
        ScriptedDialogs dialogs;
        // The cancelled client still appears in the search list, so the count is 2; ascending
        // order puts Ana first.
        m_fx->pessoa("CLI", "Bruno", {}, {{"SIT_CANCELADO", "S"}});
        m_fx->pessoa("CLI", "Ana");
        QPointer<TfCad_Teste> w = abreClientes();
        QCOMPARE(w->qryPesquisa->recordCount(), 2);
        QCOMPARE(w->qryPesquisa->value(0, "NOM_PESSOA").toString(), QString("Ana"));

        // Title clicks: descending, then ascending again; the list follows.
        emit w->gridePesquisa->horizontalHeader()->sectionClicked(0);
        QCOMPARE(w->OrdemPesquisa, QString("NOM_PESSOA DESC"));
        QCOMPARE(w->qryPesquisa->value(0, "NOM_PESSOA").toString(), QString("Bruno"));
        emit w->gridePesquisa->horizontalHeader()->sectionClicked(0);
        QCOMPARE(w->OrdemPesquisa, QString("NOM_PESSOA"));

        // Row 1 is Bruno under the restored ascending order, the cancelled record whose delete
        // button turns into a restore.
        w->qryPesquisa->setRecNo(1);
        emit w->gridePesquisa->doubleClicked(w->modeloPesquisa->index(1, 0));
        QCOMPARE(w->btnExcluir->text(), QString("Restaurar"));
        QCOMPARE(w->sttExcluido->text(), QString("Cancelado"));
        QVERIFY(w->sttExcluido->isVisible());
        // Confirming on a cancelled record restores it: SIT_CANCELADO goes back to "N", the button
        // reads Excluir again and the Cancelado mark hides.
        dialogs.answerConfirm(true);
        w->actExcluir->trigger();
        QCOMPARE(dialogs.lastText(), MsgConfirmaRestauracao);
        QCOMPARE(m_fx->db().scalar("SELECT SIT_CANCELADO FROM PESSOA WHERE NOM_PESSOA = 'Bruno'").toString(),
                 QString("N"));
        QCOMPARE(w->btnExcluir->text(), QString("Excluir"));
        QVERIFY(!w->sttExcluido->isVisible());
        w->close();
    }

    void duplicateKeyIsRefusedAndKept()
    {
        ScriptedDialogs dialogs;
        // A bare TfCad_Modelo with a single bound editor is enough for the key check; the smallest
        // existing COD_UF is typed as the duplicate.
        auto *w = new TfCad_Modelo(nullptr, "fCad_Uf_Teste");
        auto *cod = new QLineEdit(w->abaEdicao);
        w->binder()->bind(cod, "COD_UF");
        QPointer<TfCad_Modelo> guard = w;
        w->Abrir("UF", "UF", "COD_UF", "", false);
        w->actNovo->trigger();
        const int existente = m_fx->db().scalar("SELECT min(COD_UF) FROM UF").toInt();
        digita(cod, QString::number(existente));
        // The refusal keeps Insert, so the user can fix the key; 99 is then saved.
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(dialogs.lastText(), MsgJaCadastrado);
        QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
        digita(cod, "99");
        QVERIFY(w->actGravarExecute());
        w->close();
    }

    void modalRegisterStartsNewAndEscClosesIt()
    {
        ScriptedDialogs dialogs;
        QPointer<TfCad_Teste> w = new TfCad_Teste;
        Dataset::State estado = Dataset::State::Inactive;
        ModalDriver janelas;
        // The handler runs while the modal window is shown. It records the state Abrir left, which
        // must already be Insert, and presses Escape with nothing typed.
        janelas.on<TfCad_Teste>("fCad_Teste", [&](TfCad_Teste *t) {
            estado = t->qryEdicao->state();
            QTest::keyClick(t->fldNome, Qt::Key_Escape);
        });
        // With true, Abrir returns only after the modal window ends; the checks after it see what
        // the handler recorded, the window deleted, and no client saved.
        w->Abrir("Cadastro de Clientes", "PESSOA", "NUM_PESSOA", "", true, "fldNome");
        QCOMPARE(estado, Dataset::State::Insert);
        waitForDeletion(w);
        QCOMPARE(janelas.seen(), QStringList{"fCad_Teste"});
        QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toInt(), 0);
    }

    void saleDateRulesAndPeriods()
    {
        ScriptedDialogs dialogs;
        const int cliente = m_fx->pessoa("CLI", "Cliente");
        // January is accepted and received; February is received but not accepted, which makes it
        // "awaiting validation" in the rules.
        m_fx->transmissao(QDate(2024, 1, 1), QDate(2024, 1, 31), "M",
                          {{"SIT_ACEITO", "S"}, {"DAT_RECEBIMENTO", "2024-02-01 10:00:00"}});
        m_fx->transmissao(QDate(2024, 2, 1), QDate(2024, 2, 29), "M",
                          {{"SIT_ACEITO", "N"}, {"DAT_RECEBIMENTO", "2024-03-01 10:00:00"}});
        QPointer<TfCad_Venda> w = new TfCad_Venda(cliente);
        w->Abrir("Saída por Venda", "NOTA_FISCAL", "SEQ_NOTA_FISCAL", "", false, "fldDatNf");
        // After Abrir, the last accepted transmission date is the end of January, the only
        // accepted period.
        QCOMPARE(Estabelecimento.DatUltimaTransmissaoAceita.date(), QDate(2024, 1, 31));

        // No confirmed inventory: Novo refused.
        w->actNovoExecute();
        QCOMPARE(dialogs.lastText(), MsgInventarioNaoConfirmado);
        QVERIFY(!w->qryEdicao->isEditing());

        Estabelecimento.DatInventario = QDateTime(QDate(2023, 12, 31), QTime(0, 0));
        w->actNovoExecute();
        QVERIFY(w->qryEdicao->isEditing());
        auto conta = [&] { return m_fx->db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(); };

        // 12/03/2024 is two days after the clock's 10/03, past the 11/03 limit; ErroValidacao
        // stays set after the refusal.
        digita(w->fldDatNf, "12/03/2024");
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(dialogs.lastText(), QString("A data da VENDA deve ser MENOR ou IGUAL a 11/03/2024"));
        QVERIFY(w->ErroValidacao);

        // 31/01/2024 equals the accepted end, and the rule wants a date strictly greater.
        digita(w->fldDatNf, "31/01/2024");
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(
            dialogs.lastText(),
            QString("A data da VENDA deve ser maior que a data da última transmissão aceita pela Anvisa, 31/01/2024"));

        // Inside a period sent and awaiting validation: asked; No keeps it unsaved.
        digita(w->fldDatNf, "15/02/2024");
        dialogs.answerConfirm(false);
        QVERIFY(!w->actGravarExecute());
        QVERIFY(dialogs.lastText().startsWith("AVISO.\n\rCaso ocorra o aceite"));
        QCOMPARE(conta(), 0);
        QVERIFY(w->qryEdicao->isEditing());

        // A failing period look-up is reported and saves nothing.
        m_fx->db().exec("ALTER TABLE TRANSMISSAO RENAME TO TRANSMISSAO_FORA");
        dialogs.clear();
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().last().icon, Dialogs::Icon::Error);
        QVERIFY(dialogs.lastText().startsWith("Não foi possível consultar os períodos de transmissão."));
        QCOMPARE(conta(), 0);
        m_fx->db().exec("ALTER TABLE TRANSMISSAO_FORA RENAME TO TRANSMISSAO");

        // "Yes" to the awaiting-validation question saves the 15/02 sale.
        dialogs.answerConfirm(true);
        QVERIFY(w->actGravarExecute());
        QCOMPARE(conta(), 1);

        // The record now lies inside the accepted window: Alterar only informs.
        m_fx->db().exec("UPDATE TRANSMISSAO SET SIT_ACEITO = 'S'");
        // Moving the accepted date to 29/02 puts the saved 15/02 sale inside the accepted window.
        // Alterar only informs and sets Transmitido, and Excluir is refused.
        Estabelecimento.DatUltimaTransmissaoAceita = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        w->actAlterarExecute();
        QCOMPARE(dialogs.lastText(), TextoRegistroTransmitido("SPV"));
        QVERIFY(!w->qryEdicao->isEditing());
        QVERIFY(w->Transmitido);
        w->actExcluirExecute();
        QCOMPARE(dialogs.lastText(), MsgJaTransmitido);
        QCOMPARE(conta(), 1);
        w->close();
    }

    void emptyAuxiliaryTablesAreNamedOnActivation()
    {
        ScriptedDialogs dialogs;
        // Both lookups read the same empty table. Only the first is named, after its "qry" prefix,
        // since the combo carrying tag 1 is left out of the check.
        m_fx->db().exec("CREATE TABLE TB_VAZIA (COD INTEGER PRIMARY KEY, DES TEXT)");
        QPointer<TfCad_Teste> w = new TfCad_Teste;
        auto *combo = new QComboBox(w->abaEdicao);
        w->binder()->bindLookup(combo, "COD_MUNICIPIO", {"qryVazia", "SELECT COD, DES FROM TB_VAZIA", "COD", "DES"});
        auto *ignorado = new QComboBox(w->abaEdicao);
        ignorado->setProperty("tag", 1);
        w->binder()->bindLookup(ignorado, "COD_SEXO", {"tbOutra", "SELECT COD, DES FROM TB_VAZIA", "COD", "DES"});
        w->Abrir("Cadastro de Clientes", "PESSOA", "NUM_PESSOA", "", false, "fldNome");
        dialogs.clear();
        // The dialogs were cleared after Abrir, so only what window activation reports is
        // compared.
        QEvent ativa(QEvent::WindowActivate);
        QApplication::sendEvent(w, &ativa);
        QCOMPARE(dialogs.texts(),
                 QStringList{"É necessário cadastrar a tabela auxiliar utilizada neste formulário.\n\r1)Vazia"});
        w->close();
    }

    void opensAsAChildOfTheMainWindow()
    {
        ScriptedDialogs dialogs;
        QWidget principal;
        principal.resize(1000, 700);
        auto *area = new QMdiArea(&principal);
        area->resize(800, 600);
        // The main window and MDI area registered here make Abrir open the register as an MDI
        // sub-window.
        Tform_modelo::janelaPrincipal().janela = &principal;
        Tform_modelo::janelaPrincipal().areaMdi = area;
        principal.show();
        QPointer<TfCad_Teste> w = new TfCad_Teste;
        w->Abrir("Cadastro de Clientes", "PESSOA", "NUM_PESSOA", "", false, "fldNome");
        QVERIFY(w->isMdiChild());
        QCOMPARE(area->subWindowList().size(), 1);
        QTest::keyClick(w, Qt::Key_Escape);
        waitForDeletion(w);
        QCOMPARE(area->subWindowList().size(), 0);
        // principal lives on this test's stack, so the registration is cleared to keep later tests
        // from using a destroyed widget.
        Tform_modelo::janelaPrincipal() = {};
    }

    void administratorSavesDespiteTheRules()
    {
        ScriptedDialogs dialogs;
        // Sistema is global and init does not reset it, so administrator mode is switched off
        // again at the end. The 15/01 sale falls before the 01/02 inventory.
        Sistema.ModoAdministrador = true;
        Estabelecimento.DatInventario = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
        const int cliente = m_fx->pessoa("CLI", "Cliente");
        QPointer<TfCad_Venda> w = new TfCad_Venda(cliente);
        w->Abrir("Saída por Venda", "NOTA_FISCAL", "SEQ_NOTA_FISCAL", "", false, "fldDatNf");
        w->actNovoExecute();
        digita(w->fldDatNf, "15/01/2024");
        // The administrator gets a choice instead of an error: option 2 does not save, option 1
        // saves despite the broken rule.
        dialogs.answerChoose(2);
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(dialogs.shown().last().kind, QString("choose"));
        QCOMPARE(dialogs.lastText(), MsgAdministradorGravar);
        dialogs.answerChoose(1);
        QVERIFY(w->actGravarExecute());
        QCOMPARE(m_fx->db().scalar("SELECT DAT_NF FROM NOTA_FISCAL").toString(), QString("2024-01-15"));
        // The support mode keeps the text of each search.
        w->actPesquisarExecute(true);
        QVERIFY(QFile::exists(Sistema.PastaSistema + "pesquisa.sql"));
        Sistema.ModoAdministrador = false;
        w->close();
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestCadModelo)
#include "tst_cad_modelo.moc"
