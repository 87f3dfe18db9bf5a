#pragma once

#include "app/windows/uCad_PessoaLogin.h"

class QComboBox;

// The register of the establishment's technical responsibles (category RET), who may use
// everything and send the data to ANVISA.
class TfCad_Responsavel_Tecnico : public TfCad_PessoaLogin
{
    Q_OBJECT

public:
    explicit TfCad_Responsavel_Tecnico(QWidget *parent = nullptr);

    QComboBox *cbxCrfUf = nullptr;
    QLineEdit *fldNumCrf = nullptr;

    void actNovoExecute() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
