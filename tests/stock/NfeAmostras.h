#pragma once

#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The NF-e samples (copies of the shared formats folder's, with their licence), and small edits of them (one per case).
// The samples were issued in the test environment (tpAmb 2, no fiscal value), which the import refuses.
inline QByteArray amostraNfeHomologacao(const QString &nome)
{
    return readFile(QStringLiteral(QUIVAREL_TEST_DATA "/nfe/") + nome);
}
// A sample as an invoice of the production environment.
inline QByteArray amostraNfe(const QString &nome)
{
    return amostraNfeHomologacao(nome).replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>");
}
inline const QString Nfe2Lotes = QStringLiteral("sample-procNFe-med-rastro-2lotes.xml");
inline const QString NfeIsento = QStringLiteral("sample-procNFe-med-isento.xml");
inline const QString NfeAlfanumerico = QStringLiteral("sample-procNFe-med-rastro-cnpj-alfanumerico.xml");
inline const QString Nfe310 = QStringLiteral("sample-procNFe-v3.10-med-lotes-sem-rastro.xml");
inline const QString NfeRaizNua = QStringLiteral("negative-bare-NFe-root-sped-nfe-nfe_layout4.xml");

// The sample with each `de` replaced by `para`, in order.
inline QByteArray editaNfe(QByteArray xml, std::initializer_list<std::pair<const char *, const char *>> trocas)
{
    for (const auto &[de, para] : trocas)
        xml.replace(de, para);
    return xml;
}

// A batch of a generated invoice item.
struct LoteNfe
{
    QByteArray numero;
    QByteArray quantidade;
    QByteArray validade = "2026-01-31";
};
// An item (det) of a generated invoice.
struct DetNfe
{
    QByteArray codigo = "11";
    QByteArray codBarra = "7891";
    QByteArray descricao = "CLONAZEPAM 2MG";
    QList<LoteNfe> lotes;
};

// A small authorised NF-e 4.00 (inside nfeProc, with its protocol of status 100) of `emitente` to
// `destinatario` issued on `emissao` (yyyy-mm-dd, or empty for none) with the items given.
inline QByteArray montaNfe(const QByteArray &emitente, const QByteArray &destinatario, const QByteArray &emissao,
                           const QList<DetNfe> &itens,
                           const QByteArray &chave = "NFe43180906929383000163550010000000261")
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                   "versao=\"4.00\"><NFe><infNFe Id=\""
                   + chave + "\" versao=\"4.00\"><ide><nNF>26</nNF>";
    if (!emissao.isEmpty())
        x += "<dhEmi>" + emissao + "T10:00:00-03:00</dhEmi>";
    x += "</ide><emit><CNPJ>" + emitente
         + "</CNPJ><xNome>EMITENTE</xNome><enderEmit><xLgr>Rua</xLgr><nro>1</nro>"
           "<xBairro>Centro</xBairro><cMun>4319901</cMun><fone>5190909090</fone></enderEmit></emit><dest><CNPJ>"
         + destinatario
         + "</CNPJ><xNome>DESTINATARIO</xNome><enderDest><xLgr>Av</xLgr><nro>2</nro>"
           "<xBairro>Centro</xBairro><cMun>3550308</cMun></enderDest></dest>";
    int n = 0;
    for (const DetNfe &d : itens) {
        x += "<det nItem=\"" + QByteArray::number(++n) + "\"><prod><cProd>" + d.codigo + "</cProd><cEAN>" + d.codBarra
             + "</cEAN><xProd>" + d.descricao + "</xProd><uCom>CX</uCom>";
        for (const LoteNfe &l : d.lotes)
            x += "<rastro><nLote>" + l.numero + "</nLote><qLote>" + l.quantidade + "</qLote><dVal>" + l.validade
                 + "</dVal></rastro>";
        x += "<med><cProdANVISA>1005800210011</cProdANVISA></med></prod></det>";
    }
    return x + "<total/></infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + chave.mid(3)
           + "</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>";
}
