#pragma once

#include "platform/widgets/EditMask.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window: CPF and password of a technical responsible or an operator (or, with an empty
// CPF, the support password). Accepted once Usuario is filled; "Fechar" rejects it, and the caller
// ends the program.
class TfLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfLogin(QWidget *parent = nullptr);

    inline static const QString MascaraCpf = QStringLiteral("!999.999.999-99;0; ");

    QLabel *lblCpf = nullptr;
    QLabel *lblSenha = nullptr;
    QLabel *lblSistema = nullptr;
    QLabel *lblNome = nullptr;
    QLabel *lblVersao = nullptr;
    QLabel *imgLogin = nullptr;   // the picture on the left
    QLineEdit *edtCpf = nullptr;
    QLineEdit *edtSenha = nullptr;
    QPushButton *btnEntrar = nullptr;
    QPushButton *btnFechar = nullptr;

    // The digits typed in the CPF edit.
    QString cpf() const;

    void btnEntrarClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EditMask m_mascara;
};

// Shows the login window modally; true when a user logged in.
bool ExecutaLogin(QWidget *parent = nullptr);
