#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// The inventory file of SNGPC (root `mensagemSNGPCInventario`), built from plain records: the one
// place that fixes its layout. One element or tag per line, no indentation, every line (the last
// too) ended by CR LF; the file keeps its line breaks.
//
// The file must be one ANVISA's schema accepts: values XML-escaped, CNPJ/CPF written as digits,
// Windows punctuation mapped to plain characters, control characters made blanks. An item holding a
// value the schema would refuse (a missing value, a quantity outside 1 to 999,999, a batch over 20
// characters or with a control character, a registration that is not 13 digits, a unit other than
// 1 or 2) writes no element and gets an error line, and so does an establishment whose CNPJ is
// alphanumeric; a file with errors is not written.
namespace MensagemInventario {

struct Item
{
    QString registro;           // NUM_REG_MIN_SAUDE as stored
    QString classeTerapeutica;  // TIP_CLASSE_TERAPEUTICA
    QString lote;               // NUM_LOTE as stored (blanks around it are kept)
    QVariant quantidade;        // QTD_PRODUTO
    QString unidade;            // COD_UNIDADE_MEDIDA as text (empty: none)
};

struct Inventario
{
    QString cnpjEmissor;        // as stored
    QString cpfTransmissor;     // as stored
    QDate data;
    QVector<Item> itens;
};

struct Resultado
{
    QStringList linhas;
    QStringList erros;          // the log's error lines, one per problem found
    int totalErros() const { return int(erros.size()); }
    // The lines each followed by CR LF.
    QString texto() const;
};

Resultado monta(const Inventario &inventario);

// "Total de N erro(s) encontrado(s)." and the box shown for N errors (singular for one).
QString linhaTotalErros(int total);
QString mensagemErros(int total);

// The identification hash ANVISA computes for a file: the MD5 (upper-case hex) of its bytes
// without CR, LF and TAB.
QString hash(const QByteArray &bytes);

} // namespace MensagemInventario

// Reads the inventory items of the file: every item with its medicine, except the medicines ANVISA
// marked invalid (SIT_ANVISA "I"), in the order of the stored registration.
namespace MensagemInventarioRepositorio {

const QString &sql();
// Raises DbError.
QVector<MensagemInventario::Item> le(Database &db);

} // namespace MensagemInventarioRepositorio
