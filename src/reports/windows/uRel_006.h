#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"

class QComboBox;
class QLineEdit;

// The monthly relations of prescription notifications: the RMNRA (`TipoRelacao` 1) and the RMNRB2
// (any other kind). Turns the criteria into a reports/Rel_006.h run and prints the relation's form:
// the stamp box, the month, the establishment and its pharmacist, one line per notification, and
// the signature block (also under an empty month).
class TfRel_006 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_006(QWidget *parent = nullptr, int tipoRelacao = 1);

    // Creates the window of the kind, shows it modally under its title and frees it when closed.
    static void Abre(QWidget *pai, int tipoRelacao);

    void actImprimirExecute() override;

    const int TipoRelacao;
    QLineEdit *fldExercicio = nullptr;
    QComboBox *fldMes = nullptr;
    QLineEdit *fldLicenca = nullptr;
    QComboBox *fldRT = nullptr;

    // The settings key of the chosen pharmacist's person.
    static inline const QString ChaveFarmaceutico = QStringLiteral("fldRT_NUM_PESSOA");

protected:
    void FormShow() override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void carregaFarmaceuticos();
    void montaRelatorio();
    void qrBeforePrint();
};
