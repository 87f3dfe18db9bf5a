#pragma once

#include "registers/windows/uLocalizarCodigo.h"

// The ICD-10 picker ("Consultar Código CID"): a disease of table CID10; a click on a column title
// re-sorts the list by that column.
class TfLocalizarCID : public TfLocalizarCodigo
{
public:
    explicit TfLocalizarCID(QWidget *parent = nullptr) : TfLocalizarCodigo(DefinicaoLocalizarCid(), parent) {}
};
