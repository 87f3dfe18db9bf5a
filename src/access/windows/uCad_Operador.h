#pragma once

#include "access/windows/uCad_PessoaLogin.h"

class QComboBox;

// The register of the operators (category OPE). An operator may change only their own password;
// a technical responsible any operator's.
class TfCad_Operador : public TfCad_PessoaLogin
{
    Q_OBJECT

public:
    explicit TfCad_Operador(QWidget *parent = nullptr);
    // Opens the register from the side bar, or forced by the start-up (modal; null is answered).
    static TfCad_Operador *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldNumDocumento = nullptr;
    QComboBox *cbxTipoDocumento = nullptr;
    QComboBox *cbxUfEmissor = nullptr;
    QComboBox *cbxSiglaEmissor = nullptr;

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
};
