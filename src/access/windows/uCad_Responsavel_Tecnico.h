#pragma once

#include "access/windows/uCad_PessoaLogin.h"

class QComboBox;

// The register of the establishment's technical responsibles (category RET), who may use
// everything and send the data to ANVISA.
class TfCad_Responsavel_Tecnico : public TfCad_PessoaLogin
{
    Q_OBJECT

public:
    explicit TfCad_Responsavel_Tecnico(QWidget *parent = nullptr);
    // Opens the register from the side bar, or forced by the start-up (modal; null is answered).
    static TfCad_Responsavel_Tecnico *Abre(QWidget *pai, bool forcado = false);

    QComboBox *cbxCrfUf = nullptr;
    QLineEdit *fldNumCrf = nullptr;

    void actNovoExecute() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
