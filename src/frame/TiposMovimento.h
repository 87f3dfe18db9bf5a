#pragma once

#include "frame/Funcoes.h"

#include <QString>

// The kinds of movement the books hold, one row each: the only place that says what a movement code
// means, which way it moves the stock, in which table it lives, which of its dates the stock ledger
// books on and which one the transmission rules judge. The ledger, its rebuild, the clearing of old
// movements, the date rules of the register base and the movement windows all read this table.
namespace movement {

enum class Direction { In, Out };

// The date rules the register base runs on a save of the kind (their wording differs per group).
enum class DateRules {
    None,  // no rule and no period look-up (returns, the inventory)
    Entry, // purchase and transfer entries, worded with `Kind::dateLabel`
    Sale,  // sales on prescription and a distributor's sales
    Exit,  // transfer exits and returns, on their exit date, worded for the exit
    Loss,  // losses (launch date against the loss date)
};

struct Kind
{
    const char *code; // COD_TIPO_OPERACAO_NF, or "SPP" losses and "EPI" inventory
    const char *label;
    Direction direction;
    const char *table;           // where its documents live
    const char *ledgerDate;      // column the ledger books on; empty: the month before the inventory date
    const char *transmittedDate; // column that tells whether ANVISA holds it; empty: never transmitted
    DateRules rules;             // their date column is `transmittedDate`
    const char *dateLabel;       // the date's name in the entry rules' messages
    bool editableWhenAccepted;   // inside an accepted period it may still be edited (validity dates only)
    // The column a note of the kind counts on while its `ledgerDate` is empty (a transfer exit or a
    // distributor's sale saved without its exit date: DAT_NF; a sale on prescription without its sale
    // date: its prescription date); empty: such a note is left out. A note without either date counts
    // nowhere (stock/LedgerDates.h).
    const char *ledgerDateWhenEmpty = "";
};

// Returns and transfer exits book on the exit date (DAT_OPERACAO), the date the movement file writes
// for them, and the exits' date rules and the transmitted notice judge them on that same date. Every
// note dated by its receipt or exit that has none (older or converted files) counts on its invoice
// date, where the movement file lists it as lacking the date. The "SPV" row is the sale on
// prescription: its DAT_NF is the sale, its DAT_OPERACAO the prescription (a distributor's sale:
// kDistributorSale); one without its sale date (older or converted files: its window refuses one)
// counts on its prescription date, where the movement file lists it as lacking the sale date.
inline constexpr Kind kKinds[] = {
    {"EPC", "Entrada por Compra", Direction::In, "NOTA_FISCAL", "DAT_OPERACAO", "DAT_OPERACAO", DateRules::Entry,
     "DATA DO RECEBIMENTO", true, "DAT_NF"},
    {"EPT", "Entrada por Transferência", Direction::In, "NOTA_FISCAL", "DAT_OPERACAO", "DAT_OPERACAO", DateRules::Entry,
     "DATA DA TRANSFERÊNCIA", true, "DAT_NF"},
    {"SPV", "Saída por Venda", Direction::Out, "NOTA_FISCAL", "DAT_NF", "DAT_NF", DateRules::Sale, "", false,
     "DAT_OPERACAO"},
    {"SPT", "Saída por Transferência", Direction::Out, "NOTA_FISCAL", "DAT_OPERACAO", "DAT_OPERACAO", DateRules::Exit,
     "", false, "DAT_NF"},
    {"SPD", "Saída por Devolução", Direction::Out, "NOTA_FISCAL", "DAT_OPERACAO", "DAT_OPERACAO", DateRules::Exit, "",
     false, "DAT_NF"},
    {"SPP", "Perda", Direction::Out, "SAIDA_PRODUTO_PERDA", "DAT_OPERACAO", "DAT_OPERACAO", DateRules::Loss, "", false},
    {"EPI", "Inventário", Direction::In, "INVENTARIO", "", "", DateRules::None, "", true},
};

inline constexpr const char *kNoteTable = "NOTA_FISCAL";
inline constexpr const char *kLossCode = "SPP";
inline constexpr const char *kInventoryCode = "EPI";

// The kind of a code (case-blind); nullptr for a code the table does not hold.
inline const Kind *kindOf(const QString &code)
{
    for (const Kind &k : kKinds)
        if (code.compare(QLatin1String(k.code), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// A note code the table does not hold moves the stock by its first letter ("E" in, any other out)
// and books on DAT_NF, as every note did before the kinds were told apart.
inline Direction directionOf(const QString &code)
{
    if (const Kind *k = kindOf(code))
        return k->direction;
    return code.startsWith(u'E', Qt::CaseInsensitive) ? Direction::In : Direction::Out;
}

// A distributor's sale: an "SPV" note whose destination (NUM_PESSOA) is a branch or a supplier, as its
// exit window and the NF-e import write it, where a sale on prescription names its prescriber. It
// leaves on its exit date (DAT_OPERACAO), the date the movement file writes for it: the ledger books
// it, and its date rules and transmitted notice judge it, on that date. One saved without an exit
// date counts on DAT_NF (stock/LedgerDates.h).
inline constexpr Kind kDistributorSale = {"SPV",          "Saída por Venda", Direction::Out,  "NOTA_FISCAL",
                                          "DAT_OPERACAO", "DAT_OPERACAO",    DateRules::Sale, "",
                                          false,          "DAT_NF"};
// The categories of PESSOA (COD_CATEGORIA_PESSOA) that make an "SPV" note a distributor's sale,
// quoted for an IN list; isDistributorSaleDestination tells the same of one category.
inline constexpr const char *kDistributorSaleDestinations = "'FIL', 'FOR'";
// Categories are stored in one form, upper case without blanks (trimBlanks, frame/Funcoes.h; stored
// so by data/migrations/016_uma_leitura.sql); a category read from elsewhere is brought to it before
// it is compared.
inline QString categoryForm(const QString &category) { return trimBlanks(category).toUpper(); }
inline bool isDistributorSaleDestination(const QString &category)
{
    const QString c = categoryForm(category);
    return c == u"FIL" || c == u"FOR";
}

// NOTA_FISCAL.SIT_DATA_NF = 'S': the note counts on its invoice date (DAT_NF) whatever its kind. While a
// transfer exit and a distributor's sale were dated by their invoice, the movement files selected
// them by it; the upgrade reads the files ANVISA accepted and keeps a note on the date the file that
// carried it gave it, and a note none carried out of the accepted periods, so that none is sent
// twice or never (maintenance/AtualizacaoBanco.cpp). Nothing else writes it.
inline constexpr const char *kNoteDatedByInvoiceColumn = "SIT_DATA_NF";
inline constexpr const char *kNoteDatedByInvoice = "S";

// The kind of a note of `code` whose destination is of category `destinationCategory`.
inline const Kind *kindOfNote(const QString &code, const QString &destinationCategory)
{
    if (code.compare(QLatin1String(kDistributorSale.code), Qt::CaseInsensitive) == 0
        && isDistributorSaleDestination(destinationCategory))
        return &kDistributorSale;
    return kindOf(code);
}

} // namespace movement
