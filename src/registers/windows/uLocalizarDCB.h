#pragma once

#include "registers/windows/uLocalizarCodigo.h"

// The DCB picker ("Consultar Código DCB"): a common denomination of table DCB.
class TfLocalizarDCB : public TfLocalizarCodigo
{
public:
    explicit TfLocalizarDCB(QWidget *parent = nullptr) : TfLocalizarCodigo(DefinicaoLocalizarDcb(), parent) {}
};
