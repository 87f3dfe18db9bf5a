#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"

class QComboBox;
class QLabel;

// The inventory report ("Relatório do Inventário"): the inventory rows of a class, with the
// inventory's state as it was when the window was created.
class TfRel_003 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_003(QWidget *parent = nullptr);

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;

    QLabel *lblTipClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;

    // The state printed at the right of the header.
    QString situacao() const;

protected:
    void FormShow() override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;
};
