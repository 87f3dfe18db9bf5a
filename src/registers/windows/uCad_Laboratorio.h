#pragma once

#include "registers/windows/uCad_PessoaCadastro.h"

// The laboratory register (category LAB), the medicines' manufacturers: name, short name and a
// CNPJ that is fixed once saved. Laboratories are never deleted here; "Novo" is offered while the
// list is empty.
class TfCad_Laboratorio : public TfCad_PessoaCadastro
{
    Q_OBJECT

public:
    explicit TfCad_Laboratorio(QWidget *parent = nullptr);

    // Opens the register; `forcado`: modally on a new record, even when one is open already.
    static TfCad_Laboratorio *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldCnpj = nullptr;
    QLineEdit *fldSigla = nullptr;

    void actNovoExecute() override;
    void actAlterarExecute() override;
    bool actGravarExecute() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoBeforePost(Dataset &ds) override;

private:
    bool cnpjValido();
};
