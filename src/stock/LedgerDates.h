#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

class Database;

// The one place that says in which month each kind of movement counts in the stock ledger, and how
// the movements of the books are read as ledger lines. Bookings (through units of work) and the full
// rebuild read the movements through the same SQL built here, so both always agree on which
// movements count, in which month and with which sign.
namespace ledger {

// Ledger date per movement kind. A code of NOTA_FISCAL not listed here counts on DAT_NF; a code
// beginning with "E" adds to the stock, any other subtracts.
struct LedgerDateRule
{
    const char *kind;      // COD_TIPO_OPERACAO_NF, or "SPP" losses, "EPI" inventory
    const char *table;
    const char *column;    // empty: the inventory month (the month before the inventory date)
};

inline constexpr LedgerDateRule kLedgerDates[] = {
    {"EPC", "NOTA_FISCAL", "DAT_OPERACAO"},        // purchase entry: date of receipt
    {"EPT", "NOTA_FISCAL", "DAT_OPERACAO"},        // transfer entry: date of receipt
    {"SPV", "NOTA_FISCAL", "DAT_NF"},              // sale (also a distributor's): date of sale
    {"SPT", "NOTA_FISCAL", "DAT_NF"},              // transfer exit: invoice date
    {"SPD", "NOTA_FISCAL", "DAT_OPERACAO"},        // return: date of the exit
    {"SPP", "SAIDA_PRODUTO_PERDA", "DAT_OPERACAO"}, // loss: launch date
    {"EPI", "INVENTARIO", ""},                     // inventory: the month before the inventory date
};

// Column of NOTA_FISCAL that dates a note of the given operation code in the ledger (what a movement
// window remembers to tell a re-dating).
QString noteDateColumn(const QString &codTipoOperacao);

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
    bool active = false;        // false: no inventory confirmed and not a distributor, no ledger
    int firstMonth = -1;        // first month of movements; -1 no lower bound
    int inventoryMonth = -1;    // month of the inventory rows; -1 inventory rows do not count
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
    QString batch;              // compared as the database compares batches (case-blind)
    int month = -1;             // one ledger month
    qint64 note = 0;            // SEQ_NOTA_FISCAL
    qint64 loss = 0;            // SEQ_SAIDA_PRODUTO_PERDA
    qint64 inventory = 0;       // SEQ_INVENTARIO
};

// SELECT of ledger lines "SEQ_PRODUTO, LOTE, MES ('YYYY-MM'), QTD (signed)" for the range: the
// inventory, the note items (joined with their note and product) and the losses (joined with their
// product), as one UNION ALL. Lines without a batch, a quantity or a date inside the range are left
// out.
Sql movementLines(const Range &range, const LineFilter &filter = {});

} // namespace ledger
