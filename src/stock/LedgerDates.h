#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariantList>

class Database;
namespace movement {
struct Kind;
}

// How the movements of the books are read as ledger lines, each kind in the month of its ledger date
// (frame/TiposMovimento.h). Bookings (through units of work) and the full
// rebuild read the movements through the same SQL built here, so both always agree on which
// movements count, in which month and with which sign.
namespace ledger {

// Whether a note of NOTA_FISCAL alias `alias` is booked on `column` (DAT_OPERACAO or DAT_NF), as an
// SQL condition: on its kind's own date while it holds one (a blank is none), else on the date the kind
// falls back to (frame/TiposMovimento.h), and on DAT_NF when it is dated by its invoice
// (kNoteDatedByInvoiceColumn). A code the kinds table does not hold is on neither.
QString noteBookedOn(const char *column, const QString &alias);
// The ledger date of a note of NOTA_FISCAL alias `alias`, as an SQL expression: what the ledger and
// the books and reports that sit beside it (the register book, the balances, the statements) and the
// movement file's selection date a note's items by. Null for a note that holds neither date (or, of a
// code the kinds table does not hold, no DAT_NF): it counts in no month.
QString noteDateExpression(const QString &alias = QStringLiteral("n"));
// Whether a note of alias `alias` has a ledger date, as an SQL condition: what counts its items at
// all (the current stock and the medicine statements count movements of every month) asks it, so
// that a note the ledger cannot place counts nowhere.
QString noteHasLedgerDate(const QString &alias);
// A note of alias `alias` the ledger cannot place although it has items, as an SQL condition: the
// start names them and the first movement file not yet accepted lists them, so that the user gives
// each its date.
QString undatedNote(const QString &alias);
// A note's key as a movement file writes it: its block (an entry's, or an exit's to another
// establishment: a transfer exit or a distributor's sale), its number's first 9 digits, the other
// establishment's CNPJ (letters and digits only, so an alphanumeric one compares as written) and the
// invoice date ("yyyy-MM-dd").
QString fileKey(bool entry, const QString &number, const QString &cnpj, const QString &invoiceDate);
// Whether a TRANSMISSAO row is a file ANVISA holds, as an SQL condition: accepted, or sent and
// received (its answer stored) and not yet validated. A file awaiting validation counts as accepted
// until ANVISA refuses it.
inline constexpr const char *kFileHeldByAnvisa =
    "(SIT_ACEITO = 'S' OR (trim(ifnull(DES_RESULTADO_TRANSMISSAO, '')) <> '' AND ifnull(SIT_VALIDADO, '') <> 'S' "
    "AND XML_TRANSMITIDO IS NOT NULL))";
// The notes a movement file carries, by fileKey, read from its text (TRANSMISSAO.XML_TRANSMITIDO).
QSet<QString> notesOfFile(const QString &xml);
// Whether the saved note counts on its fallback date only for want of its own date (a receipt or exit
// date, or a sale's; older or converted files), that date lying on or before the end of the last period
// ANVISA accepted, and no accepted file whose period holds it carries it (invoiced before the accepted
// periods, or a sale without its sale date, no file could): it was never sent. No lock holds it, and the first movement
// file not yet accepted lists it as lacking its date when it lies inside the accepted periods. Raises DbError.
bool unsentForWantOfItsDate(Database &db, qint64 note);
// The kind of the saved note `note` as the books judge it (movement::kindOfNote, from its code and the
// category of the person it names: an "SPV" note to a supplier or a branch is a distributor's sale);
// null when no such note is saved. Raises DbError.
const movement::Kind *savedNoteKind(Database &db, qint64 note);

// Column of SAIDA_PRODUTO_PERDA that dates a loss in the ledger.
QString lossDateColumn();
// Whether a loss of SAIDA_PRODUTO_PERDA alias `alias` has its ledger date, as an SQL condition: a loss
// with neither of its dates (converted files) counts nowhere, as a note without any date.
QString lossHasLedgerDate(const QString &alias);
// Whether a note of NOTA_FISCAL alias `n` enters the stock (true) or leaves it, as an SQL expression.
QString noteIsEntryExpression();

// The batch as the ledger stores it: upper case, except for letters whose upper case the database's
// accent- and case-blind comparison would not take as the same letter ("ß" is not "SS", "ı" is not
// "I", a ligature is not its letters), which stay as typed. So two batches share a ledger row exactly
// when the database takes them as equal. `batchKey` is the form they are compared by.
QString batchText(const QString &batch);
QString batchKey(const QString &batch);

// A month as one number (year * 12 + month - 1), so months compare and step as integers.
inline int monthIndex(int year, int month) { return year * 12 + month - 1; }
inline int monthIndex(const QDate &d) { return monthIndex(d.year(), d.month()); }
inline int yearOf(int index) { return index / 12; }
inline int monthOf(int index) { return index % 12 + 1; }
// "YYYY-MM" as used in the SQL below; -1 for a text that is not a month.
int monthIndexFromText(const QString &yyyyMm);
QString monthText(int index);

// Which movements the ledger holds. Movements dated before the inventory date's month lie outside
// it (a booking refuses them and the rebuild leaves them out); the inventory itself sits in the
// month before. A distributor without an inventory date books every movement.
struct Range
{
    bool active = false;     // false: no inventory confirmed and not a distributor, no ledger
    int firstMonth = -1;     // first month of movements; -1 no lower bound
    int inventoryMonth = -1; // month of the inventory rows; -1 inventory rows do not count
    bool contains(int month) const { return active && (firstMonth < 0 || month >= firstMonth); }
};
// The range from the establishment record.
Range currentRange();

// A SQL text and its positional parameters.
struct Sql
{
    QString text;
    QVariantList params;
};

// Filter of the movement lines: every movement, or one product, one batch and month range, one
// document. Unset members do not filter.
struct LineFilter
{
    int product = 0;
    QString batch;        // compared as the database compares batches (case-blind)
    int month = -1;       // one ledger month
    qint64 note = 0;      // SEQ_NOTA_FISCAL
    qint64 loss = 0;      // SEQ_SAIDA_PRODUTO_PERDA
    qint64 inventory = 0; // SEQ_INVENTARIO
};

// SELECT of ledger lines "SEQ_PRODUTO, LOTE, MES ('YYYY-MM'), QTD (signed)" for the range: the
// inventory, the note items (joined with their note and product) and the losses (joined with their
// product), as one UNION ALL. Lines without a batch, a quantity or a date inside the range are left
// out.
Sql movementLines(const Range &range, const LineFilter &filter = {});

} // namespace ledger
