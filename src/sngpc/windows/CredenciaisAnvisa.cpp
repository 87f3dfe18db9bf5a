/*
 * Builds the technical-responsible, password and e-mail fields of an ANVISA credentials form into
 * a caller's QFormLayout and keeps them consistent. The constructor loads the responsibles from
 * the current database and fills the combo with nothing selected. It then connects the fields: a
 * choice fills the e-mail and, in administrator mode, the stored password, and password changes
 * emit senhaInformada. A focus filter also steers the cursor between the fields. emailDoCadastro,
 * called after construction, makes the e-mail read-only and tied to the chosen person. responsavel
 * and senha read the current state.
 */
#include "sngpc/windows/CredenciaisAnvisa.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "frame/windows/FiltroEventos.h"
#include <QTimer>

#include <QComboBox>
#include <QFocusEvent>
#include <functional>
#include <QFormLayout>
#include <QLineEdit>

namespace {

// The list of technical responsibles, telling when its list closes (chosen or not).
class ComboResponsaveis : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Runs after every popup close, whether or not an item was chosen.
    std::function<void()> listaFechada;

    void hidePopup() override
    {
        // The base closes the popup first, so the callback's focus change comes after it.
        QComboBox::hidePopup();
        if (listaFechada)
            listaFechada();
    }
};

} // namespace

CredenciaisAnvisa::~CredenciaisAnvisa()
{
    FiltroEventos::encerraEm(this);
}

// maisNovoPrimeiro sets the list order, and emailAntes puts the e-mail row before the password.
CredenciaisAnvisa::CredenciaisAnvisa(QWidget *pai, QFormLayout *form, bool maisNovoPrimeiro, bool emailAntes)
    : QObject(pai)
{
    auto *combo = new ComboResponsaveis(pai);
    fldResponsavelTecnico = combo;
    fldResponsavelTecnico->setObjectName(QStringLiteral("fldResponsavelTecnico"));
    fldEmail = new QLineEdit(pai);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    fldSenha = new QLineEdit(pai);
    fldSenha->setObjectName(QStringLiteral("fldSenha"));
    fldSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Responsável Técnico:"), fldResponsavelTecnico);
    if (emailAntes)
        form->addRow(QStringLiteral("E-mail de acesso"), fldEmail);
    form->addRow(QStringLiteral("Senha Anvisa:"), fldSenha);
    if (!emailAntes)
        form->addRow(QStringLiteral("E-mail de acesso"), fldEmail);

    // On a database error the message is shown and the form goes on with an empty list.
    try {
        m_responsaveis = EnvioAnvisa::responsaveis(*Database::current(), maisNovoPrimeiro);
    } catch (const Error &e) {
        MostraErro(e.message());
    }
    for (const EnvioAnvisa::Responsavel &rt : m_responsaveis)
        fldResponsavelTecnico->addItem(rt.nome, rt.numPessoa);
    // Set before the connections below, so construction never runs escolhido.
    fldResponsavelTecnico->setCurrentIndex(-1);

    connect(fldResponsavelTecnico, &QComboBox::currentIndexChanged, this, guarded([this](int) { escolhido(); }));
    connect(fldSenha, &QLineEdit::textChanged, this,
            guarded([this](const QString &) { emit senhaInformada(!senha().isEmpty()); }));
    // The password is typed for a chosen technical responsible: entering it with none chosen goes back
    // to the list, dropped down; the e-mail comes from the register, so entering it moves on to the password.
    auto *filtro = new FiltroEventos(this, [this](QObject *objeto, QEvent *evento) {
        if (evento->type() != QEvent::FocusIn)
            return false;
        // Deferred through singleShot(0) so the move happens after the current focus event. With
        // an empty list there is nothing to choose, so the focus stays.
        if (objeto == fldSenha && !responsavel() && !m_responsaveis.isEmpty())
            QTimer::singleShot(0, fldResponsavelTecnico, [this] {
                fldResponsavelTecnico->setFocus();
                fldResponsavelTecnico->showPopup();
            });
        else if (objeto == fldEmail && responsavel() && !fldEmail->text().isEmpty())
            QTimer::singleShot(0, fldSenha, [this] { fldSenha->setFocus(); });
        // Returning false lets every event reach its widget.
        return false;
    });
    filtro->observa(fldSenha);
    filtro->observa(fldEmail);
    // ANVISA's access e-mail is kept in lower case, as it is typed.
    connect(fldEmail, &QLineEdit::textEdited, this, guarded([this](const QString &texto) {
                // setText moves the cursor to the end, so its position is restored.
                const int cursor = fldEmail->cursorPosition();
                fldEmail->setText(texto.toLower());
                fldEmail->setCursorPosition(cursor);
            }));
    // Acts only after emailDoCadastro has been called and someone is chosen.
    combo->listaFechada = [this] {
        if (m_emailDoCadastro && responsavel())
            QTimer::singleShot(0, fldSenha, [this] { fldSenha->setFocus(Qt::OtherFocusReason); });
    };
}

void CredenciaisAnvisa::emailDoCadastro()
{
    m_emailDoCadastro = true;
    fldEmail->setReadOnly(true);
    // With NoFocus, tabbing skips the e-mail, so the filter's e-mail branch in the constructor no
    // longer fires.
    fldEmail->setFocusPolicy(Qt::NoFocus);
    fldEmail->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; color: #505050; }"));
    // Entering the list empties the e-mail (a new choice is being made); leaving it shows the chosen
    // person's. The list's own popup taking the focus is neither.
    auto *filtro = new FiltroEventos(this, [this](QObject *, QEvent *evento) {
        if (evento->type() != QEvent::FocusIn && evento->type() != QEvent::FocusOut)
            return false;
        // The list's popup taking focus neither clears nor refills the e-mail.
        if (static_cast<QFocusEvent *>(evento)->reason() == Qt::PopupFocusReason)
            return false;
        if (evento->type() == QEvent::FocusIn)
            fldEmail->clear();
        else
            fldEmail->setText(responsavel() ? responsavel()->email : QString());
        return false;
    });
    filtro->observa(fldResponsavelTecnico);
}

const EnvioAnvisa::Responsavel *CredenciaisAnvisa::responsavel() const
{
    const int i = fldResponsavelTecnico->currentIndex();
    // The pointer refers into m_responsaveis, which is filled only in the constructor. Index -1
    // and out-of-range indexes give null.
    return i >= 0 && i < m_responsaveis.size() ? &m_responsaveis.at(i) : nullptr;
}

QString CredenciaisAnvisa::senha() const
{
    const QString digitada = fldSenha->text().trimmed();
    // A typed password, trimmed, takes precedence. When the field is empty, the stored one is
    // used.
    return digitada.isEmpty() ? m_senhaGuardada : digitada;
}

void CredenciaisAnvisa::escolhido()
{
    const EnvioAnvisa::Responsavel *rt = responsavel();
    fldEmail->setText(rt ? rt->email : QString());
    // Cleared outside administrator mode or with no choice, so the previous person's stored
    // password is never kept.
    m_senhaGuardada = rt && Sistema.ModoAdministrador ? EnvioAnvisa::senhaGuardada(*rt) : QString();
    fldSenha->setPlaceholderText(m_senhaGuardada.isEmpty() ? QString() : QStringLiteral("(senha guardada)"));
    // Emitted after the e-mail and the stored password are updated, so senha reflects the new
    // choice.
    emit senhaInformada(!senha().isEmpty());
}
