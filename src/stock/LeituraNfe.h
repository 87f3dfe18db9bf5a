#pragma once

#include "platform/Errors.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

// Reading of an NF-e invoice file (layouts 3.10 and 4.00, alphanumeric CNPJ of the 2026 schemas)
// into plain values. No database, no window: the classification, the screen rows and the writer
// are in stock/ImportacaoNfe.h.
namespace nfe {

inline const QString Namespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

inline const QString MsgProblemasLeitura = QStringLiteral("Problemas de leitura no arquivo xml.\n\r\n\r");
inline const QString MsgNaoENfe = QStringLiteral("Arquivo XML não é de uma Nota Fiscal Eletrônica");
inline const QString MsgFormatoIncorreto = QStringLiteral("Arquivo xml não está no formado correto.");
inline const QString MsgSemId =
    QStringLiteral("Não foi possível ler o ID da Nota Fiscal, talvez o arquivo xml não esteja no formato correto.");
// The layout holds at most 990 items (det) in one invoice.
inline constexpr int kMaxItens = 990;
inline const QString MsgItensDemais =
    QStringLiteral("A Nota Fiscal tem mais de 990 itens (det), o máximo que o leiaute da NF-e permite.");
// ... and at most 500 batches (rastro) in one item. %1 the item's position.
inline constexpr int kMaxLotes = 500;
inline const QString MsgLotesDemais =
    QStringLiteral("O item %1 da Nota Fiscal tem mais de 500 lotes (rastro), o máximo que o leiaute da NF-e permite.");

// %1 the reason ("foi emitida em ambiente de homologação (tpAmb 2), SEM VALOR FISCAL", a protocol's
// status that is not an authorisation).
inline const QString MsgSemValorFiscal =
    QStringLiteral("A Nota Fiscal não tem valor fiscal e não pode ser importada: %1.");

// A file that is not an invoice this program can read; message() is the whole text shown.
class LeituraInvalida : public Error
{
public:
    using Error::Error;
};

struct Endereco
{
    QString logradouro; // xLgr
    QString numero;     // nro
    QString bairro;     // xBairro
    QString municipio;  // cMun
    QString fone;
};

struct Parte
{
    QString documento; // CNPJ (alphanumeric allowed) or CPF, punctuation removed and upper-cased
    bool cpf = false;  // given by CPF
    QString nome;      // xNome
    QString ie;        // IE
    Endereco endereco;
};

struct Lote
{
    QString numero;     // nLote
    QString quantidade; // qLote as written
    QString validade;   // dVal as written
};

struct Item
{
    QString codigo;      // cProd
    QString codBarra;    // cEAN; empty when none or "SEM GTIN"
    QString descricao;   // xProd
    QString unidade;     // uCom
    QString registroMs;  // cProdANVISA of the med beside the rastro batches
    QVector<Lote> lotes; // the batches with both nLote and dVal
};

struct Nota
{
    QString chave;  // Id of infNFe
    QString numero; // nNF
    QDate emissao;  // dEmi, else the date of dhEmi
    QDate saida;    // dSaiEnt, else dhSaiEnt, else the issue date
    Parte emitente;
    Parte destinatario;
    QVector<Item> itens; // the det elements before total
};

// Reads an invoice held in memory; `nomeArquivo` names it in the messages. Throws LeituraInvalida
// with the message to show (a file that is not well-formed: the reason in Portuguese, with its line
// and column; an invoice without fiscal value: MsgSemValorFiscal). More than kMaxItens items, or
// than kMaxLotes batches in one item, are refused while the file is parsed, at the first one too
// many. No network, no DTD, no entity is ever loaded or expanded: a document with a DOCTYPE is refused.
Nota le(const QByteArray &conteudo, const QString &nomeArquivo);
// Reads a file; one that cannot be opened is refused the same way.
Nota leArquivo(const QString &caminho);

// The parser's reason for a document that is not well-formed (a libxml2 error code), in Portuguese.
QString motivoXml(int codigo);

// A yyyy-mm-dd date (the first 10 characters of a date-time); null when it is not one.
QDate dataNfe(const QString &texto);

} // namespace nfe
