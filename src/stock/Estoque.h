#pragma once

#include "platform/Progress.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class Database;

// The stock ledger: ESTOQUE holds, per product and upper-cased batch, the balance at the end of each
// month in which the batch moved. The current balance of a batch is its latest row; a month without
// a row has the balance of the latest row before it; a batch without rows has 0.
//
// Movement windows and imports book through StockUnitOfWork (stock/StockUnitOfWork.h), which puts
// the rows, the stock check and the bookings of one document in one transaction. The routines below
// are the ledger's primitives; every one runs on Database::current().

// One movement handed to the ledger.
struct TProdutoEstoque
{
    QString Tipo;                 // "E" entry (adds), "S" exit (subtracts); anything else books nothing
    int SeqProduto = 0;
    QString NumLote;
    int Quantidade = 0;
    int SeqProdutoAnterior = 0;   // previous values of an edited item; 0, empty, 0 for a new one
    QString NumLoteAnterior;
    int QuantidadeAnterior = 0;
    QDateTime Data;               // its year and month choose the ledger month; null: none
};

inline const QString MsgEstoqueInsuficiente = QStringLiteral("Estoque Insuficiente!\n\r\n\rEstoque Atual:");
inline const QString MsgRecalculandoEstoque = QStringLiteral("Recalculando estoque...");
inline const QString MsgLendoMovimentacoes = QStringLiteral("Lendo movimentações. Aguarde...");
// "Processando movimentação " position " / " total ". Aguarde..."
QString MsgProcessandoMovimentacao(int posicao, int total);

// True when the batch can give `Quantidade` after `QuantidadeDevolvida` went back into it. Without
// `Data` the batch's current balance counts; with it, the smallest balance of the batch from
// `Data`'s month onward, so that a back-dated exit cannot make a past month negative. With `Mostrar`
// a failure is shown ("Estoque Insuficiente!").
bool VerificaEstoque(int SeqProduto, const QString &NumLote, int Quantidade, int QuantidadeDevolvida,
                     bool Mostrar, const QDateTime &Data = {});

// Books one movement into the month rows: its month's row is created when missing (with the balance
// of the month before), and that row and every later one move by the quantity. An edited item books
// the difference (same product and batch) or first gives the previous values back. False, with
// nothing written, when the movement's month lies before the inventory month.
bool AtualizaEstoque(TProdutoEstoque movimento);

// Balance of the movement's product and batch: the row of the present month, else the latest, else 0.
int EstoqueAtual(TProdutoEstoque movimento);

// Throws the ledger away and rebuilds it from the inventory, the note items and the losses, for one
// product or (below 1) for all. Does nothing while no inventory is confirmed, unless distributor.
// The rebuild is one transaction: a failure leaves the ledger as it was.
void RecalculaEstoque(int SeqProduto, const ProgressCallback &progresso = {});

// Counts the movements dated on or before `Data` and, when there are any, asks whether they may be
// deleted. The count, 0 when none, -1 when the user refuses.
int ContaMovimentacoesAnteriores(const QDateTime &Data);

// Deletes the movements dated on or before `Data` (and with `ExcluiTransmissoes` the transmissions
// whose period starts on or before it), in one transaction. The ledger is rebuilt by the caller.
void ExcluiMovimentacoesAnteriores(bool ExcluiTransmissoes, const QDateTime &Data);

namespace ledger {
// Moves the batch's balance by `delta` from `month` on (months as ledger::monthIndex): creates the
// month's row from the balance before it when missing (also for a delta of 0). The batch is written
// upper-cased.
void book(Database &db, int product, const QString &batch, int month, qint64 delta);
// Balance of the batch at the end of `month` (its latest row up to that month; 0 when none).
qint64 balanceAt(Database &db, int product, const QString &batch, int month);
// The full rebuild the ledger owes (RECALCULO_ESTOQUE, data/migrations/016_uma_leitura.sql). A change
// to what the ledger reads marks it inside the change's own transaction, so a start cut short
// between the change and the rebuild still rebuilds; the full rebuild clears it in its transaction.
// On a file whose structure has no such table yet, marking does nothing: the migration that brings
// it marks it.
void markRebuildDue(Database &db);
bool rebuildDue(Database &db);
} // namespace ledger
