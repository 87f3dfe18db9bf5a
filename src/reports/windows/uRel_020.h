#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The distributor's monthly sales relation (RMV): turns the criteria into a reports/Rel_020.h run
// and prints the form with the establishment's authorisations and representatives on the first
// page, the column titles on every page, and one line per medicine, batch, note and buyer.
class TfRel_020 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_020(QWidget *parent = nullptr);

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;
    // The technical-responsible search: fills the name and the CRF.
    void btnPesquisarCompradorClick();

    QLineEdit *fldExercicio = nullptr;
    QComboBox *fldMes = nullptr;
    QLineEdit *fldAutorizacaoFuncionamento = nullptr;
    QLineEdit *fldLicencaFuncionamento = nullptr;
    QLineEdit *fldAutorizacaoEspecial = nullptr;
    QLineEdit *fldRT_NOME = nullptr;
    QToolButton *btnPesquisarComprador = nullptr;
    QLineEdit *fldRT_CRF = nullptr;
    QLineEdit *fldRL_NOME = nullptr;
    QLabel *pnlAguarde = nullptr;

protected:
    void FormShow() override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void montaRelatorio();
};
