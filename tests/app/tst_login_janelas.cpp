/*
 * Qt Test suite that drives the login dialog and the permission editor against a fresh database in
 * a temporary system folder. init builds that folder, opens the database, creates a PESSOA table
 * holding one operator whose password is stored hashed, and makes it the current database; cleanup
 * undoes the same steps in reverse. ScriptedDialogs records each message box instead of showing
 * it, so a test reads texts and captions back and checks focus moves and the accepted user. The
 * permission test builds the permission table from a one-group menu, flips one switch in the grid
 * and checks that the saved file and the next operator's rights follow it.
 */
#include "app/Login.h"
#include "app/Segredos.h"
#include "app/global.h"
#include "app/Permissoes.h"
#include "app/windows/uCad_Permissao.h"
#include "app/windows/uLogin.h"
#include "platform/db/Database.h"
#include "support/ScriptedDialogs.h"
#include "support/TempPastaSistema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The windows of login, permissions and the registers of the persons who log in.
class TestLoginJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempPastaSistema> m_pasta;
    // Owned by the fixture and registered as the current database in init, so it must stay alive
    // until cleanup has cleared that registration.
    std::unique_ptr<Database> m_db;

private slots:
    void init()
    {
        m_pasta = std::make_unique<TempPastaSistema>();
        // CreateIfMissing lets every test start from a new, empty file inside its own temporary
        // folder.
        m_db = Database::open(m_pasta->file("quivarel.dat"), Database::OpenMode::CreateIfMissing);
        m_db->execScript(
            "CREATE TABLE PESSOA (NUM_PESSOA INTEGER PRIMARY KEY AUTOINCREMENT, COD_CATEGORIA_PESSOA TEXT COLLATE PTBR,"
            " NUM_CPF_CNPJ TEXT COLLATE PTBR, NOM_PESSOA TEXT COLLATE PTBR, DES_EMAIL TEXT COLLATE PTBR,"
            " DES_SENHA_OPERADOR TEXT);");
        // The operator's stored password is the hash of "abc"; the login below succeeds with " ABC
        // ", so the check accepts that difference in case and surrounding spaces.
        m_db->exec("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NUM_CPF_CNPJ, NOM_PESSOA, DES_SENHA_OPERADOR)"
                   " VALUES ('OPE', '22222222222', 'Operador', ?)", {PasswordHash::hash("abc")});
        Database::setCurrent(m_db.get());
    }
    void cleanup()
    {
        // The order matters: the current pointer goes first, then the connection, then the folder
        // that holds the file the connection had open.
        Database::setCurrent(nullptr);
        m_db.reset();
        m_pasta.reset();
    }

    void loginWindow()
    {
        ScriptedDialogs dialogs;
        TfLogin w;
        QCOMPARE(w.windowTitle(), QString("QUIVAREL"));
        QCOMPARE(w.lblVersao->text(), QString("Versão 5.58"));
        // Only the digits are compared, because the CPF edit may show mask characters even when
        // nothing has been typed.
        QVERIFY(w.edtCpf->text().remove(QRegularExpression("[^0-9]")).isEmpty());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.edtCpf->hasFocus());

        // Unknown CPF: told, and the window stays for another try.
        w.edtCpf->setText("99999999999");
        w.edtSenha->setText("abc");
        w.btnEntrar->click();
        QCOMPARE(dialogs.lastText(), QString("C.P.F. não cadastrado!"));
        QVERIFY(w.isVisible());
        // After a failed lookup the focus returns to the CPF edit for another try.
        QVERIFY(w.edtCpf->hasFocus());

        // Wrong password, then Enter in the password edit with the right one.
        w.edtCpf->setText("22222222222");
        QCOMPARE(w.cpf(), QString("22222222222"));
        w.edtSenha->setText("abd");
        w.btnEntrar->click();
        QCOMPARE(dialogs.lastText(), QString("Senha Inválida!"));
        QCOMPARE(dialogs.shown().last().caption, QString("Informação"));
        QVERIFY(w.edtSenha->hasFocus());
        w.edtSenha->setText(" ABC ");
        // Return in the password edit does the same as the Entrar button and closes the dialog as
        // accepted.
        QTest::keyClick(w.edtSenha, Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(Usuario.NomPessoa, QString("Operador"));
        QCOMPARE(Usuario.CodCategoriaPessoa, QString("OPE"));

        // The CPF is remembered: next time the password edit gets the focus.
        QCOMPARE(CpfLembrado(), QString("22222222222"));
        TfLogin again;
        QCOMPARE(again.cpf(), QString("22222222222"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_VERIFY(again.edtSenha->hasFocus());
        // Return in the CPF edit only moves the focus to the password edit and does not submit.
        QTest::keyClick(again.edtCpf, Qt::Key_Return);
        QVERIFY(again.edtSenha->hasFocus());
        again.btnFechar->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }

    void permissionWindowSavesEachSwitch()
    {
        const QVector<GrupoMenuLateral> menu{
            {"gpCadastroPessoa", "Cadastro de Pessoas", 0, {{"btnCadCliente", "Cliente"}, {"btnCadOperador", "Operador"}}}};
        MontarTabelaPermissoes(menu);
        m_db->exec("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = 'RET'");   // nobody to deny: settles as allowed
        // Resolves the pending switches before the window opens. With no 'OPE' person left to
        // restrict, the Operador command is stored as allowed, which row 2 shows as "SIM".
        ResolvePermissoesPendentes(*m_db);

        auto *w = new TfCad_Permissao;
        QCOMPARE(w->windowTitle(), QString("Permissões de Acesso"));
        QCOMPARE(w->lblTitulo->text(), QString("Permissão de Acesso - Operador"));
        QAbstractItemModel *m = w->grdModulos->model();
        // One group and its two commands give three rows: row 0 is the group and rows 1 and 2 are
        // Cliente and Operador. Column 3 is a hidden helper column.
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Menu"));
        QVERIFY(w->grdModulos->isColumnHidden(3));
        const QModelIndex operador = m->index(2, 2);
        QCOMPARE(m->index(2, 1).data().toString(), QString("Operador"));
        QCOMPARE(operador.data().toString(), QString("SIM"));
        QCOMPARE(m->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(230, 245, 226));

        // A check-state change on the switch column flips the cell text from "SIM" to "NÃO" and
        // changes the row's background.
        QVERIFY(m->setData(operador, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(operador.data().toString(), QString("NÃO"));
        QCOMPARE(m->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 234, 236));
        QVERIFY(!m->setData(m->index(2, 1), Qt::Unchecked, Qt::CheckStateRole));   // names are read-only
        // Saved at once.
        QVERIFY(!TabelaModulos::carrega(Sistema.ArquivoPermissao).localiza("btncadoperador")->SitOperador);
        delete w;

        // The operator who logs in next cannot use it: the button is disabled and the command refused.
        Usuario = TUsuario{"Operador", "22222222222", "OPE", {}};
        const PermissoesNegadas n = AplicarPermissoesUsuario(menu);
        QVERIFY(n.botoes.contains("btncadoperador"));
        QVERIFY(!ComandoPermitido("btnCadOperador"));
        QVERIFY(ComandoPermitido("btnCadCliente"));
    }
};

QTEST_MAIN(TestLoginJanelas)
#include "tst_login_janelas.moc"
