#pragma once

#include "platform/Progress.h"

#include <QDate>
#include <QString>
#include <vector>

class Database;

// The medicine statements ("Extrato de Medicamento"), by date and by batch, without a window: the
// whole recorded history of the medicines, one line per movement (inventory, purchases, transfers
// in, sales, transfers out, returns, losses), with running balances.
//
// A medicine is its SEQ_PRODUTO: lines are ordered by (name and presentation, product key, [batch,]
// date, entries before exits, batch), the medicine's balance restarts when the product changes and,
// in the statement by batch, the batch's balance when the product or the batch (compared without
// regard to case) changes; the medicine's balance runs on across its batches. Inventory lines are
// dated by the establishment's inventory date when there is one. Every movement is listed: a missing
// person, number or loss reason leaves only that part of the history empty. A note the ledger cannot
// place in any month (ledger::noteHasLedgerDate) counts nowhere, here neither.
namespace extrato {

inline const QString MsgConfirmaTodos = QStringLiteral("Confirma Impressão de Todos os Produtos ?");
inline const QString ArquivoTraceVenda = QStringLiteral("a-spv.aql");
inline const QString ArquivoTraceTransferencia = QStringLiteral("a-spt.aql");

struct Criterios
{
    bool porLote = false;           // the statement by batch (else by date)
    int produto = 0;                // SEQ_PRODUTO; 0 every medicine
    QString lote;                   // empty: every batch; compared without regard to case
    int classe = 0;                 // 0 every class
    bool somenteComEstoque = false; // keep only medicines whose last balance is at least 1
    QDate inventario;               // the establishment's inventory date (null: the rows' own date)
};

struct Linha
{
    int seq_produto = 0;
    QString produto; // DES_PRODUTO + " " + DES_APRESENTACAO
    QString lote;
    QDate data;
    QString historico;
    QString es; // "E" adds, "S" takes
    qint64 qtd = 0;
    qint64 saldo = 0;      // the medicine's balance after the line
    qint64 saldo_lote = 0; // the batch's balance after the line (statement by batch)
};

// Reads the seven sources in order (inventory, purchase, transfer in, sale, transfer out, return,
// loss), sorts, computes the balances and applies `somenteComEstoque`. In support mode the statement
// by date traces its sale and transfer-out statements. `progresso` gets the source being read and,
// while balancing, the line count. Raises DbError when a statement fails.
std::vector<Linha> calcula(Database &db, const Criterios &criterios, const ProgressCallback &progresso = {});

} // namespace extrato
