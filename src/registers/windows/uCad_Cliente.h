#pragma once

#include "registers/windows/uCad_PessoaCadastro.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// The client register (category CLI): the buyers of prescription sales, natural persons with an
// identity document and CPF or legal persons with a CNPJ ("Tipo", not stored: a legal person is a
// record whose document type is the CNPJ). A valid CPF/CNPJ that another person has with an
// address lends its data; a client saved already with the same document is opened instead.
class TfCad_Cliente : public TfCad_PessoaCadastro
{
    Q_OBJECT

public:
    explicit TfCad_Cliente(QWidget *parent = nullptr);

    // Opens the register; `forcado`: modally on a new record, even when one is open already.
    static TfCad_Cliente *Abre(QWidget *pai, bool forcado = false);

    QGroupBox *rdgTipo = nullptr;
    QRadioButton *rbPessoaFisica = nullptr;
    QRadioButton *rbPessoaJuridica = nullptr;
    QLabel *lblCpfCnpj = nullptr;
    QLineEdit *fldCpfCnpj = nullptr;
    QLabel *lblNumDocumento = nullptr;
    QLineEdit *fldNumDocumento = nullptr;
    QComboBox *cbxTipoDocumento = nullptr;
    QComboBox *cbxSiglaEmissor = nullptr;
    QComboBox *cbxUfEmissor = nullptr;
    QLineEdit *fldMesAnoNascimento = nullptr;
    QLabel *lblIdade = nullptr;
    QComboBox *cbxSexo = nullptr;
    QLineEdit *lkNOM_PESSOA = nullptr;
    QLineEdit *igNUM_CPF_CNPJ = nullptr;
    QLineEdit *igNUM_DOCUMENTO = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;

    bool PessoaJuridica() const;
    // The user switches the person type.
    void TipoClick(bool juridica);
    // Leaving the CPF/CNPJ: check digits, then the data another person with it lends.
    void fldCpfCnpjExit();
    // Entering the name or the month/year of birth: the same client saved already.
    void verificaDuplicado();

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void qryEdicaoBeforePost(Dataset &ds) override;

private:
    // Shows the person type: editors, mask, captions, required labels; with `ajustaRegistro`, the
    // new record's document type and issuer and the focus.
    void aplicaTipo(bool juridica, bool ajustaRegistro);
    void tipoDoRegistro();
    void atualizaIdade();
    void informaInvalido();

    QVariantMap m_padroesNovo;
};
