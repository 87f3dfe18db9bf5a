#pragma once

#include "registers/windows/uCad_PessoaCadastro.h"

class QComboBox;
class QPushButton;

// The prescriber register (category MED): doctors, veterinarians and dentists with their council,
// council number and council state. The number keeps only its digits; a prescriber already saved
// with the same council data is opened instead of being typed twice; the name can be looked up on
// the maker's service.
class TfCad_Medico : public TfCad_PessoaCadastro
{
    Q_OBJECT

public:
    explicit TfCad_Medico(QWidget *parent = nullptr);

    // Opens the register; `forcado`: modally on a new record, even when one is open already.
    static TfCad_Medico *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldNumDocumento = nullptr;
    QComboBox *cbxSiglaEmissor = nullptr;
    QComboBox *cbxUfConselho = nullptr;
    QPushButton *btnPesquisarInternet = nullptr;
    QLineEdit *lkNOM_PESSOA = nullptr;
    QLineEdit *lkCRM_UF_NOME = nullptr;

    void actNovoExecute() override;

    // Leaving the council number: its digits only.
    void fldNumDocumentoExit();
    // Entering the name: the same prescriber saved already is opened instead.
    void fldNomeEnter();
    // "Pesquisar na Internet": the name on the maker's service.
    void btnPesquisarInternetClick();

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void qryEdicaoBeforePost(Dataset &ds) override;
};
