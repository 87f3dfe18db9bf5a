#include "app/Login.h"
#include "app/SenhaLogin.h"
#include "app/global.h"
#include "app/windows/uLogin.h"
#include "platform/db/Database.h"
#include "support/ScriptedDialogs.h"
#include "support/TempPastaSistema.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The windows of login, permissions and the registers of the persons who log in.
class TestLoginJanelas : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempPastaSistema> m_pasta;
    std::unique_ptr<Database> m_db;

private slots:
    void init()
    {
        m_pasta = std::make_unique<TempPastaSistema>();
        m_db = Database::open(m_pasta->file("quivarel.dat"), Database::OpenMode::CreateIfMissing);
        m_db->execScript(
            "CREATE TABLE PESSOA (NUM_PESSOA INTEGER PRIMARY KEY AUTOINCREMENT, COD_CATEGORIA_PESSOA TEXT COLLATE PTBR,"
            " NUM_CPF_CNPJ TEXT COLLATE PTBR, NOM_PESSOA TEXT COLLATE PTBR, DES_EMAIL TEXT COLLATE PTBR,"
            " DES_SENHA_OPERADOR TEXT);");
        m_db->exec("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NUM_CPF_CNPJ, NOM_PESSOA, DES_SENHA_OPERADOR)"
                   " VALUES ('OPE', '22222222222', 'Operador', ?)", {SenhaLogin::hash("abc")});
        Database::setCurrent(m_db.get());
    }
    void cleanup()
    {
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
        QTest::keyClick(again.edtCpf, Qt::Key_Return);
        QVERIFY(again.edtSenha->hasFocus());
        again.btnFechar->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestLoginJanelas)
#include "tst_login_janelas.moc"
