#pragma once

#include "frame/windows/uForm_Modelo.h"

class QCheckBox;
class QLineEdit;

// The password that protects the establishment's remote copies. Only its digest,
// MD5Texto(password + CNPJ as stored), travels to the maker's service and is kept there.
class TfAlterar_Senha_Backup : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfAlterar_Senha_Backup(QWidget *parent = nullptr);

    // The "Alterar Senha Bkp Remoto" command: asks the service for the stored digest and shows the
    // window modally (off-line: "Sem conexão com internet.").
    static void Executa(QWidget *pai);

    // With no password stored yet the current password is not asked.
    void semSenhaAtual();
    void btnSalvarClick();
    bool salvou() const { return m_salvou; }

    QLineEdit *fldSenha1 = nullptr;
    QLineEdit *fldSenha2 = nullptr;
    QLineEdit *fldSenhaAtual = nullptr;
    QCheckBox *chk1 = nullptr;
    QString senhaGravada; // the stored digest, empty until asked

private:
    void chk1Click();
    bool m_salvou = false;
};
