/*
 * Specializes the login-person register for operators. It adds the identity-document editors,
 * limits the search to rows of category OPE, and fills a new operator's defaults from the global
 * Estabelecimento. CPF checks, passwords and the address copy come from TfCad_PessoaLogin, which
 * is given CategoriaOperador here.
 */
#include "access/windows/uCad_Operador.h"

#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "platform/db/Dataset.h"

#include <QComboBox>
#include <QLineEdit>

TfCad_Operador::TfCad_Operador(QWidget *parent)
    : TfCad_PessoaLogin(parent, QStringLiteral("fCad_Operador"), CategoriaOperador)
{
    fldNumDocumento = campoTexto(QStringLiteral("fldNumDocumento"), QStringLiteral("NUM_DOCUMENTO"));
    // Each lookup gets an object name, the bound column, the query that fills the list, the key
    // column and the column shown.
    cbxTipoDocumento = lookup(QStringLiteral("cbxTipoDocumento"), QStringLiteral("SEQ_TIPO_DOCUMENTO"),
                              QStringLiteral("SELECT SEQ_TIPO_DOCUMENTO, DES_TIPO_DOCUMENTO FROM vw_tipo_documento"),
                              QStringLiteral("SEQ_TIPO_DOCUMENTO"), QStringLiteral("DES_TIPO_DOCUMENTO"));
    cbxUfEmissor = lookup(QStringLiteral("cbxUfEmissor"), QStringLiteral("COD_UF_ORGAO_EMISSOR"),
                          QStringLiteral("SELECT COD_UF, SIG_UF FROM vw_uf ORDER BY SIG_UF"), QStringLiteral("COD_UF"),
                          QStringLiteral("SIG_UF"));
    // The query returns the sigla in both columns, so the stored value and the shown text are the
    // same.
    cbxSiglaEmissor = lookup(QStringLiteral("cbxSiglaEmissor"), QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"),
                             QStringLiteral("SELECT SIG_ORGAO_EMISSOR, SIG_ORGAO_EMISSOR AS SIGLA FROM ORGAO_EXPEDITOR "
                                            "ORDER BY SIG_ORGAO_EMISSOR"),
                             QStringLiteral("SIG_ORGAO_EMISSOR"), QStringLiteral("SIGLA"));

    linha({QStringLiteral("Nº Documento"), fldNumDocumento}, {QStringLiteral("Tipo do Documento"), cbxTipoDocumento});
    linha({QStringLiteral("Estado Emissor"), cbxUfEmissor}, {QStringLiteral("Sigla Emissor"), cbxSiglaEmissor});

    // The literal 'OPE' matches CategoriaOperador, the category that qryEdicaoBeforePost stamps on
    // every save.
    FiltroPesquisa = QStringLiteral("COD_CATEGORIA_PESSOA='OPE'");
    OrdemPesquisa = QStringLiteral("NOM_PESSOA");
    // Captured when the window is built. EnderecoParaCopiar treats a new record's municipality
    // that still equals this value as untyped, so a copied address may replace it.
    m_padroesNovo = {{QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio}};
}

TfCad_Operador *TfCad_Operador::Abre(QWidget *pai, bool forcado)
{
    // The same PESSOA table and NUM_PESSOA key as the other registers, with fldCpf and the caption
    // "Operador".
    return abreCadastro<TfCad_Operador>(pai, forcado,
                                        {QStringLiteral("Operadores"), QStringLiteral("PESSOA"),
                                         QStringLiteral("NUM_PESSOA"), QStringLiteral("PESSOA"),
                                         QStringLiteral("fldCpf"), true, QStringLiteral("Operador")});
}

void TfCad_Operador::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_PessoaLogin::qryEdicaoNewRecord(ds);
    // Every new operator starts with document type 2 and the SSP issuing body; the user may change
    // both.
    ds.setFieldValue(QStringLiteral("SEQ_TIPO_DOCUMENTO"), 2);
    ds.setFieldValue(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"), QStringLiteral("SSP"));
    // When the establishment has no municipality (zero or less), the issuing state and
    // municipality are left empty.
    if (Estabelecimento.CodMunicipio > 0) {
        ds.setFieldValue(QStringLiteral("COD_UF_ORGAO_EMISSOR"), Estabelecimento.CodUf);
        ds.setFieldValue(QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio);
    }
}
