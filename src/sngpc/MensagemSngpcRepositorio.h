#pragma once

#include "sngpc/MensagemSngpc.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class Database;

// Gathers the records of one period's movement file. A period is the half-open range
// [inicio, fim + 1 day): entries by their date of receipt, sales by their note date, transfer exits
// and a distributor's sales by their exit date (the date the file writes for them and the ledger
// books them on); an entry or exit without its receipt or exit date by its note date, and a sale on
// prescription without its sale date by its prescription date, where the ledger counts it and the
// builder lists it; losses by the day they were recorded. The first period not yet accepted also reads
// the notes the ledger counts inside the accepted ones for want of their own date and that no accepted
// file carries (ledger::unsentForWantOfItsDate), and the notes the ledger cannot place in any month
// (ledger::undatedNote), so the builder lists them. One
// query for the headers and one for the items of each block and date, ordered by note and item key,
// so the order is stable and a busy period is read fast.
// Losses recorded before their loss date or with quantity 0 are read too, so the builder lists them.
// A sale note whose destination is a branch or a supplier is a distributor's sale and goes to
// `vendasDistribuidor`, the others to `vendas`.
namespace MensagemSngpcRepositorio {

struct Consulta
{
    QString nome; // "entradas", "itensEntradas", ...
    QString sql;
};

// The queries in the order they run; each takes parametros(inicio, fim) for its two "?" marks.
const QVector<Consulta> &consultas();
QVariantList parametros(const QDate &inicio, const QDate &fim);

// Raises DbError.
MensagemSngpc::Movimento le(Database &db, const QDate &inicio, const QDate &fim, const QString &cnpjEmissor);

// The texts of the entry, sale and loss queries, with their parameters, as the support mode saves
// them to sql1.sql, sql2.sql and sql3.sql.
QStringList textosRastro(const QDate &inicio, const QDate &fim);

} // namespace MensagemSngpcRepositorio
