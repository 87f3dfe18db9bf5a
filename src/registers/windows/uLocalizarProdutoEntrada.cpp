/*
 * Builds the product picker used on entries: it lists every product, with no batch box and no
 * stock option, and lets the shared dialog do the searching and positioning. The statement comes
 * from the search mode and the name text only.
 */
#include "registers/windows/uLocalizarProdutoEntrada.h"

#include "platform/db/Dataset.h"

#include <QCheckBox>
#include <QLineEdit>

TfLocalizarProdutoEntrada::TfLocalizarProdutoEntrada(QWidget *parent)
    : TfLocalizarProdutoModelo(QStringLiteral("fLocalizarProdutoEntrada"), parent)
{
    // Every product is listed, with or without stock.
    chkMostrarSemEstoque->hide();
    // With no batch box, bar code takes grid column 2.
    monta({{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 320},
           {QStringLiteral("COD_BARRA"), QStringLiteral("Cód. Barras"), 110},
           {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Registro MS"), 130},
           {QStringLiteral("TIP_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 180},
           {QStringLiteral("QTD_ESTOQUE"), QStringLiteral("Estoque"), 60},
           {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Unidade Medida"), 100}},
          nullptr);
}

SqlComValores TfLocalizarProdutoEntrada::sqlLista() const
{
    return SqlLocalizarProdutoEntrada(chkQualquerPosicao->isChecked(), edtNome->text());
}

QString TfLocalizarProdutoEntrada::arquivoTrace() const { return QStringLiteral("a-sql-produtos-entrada-compra.sql"); }

ProdutoEntradaEscolhido TfLocalizarProdutoEntrada::Escolhido() const
{
    // The check matches linhaAtual returning -1: with the list closed or empty, an empty default
    // is returned.
    if (!qryProduto->isOpen() || qryProduto->isEmpty())
        return {};
    return LeProdutoEntradaEscolhido([this](const QString &campo) { return qryProduto->fieldByName(campo); });
}
