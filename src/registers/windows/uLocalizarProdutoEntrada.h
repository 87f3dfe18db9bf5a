#pragma once

#include "registers/windows/uLocalizarProduto.h"

// The product picker of the purchase and transfer entries: one row per medicine (cancelled ones
// too, any class) with the sum of its batches' balances; any row may be chosen.
class TfLocalizarProdutoEntrada : public TfLocalizarProdutoModelo
{
    Q_OBJECT

public:
    explicit TfLocalizarProdutoEntrada(QWidget *parent = nullptr);

    // The chosen row (read after Resultado 1).
    ProdutoEntradaEscolhido Escolhido() const;

protected:
    SqlComValores sqlLista() const override;
    QString arquivoTrace() const override;
    QString campoEstoque() const override { return QStringLiteral("QTD_ESTOQUE"); }
};
