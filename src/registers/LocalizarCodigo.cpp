/*
 * Supplies the fixed definitions of the two code pickers and builds a picker's list statement from
 * a definition. It also cuts the code box's text at its first blank. The table, the columns and
 * the order in the statement all come from the definition. The requested order is only used to
 * choose one of the definition's columns.
 */
#include "registers/LocalizarCodigo.h"

#include "frame/Configuracao.h"

const DefinicaoLocalizarCodigo &DefinicaoLocalizarDcb()
{
    // A function-local static, built on the first call and returned by reference to every caller.
    // The fields follow the struct's member order. Here the code column is listed first, and both
    // trailing flags are off.
    static const DefinicaoLocalizarCodigo d{
        QStringLiteral("fLocalizarDCB"),
        QStringLiteral("Consultar Código DCB"),
        QStringLiteral("DCB"),
        QStringLiteral("COD_DCB"),
        QStringLiteral("DES_DCB"),
        {{QStringLiteral("COD_DCB"), QStringLiteral("Código"), 70}, {QStringLiteral("DES_DCB"), QStringLiteral("Denominação"), 420}},
        QStringLiteral("Digite a denominação DCB"),
        QStringLiteral("Código"),
        QStringLiteral("99999;0; "),
        Configuracao::SecLocalizarDcb,
        false,
        false};
    return d;
}

const DefinicaoLocalizarCodigo &DefinicaoLocalizarCid()
{
    // Unlike DCB, the description column comes first, and both `ordenavel` and
    // `aparaCodigoInicial` are set.
    static const DefinicaoLocalizarCodigo d{
        QStringLiteral("fLocalizarCID"),
        QStringLiteral("Consultar Código CID"),
        QStringLiteral("CID10"),
        QStringLiteral("COD_CID"),
        QStringLiteral("DES_CID"),
        {{QStringLiteral("DES_CID"), QStringLiteral("Descrição"), 420}, {QStringLiteral("COD_CID"), QStringLiteral("CID"), 70}},
        QStringLiteral("Digite o nome ou parte do nome da doença"),
        QStringLiteral("CID"),
        QStringLiteral("A999;0; "),
        Configuracao::SecLocalizarCid,
        true,
        true};
    return d;
}

QString SqlLocalizarCodigo(const DefinicaoLocalizarCodigo &d, const QString &campoOrdem)
{
    // The order is one of the definition's own columns, never a text from elsewhere.
    QString ordem = d.campoDescricao;
    // The match ignores case, but the definition's own spelling goes into the statement. For CID,
    // "cod_cid" gives ORDER BY COD_CID, and an empty or unknown name keeps the description.
    for (const auto &c : d.colunas)
        if (c.campo.compare(campoOrdem, Qt::CaseInsensitive) == 0)
            ordem = c.campo;
    return QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4").arg(d.campoCodigo, d.campoDescricao, d.tabela, ordem);
}

QString PrefixoCodigo(const QString &texto)
{
    // For example, "A00 x" gives "A00". A text without a blank comes back whole, and an empty text
    // stays empty.
    const qsizetype branco = texto.indexOf(u' ');
    return branco < 0 ? texto : texto.left(branco);
}
