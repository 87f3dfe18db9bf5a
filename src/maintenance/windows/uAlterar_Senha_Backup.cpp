/*
 * A window that changes the remote backup password. Executa fetches the stored digest from the
 * service, disables the current-password field when there is none, and shows the window modally.
 * btnSalvarClick checks the fields and compares MD5Texto(current + CNPJ) with that digest. It then
 * sends the new digest through GravaSenhaBackup and closes the window only when that succeeds.
 */
#include "maintenance/windows/uAlterar_Senha_Backup.h"

#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/ExceptionHandler.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// Typed in lower case, as the maker's form always took it.
QLineEdit *campoSenha(QWidget *pai, const QString &nome, const QString &dica)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setToolTip(dica);
    e->setEchoMode(QLineEdit::Password);
    // textEdited fires only on user edits, so the setText below does not re-enter this handler.
    // The cursor is restored because setText moves it to the end; typing "X" after "a" in "ab"
    // gives "axb" with the cursor kept at 2.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &texto) {
        if (texto != texto.toLower()) {
            const int pos = e->cursorPosition();
            e->setText(texto.toLower());
            e->setCursorPosition(pos);
        }
    });
    return e;
}

} // namespace

TfAlterar_Senha_Backup::TfAlterar_Senha_Backup(QWidget *parent)
    : Tform_modelo(parent, QStringLiteral("fAlterar_Senha_Backup"))
{
    setTitulo(QStringLiteral("Backup Remoto"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *salvar = new QToolButton(pnlBotoes);
    salvar->setObjectName(QStringLiteral("btnSalvar"));
    salvar->setText(QStringLiteral("Salvar"));
    salvar->setToolTip(QStringLiteral("Salvar a senha"));
    salvar->setAutoRaise(true);
    // Placed first in the base window's button row, ahead of the buttons it already holds.
    static_cast<QBoxLayout *>(pnlBotoes->layout())->insertWidget(0, salvar);
    connect(salvar, &QToolButton::clicked, this, guarded([this](bool) { btnSalvarClick(); }));

    fldSenha1 = campoSenha(pnlDados, QStringLiteral("fldSenha1"),
                           QStringLiteral("Informe a nova senha de acesso ao serviço de backup remoto"));
    fldSenha2 = campoSenha(pnlDados, QStringLiteral("fldSenha2"), QStringLiteral("Informe a senha novamente para confirmar"));
    fldSenhaAtual = campoSenha(pnlDados, QStringLiteral("fldSenhaAtual"),
                               QStringLiteral("Informe a senha atual do serviço de backup remoto"));
    chk1 = new QCheckBox(QStringLiteral("Mostrar Caracteres Digitados"), pnlDados);
    chk1->setObjectName(QStringLiteral("chk1"));
    chk1->setToolTip(QStringLiteral("Permite aplicar ou remover a máscara dos caracteres informados"));
    connect(chk1, &QCheckBox::toggled, this, [this] { chk1Click(); });
    auto *form = new QFormLayout(pnlDados);
    form->addRow(QStringLiteral("Senha:"), fldSenha1);
    form->addRow(QStringLiteral("Redigite:"), fldSenha2);
    form->addRow(QStringLiteral("Senha Atual"), fldSenhaAtual);
    form->addRow(chk1);
    resize(420, 260);
}

void TfAlterar_Senha_Backup::Executa(QWidget *pai)
{
    if (!EstaOnline()) {
        Informa(QStringLiteral("Sem conexão com internet."));
        return;
    }
    // The base window deletes itself when it closes.
    QPointer<TfAlterar_Senha_Backup> janela = new TfAlterar_Senha_Backup(pai);
    janela->senhaGravada = ObtemSenhaBackup(Estabelecimento.NumCpfCnpj);
    if (janela->senhaGravada.isEmpty())
        janela->semSenhaAtual();
    janela->exec();
    if (janela)
        janela->deleteLater();
}

void TfAlterar_Senha_Backup::semSenhaAtual()
{
    fldSenhaAtual->setEnabled(false);
    // The field is shown in clear text and disabled, so it displays a note rather than a password,
    // and btnSalvarClick skips the current-password check for a disabled field.
    fldSenhaAtual->setEchoMode(QLineEdit::Normal);
    fldSenhaAtual->setStyleSheet(QStringLiteral("background: rgb(234, 234, 234); font-size: 12pt;"));
    fldSenhaAtual->setText(QStringLiteral("Não tenho ainda!"));
}

void TfAlterar_Senha_Backup::chk1Click()
{
    const auto modo = chk1->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
    fldSenha1->setEchoMode(modo);
    fldSenha2->setEchoMode(modo);
    // A disabled field keeps its plain note whatever the box says.
    if (fldSenhaAtual->isEnabled())
        fldSenhaAtual->setEchoMode(modo);
}

void TfAlterar_Senha_Backup::btnSalvarClick()
{
    // The three fields are trimmed in place, so the comparisons and the digests use the trimmed
    // text.
    for (QLineEdit *e : {fldSenha1, fldSenha2, fldSenhaAtual})
        e->setText(e->text().trimmed());
    if (fldSenha1->text() != fldSenha2->text()) {
        MostraErro(QStringLiteral("Senhas não conferem. Tente novamente!"));
        fldSenha2->setFocus();
        return;
    }
    if (fldSenha1->text().isEmpty()) {
        MostraErro(QStringLiteral("A senha não pode ser em branco!"));
        fldSenha1->setFocus();
        return;
    }
    const QString cnpj = Estabelecimento.NumCpfCnpj;
    // The digest is fetched here when it is still empty, as for a window not opened through
    // Executa.
    if (senhaGravada.isEmpty())
        senhaGravada = ObtemSenhaBackup(cnpj);
    // The CNPJ is appended before hashing, so the same password gives different digests for
    // different establishments.
    if (fldSenhaAtual->isEnabled() && MD5Texto(fldSenhaAtual->text() + cnpj) != senhaGravada) {
        MostraErro(QStringLiteral("Senha ATUAL informada NÃO confere!"));
        fldSenhaAtual->setFocus();
        return;
    }
    // The window closes only when the service accepted the new digest; otherwise it stays open
    // with what was typed.
    if (GravaSenhaBackup(cnpj, MD5Texto(fldSenha1->text() + cnpj))) {
        m_salvou = true;
        Sair();
    }
}
