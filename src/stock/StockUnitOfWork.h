#pragma once

#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QHash>
#include <QVector>
#include <optional>

// A change the rules of the books refuse; nothing was written, and the message says why. Windows show
// it as an information and keep what the user typed.
class BooksRefusal : public Error
{
public:
    using Error::Error;
};

// A stock exit (or a lowered entry) that some month's balance of a batch does not cover.
class InsufficientStock : public BooksRefusal
{
public:
    struct Shortfall
    {
        int product = 0;
        QString batch;
        int month = 0;       // ledger::monthIndex of the first month that would go below zero
        qint64 available = 0;   // what the batch holds there for this document ("Estoque Atual")
    };

    explicit InsufficientStock(QVector<Shortfall> shortfalls);
    const QVector<Shortfall> &shortfalls() const { return m_shortfalls; }

private:
    QVector<Shortfall> m_shortfalls;
};

// A line of a document whose quantity is not a whole number from 1 to kMaxQuantity: the message names
// the medicine and the batch.
class InvalidQuantity : public BooksRefusal
{
public:
    using BooksRefusal::BooksRefusal;
};

// The largest quantity of one line: what ANVISA's file takes (six digits).
inline constexpr qint64 kMaxQuantity = 999999;
// %1 the medicine, %2 the batch, %3 the quantity as stored.
inline const QString MsgQuantidadeInvalida =
    QStringLiteral("A quantidade do medicamento %1, lote %2, não é válida (%3).\n\r"
                   "Informe um número inteiro de 1 a 999.999.");

// One unit of work over the books: the rows of one or more movement documents (a note with its
// items, a loss, inventory rows), the stock check and every ledger booking they need commit together
// or not at all.
//
//     StockUnitOfWork unit(db);
//     unit.track(StockUnitOfWork::Document::Note, seqNota);   // before changing or deleting it
//     ... write, edit or delete the note and its items ...
//     unit.commit();
//
// A new document is tracked right after its first row was inserted (`trackNew`), or, for a note,
// by `track` after its header and before its items. On commit the unit reads the ledger lines of
// every tracked document again, books the difference month by month (an edit's reversal and new
// quantity, a re-dating's out-and-in, a deletion's return), and refuses with InsufficientStock when
// any month's balance of a batch it lowers would go below zero: the quantities of one batch in the
// unit are added up, and every month from the exit on is checked. Before any booking it refuses with
// InvalidQuantity a line of a tracked document whose quantity is not a whole number from 1 to
// kMaxQuantity (a negative exit would raise the stock, a fraction or a huge number would not be the
// quantity the file reports). A refusal or any failure rolls the
// whole unit back, rows included; so does leaving scope without commit().
//
// Movement windows and imports never book the ledger themselves (no AtualizaEstoque, no
// ledger::book): they write their rows inside a unit and the unit books them.
//
// Units nest: a unit opened while another is open on the same database is part of the outermost
// one. Its rows roll back with its own scope, but what it tracks is tracked by the outermost unit,
// which books and checks everything once, on its own commit; the inner commit() only keeps the
// inner unit's rows.
class StockUnitOfWork
{
public:
    enum class Document { Note, Loss, Inventory };

    explicit StockUnitOfWork(Database &db);
    ~StockUnitOfWork();

    StockUnitOfWork(const StockUnitOfWork &) = delete;
    StockUnitOfWork &operator=(const StockUnitOfWork &) = delete;

    void track(Document kind, qint64 key);
    void trackNew(Document kind, qint64 key);
    void commit();

    Database &db() { return m_db; }

private:
    struct Line
    {
        int product = 0;
        QString batch;   // upper case
        int month = 0;
        qint64 quantity = 0;
    };
    struct Tracked
    {
        Document kind;
        qint64 key;
        QVector<Line> before;
    };

    QVector<Line> lines(Document kind, qint64 key) const;
    void refuseInvalidQuantities(Document kind, qint64 key) const;
    bool isTracked(Document kind, qint64 key) const;
    StockUnitOfWork &outermost();
    void book();

    Database &m_db;
    std::optional<Transaction> m_tx;
    StockUnitOfWork *m_outer = nullptr;   // the unit this one is part of; nullptr: outermost
    ledger::Range m_range;
    QVector<Tracked> m_tracked;
};
