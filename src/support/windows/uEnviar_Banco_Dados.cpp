/*
 * A dialog that emails the support desk with sender, subject, message and, optionally, the
 * database attached. Callers may leave a subject and message in the static Preenchimento, which
 * FormShow copies into the fields and then clears. Sending validates the fields, asks for
 * confirmation, appends diagnostics to the message, builds it with EnviarBancoDados and sends it
 * through SmtpClient. On success m_enviado is set and the window exits, and closeEvent shows the
 * sent notice once.
 */
#include "support/windows/uEnviar_Banco_Dados.h"

#include "support/Enviar_Banco_Dados.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Informacao = QStringLiteral("Informação");
}

// One buffer for the whole process; each FormShow empties it, so a prefill reaches only the next
// window shown.
TfEnviar_Banco_Dados::Preenchimento &TfEnviar_Banco_Dados::preenchimento()
{
    static Preenchimento p;
    return p;
}

TfEnviar_Banco_Dados::TfEnviar_Banco_Dados(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fEnviar_Banco_Dados"))
{
    setTitulo(QStringLiteral("Enviar E-mail para o Suporte do QUIVAREL"));
    setWindowTitle(QStringLiteral("Enviar E-mail para o Suporte do QUIVAREL"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(600, 460);

    actEnviar = new QAction(QStringLiteral("Enviar"), this);
    actEnviar->setObjectName(QStringLiteral("actEnviar"));
    actEnviar->setToolTip(QStringLiteral("Iniciar envio"));
    auto *btnEnviar = new QToolButton(pnlBotoes);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setDefaultAction(actEnviar);
    btnEnviar->setAutoRaise(true);
    // Index 0 puts Send first in the template's button row.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(0, btnEnviar);
    connect(actEnviar, &QAction::triggered, this, guarded([this](bool) { actEnviarExecute(); }));

    // Loaded here only to show the support address; the send loads it again.
    const EnviarBancoDados::Configuracao cfg = EnviarBancoDados::carregaConfiguracao();
    auto *layout = new QVBoxLayout(pnlDados);
    auto *form = new QFormLayout;
    fldEmail = new QLineEdit(pnlDados);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    fldEmail->setToolTip(QStringLiteral("Informe o seu email para que possamos enviar a resposta!!"));
    form->addRow(QStringLiteral("De:"), fldEmail);
    lblPara = new QLabel(QStringLiteral("Para: ") + cfg.emailSuporte, pnlDados);
    lblPara->setObjectName(QStringLiteral("lblPara"));
    form->addRow(lblPara);
    fldAssunto = new QLineEdit(pnlDados);
    fldAssunto->setObjectName(QStringLiteral("fldAssunto"));
    form->addRow(QStringLiteral("Assunto"), fldAssunto);
    layout->addLayout(form);
    chkAnexarBd = new QCheckBox(QStringLiteral("Anexar Banco de Dados p/ Análise"), pnlDados);
    chkAnexarBd->setObjectName(QStringLiteral("chkAnexarBd"));
    chkAnexarBd->setToolTip(QStringLiteral("Enviar em anexo o banco de dados para manutenção!!"));
    chkAnexarBd->setChecked(true);
    layout->addWidget(chkAnexarBd);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados));
    fldMensagem = new QPlainTextEdit(pnlDados);
    fldMensagem->setObjectName(QStringLiteral("fldMensagem"));
    fldMensagem->setTabChangesFocus(false);
    fldMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(fldMensagem, 1);

    pnlEnviando = new QLabel(QStringLiteral("Enviando E-mail. Aguarde..."), this);
    pnlEnviando->setObjectName(QStringLiteral("pnlEnviando"));
    pnlEnviando->setAlignment(Qt::AlignCenter);
    pnlEnviando->setFrameShape(QFrame::Panel);
    pnlEnviando->setAutoFillBackground(true);
    pnlEnviando->resize(260, 60);
    pnlEnviando->hide();

    // The sender's initial value depends on administrator mode.
    fldEmail->setText(EnviarBancoDados::remetenteInicial(Sistema.ModoAdministrador));
}

void TfEnviar_Banco_Dados::Abre(QWidget *pai) { (new TfEnviar_Banco_Dados(pai))->exec(); }

void TfEnviar_Banco_Dados::FormShow()
{
    Tform_modelo::FormShow();
    Preenchimento &p = preenchimento();
    if (!p.mensagem.isEmpty())
        fldMensagem->setPlainText(p.mensagem);
    if (!p.assunto.isEmpty())
        fldAssunto->setText(p.assunto);
    // Focus goes to the first empty field, in the order sender, subject, message.
    if (fldEmail->text().isEmpty())
        fldEmail->setFocus();
    else if (fldAssunto->text().isEmpty())
        fldAssunto->setFocus();
    else if (fldMensagem->toPlainText().isEmpty())
        fldMensagem->setFocus();
    // Cleared so the prefill applies only once.
    p = {};
}

void TfEnviar_Banco_Dados::actEnviarExecute()
{
    // Each check stops the send and puts focus on the field at fault, in the order empty sender,
    // invalid sender, empty message.
    if (fldEmail->text().isEmpty()) {
        Informa(QStringLiteral("Necessário informar no cadastro do Estabelecimento o e-mail de contato."), Informacao);
        fldEmail->setFocus();
        return;
    }
    if (!ValidaEmail(fldEmail->text())) {
        Informa(QStringLiteral("E-mail inválido!"), Informacao);
        fldEmail->setFocus();
        return;
    }
    if (fldMensagem->toPlainText().isEmpty()) {
        Informa(QStringLiteral("Escreva sua mensagem!"), Informacao);
        fldMensagem->setFocus();
        return;
    }
    fldAssunto->setText(fldAssunto->text().trimmed());
    fldMensagem->setPlainText(fldMensagem->toPlainText().trimmed());
    // A subject that is empty after trimming takes the default subject.
    if (fldAssunto->text().isEmpty())
        fldAssunto->setText(EnviarBancoDados::AssuntoPadrao);
    if (!Confirma(QStringLiteral("Confirma Envio ?")))
        return;

    // Centred: in a 600×460 window the 260×60 panel goes to (170, 200).
    pnlEnviando->move((width() - pnlEnviando->width()) / 2, (height() - pnlEnviando->height()) / 2);
    pnlEnviando->show();
    pnlEnviando->raise();
    const EnviarBancoDados::Configuracao cfg = EnviarBancoDados::carregaConfiguracao();
    QStringList linhas = fldMensagem->toPlainText().split(u'\n');
    linhas = EnviarBancoDados::acrescentaDiagnostico(linhas, fldEmail->text(), programFolder(), cfg.gratuitos);
    // The message with its diagnostics is written back, so the user sees what is sent.
    fldMensagem->setPlainText(linhas.join(u'\n'));
    // repaint paints at once, before the send runs on this thread.
    repaint();
    actEnviar->setEnabled(false);
    // Exit and sending are disabled while the send runs.
    actSair->setEnabled(false);
    pnlDados->setEnabled(false);

    try {
        net::MailMessage msg = EnviarBancoDados::montaMensagem(cfg, fldEmail->text(), fldAssunto->text(), linhas);
        if (chkAnexarBd->isChecked())
            msg.attachments = {{EnviarBancoDados::preparaAnexo(), {}, "application/zip"}};
        net::SmtpClient(cfg.conta).send(msg);
        m_enviado = true;
    } catch (const Error &e) {
        actSair->setEnabled(true);
        Informa(EnviarBancoDados::MsgProblema + e.message(), Informacao);
    }
    pnlDados->setEnabled(true);
    pnlEnviando->hide();
    actEnviar->setEnabled(true);
    // Only a successful send leaves the window, through Sair.
    if (m_enviado) {
        actSair->setEnabled(true);
        Sair();
    }
}

void TfEnviar_Banco_Dados::closeEvent(QCloseEvent *event)
{
    // m_avisado keeps the notice from showing again if a second close event arrives.
    if (m_enviado && !m_avisado) {
        m_avisado = true;
        Informa(EnviarBancoDados::MsgEnviado, Informacao);
    }
    Tform_modelo::closeEvent(event);
}
