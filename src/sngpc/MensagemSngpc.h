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
// quantities and batches never cut, Windows punctuation mapped to plain characters, control
// characters made blanks. A movement or item holding a value the schema would refuse is left out of
// the file and listed as an inconsistency instead; a period with inconsistencies is not offered for
// sending.
//
// A distributor's sales (sale notes whose destination is a branch or supplier) are sales between
// establishments: the schema has no prescription for them, so they go as `saidaMedicamentoTransferencia`
// whose `tipoOperacaoNotaFiscal` is the sale's ANVISA code 3 ("Venda"), from the establishment to the
// buyer's CNPJ, dated by the exit.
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
    // Entries: the supplier; transfer exits and distributor sales: the destination; sales: the
    // prescriber.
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
    QVector<Nota> vendasDistribuidor;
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

// A CNPJ (punctuation dropped, letters upper case) of the alphanumeric kind: twelve letters or
// digits, at least one a letter, and two check digits. ANVISA's format 2.5 takes 14 digits only.
bool cnpjAlfanumerico(const QString &cnpj);
inline const QString MsgCnpjAlfanumerico = QStringLiteral(
    "o formato de arquivo do SNGPC da Anvisa (versão 2.5) ainda não aceita CNPJ alfanumérico; estes lançamentos "
    "só poderão ser transmitidos quando a Anvisa publicar um formato que o aceite");
// "o CNPJ 12.ABC.345/01DE-35 é alfanumérico: " and the text above.
QString motivoCnpjAlfanumerico(const QString &cnpj);

// A note saved without any medicine (its window closed before the first item) is no movement: it is
// never written, and the inconsistency list names it so that the user completes or deletes it.
inline const QString MsgNotaSemMedicamentos =
    QStringLiteral("não tem nenhum medicamento; inclua os medicamentos ou exclua a nota");

// The first two lines of every file.
inline const QString LinhaDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
inline const QString LinhaRaiz = QStringLiteral("<mensagemSNGPC xmlns=\"urn:sngpc-schema\">");

} // namespace MensagemSngpc
