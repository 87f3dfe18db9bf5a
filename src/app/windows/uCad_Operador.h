#pragma once

#include "app/windows/uCad_PessoaLogin.h"

class QComboBox;

// The register of the operators (category OPE). An operator may change only their own password;
// a technical responsible any operator's.
class TfCad_Operador : public TfCad_PessoaLogin
{
    Q_OBJECT

public:
    explicit TfCad_Operador(QWidget *parent = nullptr);

    QLineEdit *fldNumDocumento = nullptr;
    QComboBox *cbxTipoDocumento = nullptr;
    QComboBox *cbxUfEmissor = nullptr;
    QComboBox *cbxSiglaEmissor = nullptr;

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
};
