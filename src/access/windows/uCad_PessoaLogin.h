#pragma once

#include "frame/windows/uCad_Modelo.h"

class CampoMunicipio;
class QLabel;
class QLineEdit;

// What the technical-responsible and operator registers share: the person's name, CPF, address and
// login password, the conversion of a person of the other login category that has the same CPF,
// and the copy of the address of another row with the same CPF. The password fields never show a
// stored password: left empty on "Alterar" they keep it.
class TfCad_PessoaLogin : public TfCad_Modelo
{
    Q_OBJECT

public:
    // `categoria`: "RET" or "OPE", written on every save.
    TfCad_PessoaLogin(QWidget *parent, const QString &objectName, const QString &categoria);

    const QString Categoria;

    QLineEdit *fldNome = nullptr;
    QLineEdit *fldCpf = nullptr;
    QLineEdit *fldLogradouro = nullptr;
    QLineEdit *fldNumero = nullptr;
    QLineEdit *fldComplemento = nullptr;
    QLineEdit *fldCep = nullptr;
    QLineEdit *fldCaixaPostal = nullptr;
    QLineEdit *fldFone = nullptr;
    QLineEdit *fldFax = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLineEdit *fldSenha = nullptr;
    QLineEdit *edtConfirmaSenha = nullptr;
    QLabel *lblEmail = nullptr;
    CampoMunicipio *municipio = nullptr;
    QLineEdit *lkNOM_PESSOA = nullptr;
    QLineEdit *igNUM_CPF_CNPJ = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actAlterarExecute() override;
    // A technical responsible's row is deleted only by a technical responsible, and never the last.
    void actExcluirExecute() override;

    // Leaving the CPF editor: validation, then the same CPF elsewhere.
    void fldCpfExit();
    // Entering the name editor: the address of another row with the same CPF.
    void fldNomeEnter();

protected:
    // Whether the logged-in user may type a new password for the record being edited.
    virtual bool podeAlterarSenha() const;
    void habilitaSenha(bool habilitar);
    // Why the row being edited, a technical responsible's, may not be deleted (`excluindo`) or saved
    // as this register's operator; empty when it may.
    QString recusaResponsavel(bool excluindo) const;

    void qryEdicaoBeforePost(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The values a new record starts with, so the address copy may replace them.
    QVariantMap m_padroesNovo;

private:
    QString m_senhaGravar;
};
