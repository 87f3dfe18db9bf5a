#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "reports/windows/JanelasRelatorio.h"

class QComboBox;
class QLabel;

// The loss report ("Relatório de Perdas"): the losses of a period with their common name, under the
// exercise and the operating licence. Opened by `Abre` (the side bar checks the inventory first).
class TfRel_009 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_009(QWidget *parent = nullptr);

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;

    relatoriosJanelas::ControlesBalanco Criterios; // fldExercicio, fldDataInicial, fldDataFinal, fldLicenca
    QLabel *lblTipClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;

protected:
    void FormShow() override;
};
