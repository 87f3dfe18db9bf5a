#include "sngpc/windows/CredenciaisAnvisa.h"

#include "app/Funcoes.h"
#include "app/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

CredenciaisAnvisa::CredenciaisAnvisa(QWidget *pai, QFormLayout *form, bool maisNovoPrimeiro, bool emailAntes)
    : QObject(pai)
{
    fldResponsavelTecnico = new QComboBox(pai);
    fldResponsavelTecnico->setObjectName(QStringLiteral("fldResponsavelTecnico"));
    fldEmail = new QLineEdit(pai);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    fldSenha = new QLineEdit(pai);
    fldSenha->setObjectName(QStringLiteral("fldSenha"));
    fldSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Responsável Técnico:"), fldResponsavelTecnico);
    if (emailAntes)
        form->addRow(QStringLiteral("Email de acesso"), fldEmail);
    form->addRow(QStringLiteral("Senha Anvisa:"), fldSenha);
    if (!emailAntes)
        form->addRow(QStringLiteral("Email de acesso"), fldEmail);

    try {
        m_responsaveis = EnvioAnvisa::responsaveis(*Database::current(), maisNovoPrimeiro);
    } catch (const Error &e) {
        MostraErro(e.message());
    }
    for (const EnvioAnvisa::Responsavel &rt : m_responsaveis)
        fldResponsavelTecnico->addItem(rt.nome, rt.numPessoa);
    fldResponsavelTecnico->setCurrentIndex(-1);

    connect(fldResponsavelTecnico, &QComboBox::currentIndexChanged, this, [this] { escolhido(); });
    connect(fldSenha, &QLineEdit::textChanged, this, [this] { emit senhaInformada(!senha().isEmpty()); });
    // ANVISA's access e-mail is kept in lower case, as it is typed.
    connect(fldEmail, &QLineEdit::textEdited, this, [this](const QString &texto) {
        const int cursor = fldEmail->cursorPosition();
        fldEmail->setText(texto.toLower());
        fldEmail->setCursorPosition(cursor);
    });
}

const EnvioAnvisa::Responsavel *CredenciaisAnvisa::responsavel() const
{
    const int i = fldResponsavelTecnico->currentIndex();
    return i >= 0 && i < m_responsaveis.size() ? &m_responsaveis.at(i) : nullptr;
}

QString CredenciaisAnvisa::senha() const
{
    const QString digitada = fldSenha->text().trimmed();
    return digitada.isEmpty() ? m_senhaGuardada : digitada;
}

void CredenciaisAnvisa::escolhido()
{
    const EnvioAnvisa::Responsavel *rt = responsavel();
    fldEmail->setText(rt ? rt->email : QString());
    m_senhaGuardada = rt && Sistema.ModoAdministrador ? EnvioAnvisa::senhaGuardada(*rt) : QString();
    fldSenha->setPlaceholderText(m_senhaGuardada.isEmpty() ? QString() : QStringLiteral("(senha guardada)"));
    emit senhaInformada(!senha().isEmpty());
}
