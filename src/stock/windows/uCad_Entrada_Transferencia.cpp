/*
 * Opens the transfer entry: the purchase entry window built over entrada::Transferencia(), opened
 * over NOTA_FISCAL keyed by SEQ_NOTA_FISCAL with the transfer's title and search list.
 */
#include "stock/windows/uCad_Entrada_Transferencia.h"

TfCad_Entrada_Transferencia::TfCad_Entrada_Transferencia(QWidget *parent)
    : TfCad_Entrada_Compra(parent, entrada::Transferencia())
{
}

TfCad_Entrada_Transferencia *TfCad_Entrada_Transferencia::Abre(QWidget *pai, bool forcado)
{
    const entrada::TipoEntrada &t = entrada::Transferencia();
    return abreCadastro<TfCad_Entrada_Transferencia>(
        pai, forcado, {t.titulo, QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"), t.lista,
                       QStringLiteral("fldNUM_NF")});
}
