#pragma once

#include "stock/windows/uCad_Entrada_Compra.h"

// The transfer entry ("EPT"): goods received from a branch. The purchase entry's window with the
// transfer's data (stock/Entrada_Compra.h: the branch as issuer, its search list and texts, no
// rule on the receipt date against the invoice date).
class TfCad_Entrada_Transferencia : public TfCad_Entrada_Compra
{
    Q_OBJECT

public:
    explicit TfCad_Entrada_Transferencia(QWidget *parent = nullptr);

    static TfCad_Entrada_Transferencia *Abre(QWidget *pai, bool forcado = false);
};
