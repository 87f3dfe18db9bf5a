/*
 * Builds the modal dialog that clears movements and runs it. The constructor loads the
 * responsibles from the current database into the combo, keyed by person number. An event filter
 * keeps the e-mail field, the stored-password warning and the Executar button in step with focus
 * and typing. escolhido reads the combo's data and mostraEmail looks that number up in
 * m_responsaveis, which is filled once in the constructor. btnExecutarClick passes the choice and
 * the typed password to limpeza::confere, requires that no other MDI window is open, asks for
 * confirmation and only then calls limpeza::limpa with the current clock time.
 */
#include "stock/windows/uLimpar_movimentacao.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "frame/windows/FiltroEventos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

TfLimpar_movimentacao::TfLimpar_movimentacao(QWidget *parent)
    : Tform_modelo(parent, QStringLiteral("fLimpar_movimentacao"))
{
    setTitulo(QStringLiteral("Limpar Movimentações"));
    setWindowTitle(QStringLiteral("Limpar Movimentações"));
    setModal(true);

    cbResponsavel = new QComboBox(pnlDados);
    cbResponsavel->setObjectName(QStringLiteral("cbResponsavel"));
    edtSenha = new QLineEdit(pnlDados);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));   // "#"
    edtEmail = new QLineEdit(pnlDados);
    edtEmail->setObjectName(QStringLiteral("edtEmail"));
    edtEmail->setReadOnly(true);

    // Each label gets its editor as buddy, so a mnemonic in its text moves focus to that editor.
    auto rotulo = [this](const QString &texto, QWidget *editor) {
        auto *l = new QLabel(texto, pnlDados);
        l->setBuddy(editor);
        return l;
    };
    auto *grade = new QGridLayout(pnlDados);
    grade->addWidget(rotulo(QStringLiteral("Responsável Técnico:"), cbResponsavel), 0, 0);
    grade->addWidget(cbResponsavel, 0, 1);
    lblSenha = rotulo(QStringLiteral("Senha"), edtSenha);
    lblSenha->setObjectName(QStringLiteral("lblSenha"));
    grade->addWidget(lblSenha, 1, 0);
    grade->addWidget(edtSenha, 1, 1);
    grade->addWidget(rotulo(QStringLiteral("E-mail de acesso"), edtEmail), 2, 0);
    grade->addWidget(edtEmail, 2, 1);
    lblSemSenha = new QLabel(limpeza::MsgSemSenhaGuardada, pnlDados);
    lblSemSenha->setObjectName(QStringLiteral("lblSemSenha"));
    lblSemSenha->setWordWrap(true);
    lblSemSenha->setStyleSheet(QStringLiteral("color: red;"));
    lblSemSenha->hide();
    grade->addWidget(lblSemSenha, 3, 0, 1, 2);
    grade->setColumnMinimumWidth(1, 320);
    grade->setRowStretch(4, 1);

    btnExecutar = new QPushButton(QStringLiteral("Executar"), pnlBotoes);
    btnExecutar->setObjectName(QStringLiteral("btnExecutar"));
    btnExecutar->setToolTip(QStringLiteral("Iniciar Importação"));
    btnExecutar->setAutoDefault(false);
    // The button goes in at position 1 only when the button panel's layout is a box layout.
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnlBotoes->layout()))
        botoes->insertWidget(1, btnExecutar);
    FormatarControles(pnlDados);

    m_responsaveis = limpeza::responsaveis(*Database::current());
    for (const limpeza::Responsavel &r : std::as_const(m_responsaveis))
        cbResponsavel->addItem(r.nome, r.numPessoa);
    // Starts with no choice, so escolhido returns 0 until the user picks a responsible.
    cbResponsavel->setCurrentIndex(-1);

    // Entering the combo clears the e-mail and leaving it shows the chosen one's. Focus on the
    // read-only e-mail field is passed on to the password. Each key release enables Executar only
    // while the trimmed password is non-empty.
    auto *filtro = new FiltroEventos(this, [this](QObject *obj, QEvent *e) {
        if (obj == cbResponsavel && e->type() == QEvent::FocusIn)
            edtEmail->clear();
        else if (obj == cbResponsavel && e->type() == QEvent::FocusOut)
            mostraEmail();
        else if (obj == edtEmail && e->type() == QEvent::FocusIn)
            edtSenha->setFocus();
        else if (obj == edtSenha && e->type() == QEvent::KeyRelease)
            btnExecutar->setEnabled(!edtSenha->text().trimmed().isEmpty());
        else if (obj == lblSenha && e->type() == QEvent::MouseButtonDblClick)
            guarded([this] { lblSenhaDblClick(); })();
        // Every event is passed on, so the watched widgets still handle them; the filter only adds
        // side effects.
        return false;
    });
    for (QObject *o : {static_cast<QObject *>(cbResponsavel), static_cast<QObject *>(edtEmail),
                       static_cast<QObject *>(edtSenha), static_cast<QObject *>(lblSenha)})
        filtro->observa(o);
    // A choice made in the list shows its e-mail at once, without waiting for the combo to lose
    // focus, and moves on to the password.
    connect(cbResponsavel, &QComboBox::activated, this, [this] {
        mostraEmail();
        edtSenha->setFocus();
    });
    connect(btnExecutar, &QPushButton::clicked, this, guarded([this](bool) { btnExecutarClick(); }));
    adjustSize();
}

TfLimpar_movimentacao::~TfLimpar_movimentacao()
{
    EncerraFiltros();
}

qint64 TfLimpar_movimentacao::escolhido() const
{
    // The data is the person number stored when the combo was filled; with no selection (index -1)
    // the result is 0.
    return cbResponsavel->currentIndex() < 0 ? 0 : cbResponsavel->currentData().toLongLong();
}

void TfLimpar_movimentacao::mostraEmail()
{
    // With no matching entry, semSenha stays false and the e-mail field keeps its text; if several
    // entries share the number, the last one wins.
    bool semSenha = false;
    for (const limpeza::Responsavel &r : std::as_const(m_responsaveis))
        if (r.numPessoa == escolhido()) {
            edtEmail->setText(r.email);
            semSenha = r.senhaGuardada.trimmed().isEmpty();
        }
    // Said before anything is typed, so that a refusal never looks like a typing error.
    if (lblSemSenha->isHidden() == semSenha) {
        // Toggles and resizes only when visibility must change: for example, hidden with semSenha
        // true means the label is shown and the dialog grows.
        lblSemSenha->setVisible(semSenha);
        adjustSize();
    }
}

void TfLimpar_movimentacao::lblSenhaDblClick()
{
    // Only what is being typed, never a stored password.
    if (Sistema.ModoAdministrador)
        Informa(edtSenha->text());
}

void TfLimpar_movimentacao::btnExecutarClick()
{
    // Each refusal returns before anything is deleted; only Ok goes on. A wrong password keeps the
    // dialog open and returns focus to the field for another try.
    switch (limpeza::confere(m_responsaveis, escolhido(), edtSenha->text())) {
    case limpeza::Conferencia::NaoSelecionado:
        MostraErro(limpeza::MsgSelecione);
        return;
    case limpeza::Conferencia::NaoCadastrado:
        Informa(limpeza::MsgNaoCadastrado);
        return;
    case limpeza::Conferencia::SemSenhaGuardada:
        Informa(limpeza::MsgSemSenhaGuardada);
        return;
    case limpeza::Conferencia::SenhaInvalida:
        Informa(limpeza::MsgSenhaInvalida);
        edtSenha->setFocus();
        return;
    case limpeza::Conferencia::Ok:
        break;
    }
    // Other windows hold data sets of the movements the clearing deletes.
    if (QMdiArea *area = janelaPrincipal().areaMdi; area && !area->subWindowList().isEmpty()) {
        Informa(limpeza::MsgFecheJanelas);
        return;
    }
    // Declining closes the dialog rather than returning to it.
    if (!Confirma(limpeza::MsgConfirma)) {
        Sair();
        return;
    }
    try {
        // The cutoff is the clock's current instant. An Error keeps the dialog open, with its
        // message appended to the explanation.
        limpeza::limpa(Clock::now());
    } catch (const Error &e) {
        MostraErro(QStringLiteral("As movimentações não foram excluídas.\n\r\n\r") + e.message());
        return;
    }
    Informa(limpeza::MsgExcluidas);
    Sair();
}
