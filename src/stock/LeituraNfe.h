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
inline const QString MsgFormatoIncorreto = QStringLiteral("Arquivo xml não está no formato correto.");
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
// ... and the rows of the whole invoice (batches of all its items) are bounded too: the layout's
// 990 items of 500 batches would be 495,000 rows on screen, far beyond any real invoice.
inline constexpr int kMaxLotesNota = 10000;
inline const QString MsgLotesNotaDemais = QStringLiteral(
    "A Nota Fiscal tem mais de 10.000 lotes (rastro) somando todos os seus itens, mais do que uma nota pode trazer.");
// A batch giving its number, quantity or validity twice: which one counts cannot be told. %1 the
// item's position, %2 the element.
inline const QString MsgElementoRepetido = QStringLiteral(
    "O item %1 da Nota Fiscal traz o elemento %2 mais de uma vez no mesmo lote: não se sabe qual valor vale.");
// An authorised invoice is far smaller than this; a larger file is refused before it is parsed.
inline constexpr qsizetype kMaxBytes = 10 * 1024 * 1024;
inline const QString MsgArquivoGrande =
    QStringLiteral("O arquivo tem mais de 10 MB, mais do que uma Nota Fiscal Eletrônica autorizada pode ter.");

// %1 the reason ("foi emitida em ambiente de homologação (tpAmb 2), SEM VALOR FISCAL", a protocol's
// status that is not an authorisation, a file without the authorisation protocol).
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
// and column; an invoice without fiscal value: MsgSemValorFiscal). Only an authorised invoice is
// read: its protocol (protNFe beside the NFe, as in nfeProc) of the same key with the status 100 or
// 150; an invoice without one (a bare NFe, one inside enviNFe) is refused. More than kMaxItens items,
// than kMaxLotes batches in one item or than kMaxLotesNota batches in the whole invoice are refused
// while the file is parsed, at the first one too many; more than kMaxBytes before it is parsed. No
// network, no DTD, no entity is ever loaded or expanded: a document with a DOCTYPE is refused.
Nota le(const QByteArray &conteudo, const QString &nomeArquivo);
// Reads a file; one that cannot be opened is refused the same way.
Nota leArquivo(const QString &caminho);

// The parser's reason for a document that is not well-formed (a libxml2 error code), in Portuguese.
QString motivoXml(int codigo);

// A yyyy-mm-dd date (the first 10 characters of a date-time); null when it is not one.
QDate dataNfe(const QString &texto);

} // namespace nfe
