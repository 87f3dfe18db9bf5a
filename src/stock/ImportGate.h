#pragma once

#include "frame/CadastroModelo.h"
#include "stock/StockUnitOfWork.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class Database;

// The one gate every import passes before it writes anything: the rules the movement windows hold
// (the register base's date rules and period look-up, the movement-note controller's kinds, the
// ledger's batch form), applied to data that come from outside the program. No window, no box: each
// check answers a refusal text (empty when the value passes) or the value as it is to be stored.
//
// How an import uses it:
//   1. read the whole document into plain values (the parser);
//   2. take the establishment's dates once with `datasAtuais()` (the last transmissions are read
//      again from the database) and judge every movement date with `verificaDataMovimento`:
//      a `recusa` refuses the document (or, in a file of independent records such as the JSON
//      sales, that record); an `aviso` (a date inside a period already sent and awaiting ANVISA's
//      validation) is asked once per file in a window, or written as one line per record in a log;
//   3. read every quantity with `leQuantidade` (sums, such as rows of one key added up, are checked
//      again with `verificaQuantidade`), every batch with `verificaLote` (and store its `texto`),
//      every other text with `textoColuna` against the column it goes to (`TamanhoColunas`), and an
//      inventory date with `verificaDataInventario`;
//   4. wrap each rule's text with `recusa(local, regra)`, so the message names the file, the row or
//      item and the rule; a document with any refusal is refused whole, before the first row is
//      written (throw `ImportacaoRecusada` or show the text);
//   5. only then write, in one StockUnitOfWork.
namespace importgate {

// ---- Where a refusal points -------------------------------------------------------------------------

// The file (its name, without the folder) and the row or item in it ("item 3", "linha 12",
// "movimentação ID = 15"); an empty `onde` points at the file as a whole.
struct Local
{
    QString arquivo;
    QString onde;
};
// "Arquivo " file ", " where ": " rule.
QString recusa(const Local &local, const QString &regra);

// A document refused by the gate: nothing was written; message() is the whole text to show.
class ImportacaoRecusada : public BooksRefusal
{
public:
    using BooksRefusal::BooksRefusal;
};

// ---- Movement dates ---------------------------------------------------------------------------------

struct Datas
{
    QDate hoje;
    CadastroModelo::DatasReferencia referencia; // inventory, last transmission, last accepted one
};
// Today, the inventory date of `Estabelecimento` and the last transmissions read again from the
// database (a validation answered since the window opened counts at once).
Datas datasAtuais();

struct AvaliacaoData
{
    QString recusa; // empty: the date may be booked
    QString aviso;  // the register base's question for a period sent and awaiting validation
    bool aceita() const { return recusa.isEmpty(); }
};

inline const QString MsgDataMovimentoInvalida = QStringLiteral(" está em branco ou não é uma data válida.");

// The date a movement of kind `codigo` ("EPC", "EPT", "SPV", "SPT", "SPD", "SPP") is judged by (its
// kind's date column, frame/TiposMovimento.h): the register base's rules with their messages (after
// the last transmission accepted by ANVISA, after the inventory date itself, and here not after
// today), the dates window's lower bound (2000), and the period look-up: a period ANVISA accepted
// refuses, a period sent and awaiting validation gives `aviso`. Raises DbError.
AvaliacaoData verificaDataMovimento(Database &db, const QString &codigo, const QDate &data, const Datas &datas);
// The same with the period look-up given (a validation without the database; empty: no period).
using BuscaPeriodo = std::function<std::optional<CadastroModelo::Periodo>(const QDate &data)>;
AvaliacaoData verificaDataMovimento(const QString &codigo, const QDate &data, const Datas &datas,
                                    const BuscaPeriodo &periodo);

// ---- Quantities -------------------------------------------------------------------------------------

enum class Faixa {
    Movimento,  // 1 .. 999,999
    Inventario, // 0 .. 999,999 (after rows of the same medicine and batch were added up)
};

struct Quantidade
{
    qint64 valor = 0;
    QString recusa;
    bool aceita() const { return recusa.isEmpty(); }
};
// %1 the quantity as written.
inline const QString MsgQuantidadeNaoInteira = QStringLiteral("A quantidade \"%1\" não é um número inteiro.");
// %1 the quantity, %2 the smallest one accepted.
inline const QString MsgQuantidadeFaixa = QStringLiteral("A quantidade %1 deve estar entre %2 e 999.999.");

// A quantity as written in a file: digits, with a decimal part of zeros only ("10.0000" is 10);
// "6,5", "6.5", "-5", "1e400" and an empty text are refused.
Quantidade leQuantidade(const QString &texto, Faixa faixa = Faixa::Movimento);
// A whole quantity (a sum of rows) against the range; empty when it is inside.
QString verificaQuantidade(qint64 valor, Faixa faixa = Faixa::Movimento);

// ---- Batches ----------------------------------------------------------------------------------------

inline constexpr int kTamanhoLote = 20; // what ANVISA's files take
inline const QString MsgLoteVazio = QStringLiteral("O lote não foi informado.");
// %1 the batch (control characters shown as "?").
inline const QString MsgLoteControle = QStringLiteral("O lote \"%1\" contém caracteres de controle.");
// %1 the batch, each invisible character shown by its code; %2 the first one's code ("U+200B").
inline const QString MsgLoteInvisivel =
    QStringLiteral("O lote \"%1\" contém o caractere invisível %2, que não está impresso na embalagem.");
inline const QString MsgLoteLongo = QStringLiteral("O lote \"%1\" tem mais de 20 caracteres.");

struct Lote
{
    QString texto; // as the ledger keeps it (ledger::batchText of the trimmed text): what groups batches
    QString recusa;
    bool aceito() const { return recusa.isEmpty(); }
};
// Blanks and format characters at either end are trimmed; inside, a control character, a format
// character or a blank other than the space is refused, as is a batch longer than 20 characters.
// Every import groups batches by `texto`, the text it stores.
Lote verificaLote(const QString &lote);

// ---- Texts ------------------------------------------------------------------------------------------

// Control characters (C0, DEL, C1, line and paragraph separators) become blanks.
QString semControles(const QString &texto);

enum class Excesso {
    Corta,  // a longer text is cut to the column's size
    Recusa, // a longer text is refused
};
struct Texto
{
    QString texto;
    QString recusa;
    bool aceito() const { return recusa.isEmpty(); }
};
// %1 the field's name, %2 the size.
inline const QString MsgTextoLongo = QStringLiteral("%1 tem mais de %2 caracteres.");
// `texto` for a column of `tamanho` characters (0: no limit): control characters turned to blanks,
// trimmed, and cut or refused beyond the size (a cut never splits a surrogate pair). `campo` names
// the field in the refusal ("O nome do prescritor").
Texto textoColuna(const QString &texto, int tamanho, Excesso excesso, const QString &campo = {});

// The declared sizes of text columns (VARCHAR(n) of the schema), read once per table.
class TamanhoColunas
{
public:
    explicit TamanhoColunas(Database &db) : m_db(db) {}
    // 0 for a column without a declared size or that does not exist. Raises DbError.
    int operator()(const QString &tabela, const QString &coluna);

private:
    Database &m_db;
    QHash<QString, QHash<QString, int>> m_tabelas; // upper-case table -> upper-case column -> size
};

// ---- Inventory date ---------------------------------------------------------------------------------

// The inventory register's messages for a confirmation date.
inline const QString MsgDataInventarioInvalida = QStringLiteral("Data Inválida");
inline const QString MsgDataInventarioFutura = QStringLiteral("A data da confirmação não pode ser posterior a hoje.");
// An inventory date: refused when invalid, before 01/01/2000 or after `hoje` (a future date would
// keep every movement until then outside the books, and data from outside would delete them).
QString verificaDataInventario(const QDate &data, const QDate &hoje);

} // namespace importgate
