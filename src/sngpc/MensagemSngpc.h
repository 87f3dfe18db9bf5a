#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The movement file of one SNGPC period (root `mensagemSNGPC`), built from plain records: the one
// place that fixes its layout. One element or tag per line, no indentation; the text stored in
// TRANSMISSAO.XML_TRANSMITIDO ends every line with CR LF. The transmitting CPF is left as the
// marker "%NUM_CPF_CNPJ%" for the sending to fill in.
//
// The file must be one ANVISA's schema accepts: values are XML-escaped, CNPJ/CPF written as digits,
// quantities never cut, Windows punctuation mapped to plain characters. A movement or item holding a
// value the schema would refuse is left out of the file and listed as an inconsistency instead; a
// period with inconsistencies is not offered for sending.
namespace MensagemSngpc {

struct Item
{
    qint64 seq = 0;
    QString classeTerapeutica;  // TIP_CLASSE_TERAPEUTICA
    QString registro;           // NUM_REG_MIN_SAUDE as stored
    QString produto;            // PRODUTO_APRESENTACAO (name and presentation)
    QString lote;               // NUM_LOTE_PRODUTO
    QVariant quantidade;        // QTD_PRODUTO
    QString unidade;            // COD_UNIDADE_MEDIDA as text (empty: none)
    QString usoProlongado;      // SIT_USO_PROLONGADO of a sale item
};

// A movement header: an entry (block A), a sale (block B) or a transfer exit (block C).
struct Nota
{
    qint64 seq = 0;
    QString numNf;
    QString desTipoOperacao;    // DES_TIPO_OPERACAO_NF
    QString codAnvisa;          // TIPO_OPERACAO_NF.COD_ANVISA
    QDate datNf;
    QDate datOperacao;
    // Entries: the supplier; transfer exits: the destination; sales: the prescriber.
    bool temPessoa = false;
    QString cpfCnpjPessoa;
    QString nomPessoa;
    // Sales only.
    QString tipoReceituario;
    QString tipoUso;
    QString documentoPrescritor;
    QString conselhoPrescritor;
    QString ufConselho;
    QString nomCliente;
    QString cpfCnpjCliente;
    QString documentoCliente;
    QString orgaoCliente;
    QString tipoDocumentoCliente;
    QString ufCliente;
    QString nomPaciente;
    QString idadePaciente;
    QString unidadeIdadePaciente;
    QString sexoPaciente;
    QString cidPaciente;
    QVector<Item> itens;
};

struct Perda
{
    qint64 seq = 0;
    QString motivo;             // SEQ_TIPO_PERDA_PRODUTO
    QString desMotivo;          // DES_TIPO_PERDA_PRODUTO
    QString registro;
    QString produto;
    QString lote;
    QVariant quantidade;        // QTD_PRODUTO_PERDA
    QString unidade;
    QDate datPerda;
    QDate datOperacao;          // the day the loss was recorded
};

struct Movimento
{
    QString cnpjEmissor;        // the establishment's CNPJ as stored
    QDate inicio;
    QDate fim;
    QVector<Nota> entradas;
    QVector<Nota> vendas;
    QVector<Nota> transferencias;
    QVector<Nota> vendasDistribuidor;   // sales to a branch or supplier (a distributor's), with their invoice
    QVector<Perda> perdas;
};

struct Resultado
{
    QStringList linhas;
    QStringList inconsistencias;
    // The lines each followed by CR LF (what XML_TRANSMITIDO holds).
    QString texto() const;
};

Resultado monta(const Movimento &movimento);

// The first two lines of every file.
inline const QString LinhaDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
// Fourteen digits is the only CNPJ ANVISA's file takes; the alphanumeric CNPJ (fourteen characters,
// letters in its first twelve places; `cnpj` without punctuation) it does not take yet.
bool cnpjAlfanumerico(const QString &cnpj);
// The establishment's alphanumeric CNPJ (%1), listed once in the file's header.
inline const QString MsgCnpjAlfanumerico = QStringLiteral(
    "está com CNPJ alfanumérico (%1). O arquivo do SNGPC da Anvisa (versão 2.5) ainda não aceita CNPJ alfanumérico: "
    "as movimentações deste estabelecimento não podem ser enviadas até que a Anvisa passe a aceitá-lo");
inline const QString LinhaRaiz = QStringLiteral("<mensagemSNGPC xmlns=\"urn:sngpc-schema\">");

} // namespace MensagemSngpc
