#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/widgets/RitmoPintura.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// The expiry report ("Data de Validade"): the batches in stock that are expired or expire within a
// number of days, the date coloured by the days left.
class TfRel_010 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_010(QWidget *parent = nullptr);

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;
    // The limit date beside the days field (and "0" in a field that holds no number).
    void MostraDataVencimento();

    QCheckBox *chkImprimirSomenteVencidos = nullptr;
    QLineEdit *fldNUM_DIAS = nullptr;
    QLabel *lblDAT_VALIDADE = nullptr;
    QLabel *lblTipClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;
    QLabel *lblTotalRecords = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

protected:
    void FormShow() override;
    bool AntesBanda(report::Banda &banda, const report::Contexto &ctx) override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void chkImprimirSomenteVencidosClick();
    void mostraProgresso(const QString &texto, int posicao, int total);
    RitmoPintura m_ritmo;
};
