#pragma once

#include "sngpc/EnvioAnvisa.h"

#include <QObject>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

// The credential fields the sending and the validation windows share: "Responsável Técnico:" (the
// technical responsibles with a CPF), "E-mail de acesso" (kept in lower case) and "Senha Anvisa:"
// (masked). Choosing a technical responsible fills the e-mail; in administrator mode the stored
// password is used unseen (it never goes into the field).
class CredenciaisAnvisa : public QObject
{
    Q_OBJECT

public:
    // Adds the three rows to `form` (the e-mail before the password when `emailAntes`).
    CredenciaisAnvisa(QWidget *pai, QFormLayout *form, bool maisNovoPrimeiro, bool emailAntes);
    ~CredenciaisAnvisa() override;

    QComboBox *fldResponsavelTecnico = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLineEdit *fldSenha = nullptr;

    // For the inventory imports: the e-mail is the register's, grey and read-only; entering the list
    // empties it, leaving the list shows the chosen person's, and closing the list with a person
    // chosen moves on to the password.
    void emailDoCadastro();

    const QList<EnvioAnvisa::Responsavel> &responsaveis() const { return m_responsaveis; }
    // The chosen technical responsible; nullptr when none.
    const EnvioAnvisa::Responsavel *responsavel() const;
    // The password typed (trimmed), else the stored one in administrator mode.
    QString senha() const;

signals:
    // The password (typed or stored) became present or absent.
    void senhaInformada(bool presente);

private:
    void escolhido();

    QList<EnvioAnvisa::Responsavel> m_responsaveis;
    QString m_senhaGuardada;
    bool m_emailDoCadastro = false;
};
