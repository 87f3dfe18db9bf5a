#pragma once

#include "platform/db/Dataset.h"
#include "stock/Estoque.h"
#include "stock/StockUnitOfWork.h"
#include "frame/TiposMovimento.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <functional>

// What a movement window of one kind is, besides what frame/TiposMovimento.h says of its code: the
// list it searches, the order of that list, and how its date is named in its messages.
struct MovementWindowKind
{
    const char *code;          // a code of movement::kKinds
    const char *listView;      // the search tab's list; "-": the window's own SELECT
    const char *searchOrder;   // its order
    const char *dateSubject;   // "A data da VENDA": starts the message of a date outside the books
};

inline constexpr MovementWindowKind kMovementWindowKinds[] = {
    {"EPC", "VW_ENTRADA_COMPRA", "DAT_OPERACAO DESC, NUM_NF", "A DATA DO RECEBIMENTO"},
    {"EPT", "VW_ENTRADA_TRANSFERENCIA", "DAT_OPERACAO DESC, NUM_NF", "A DATA DA TRANSFERÊNCIA"},
    {"SPV", "VW_SAIDA_VENDA", "DAT_NF DESC, NUM_NF", "A data da VENDA"},
    {"SPT", "VW_SAIDA_TRANSFERENCIA", "DAT_NF DESC, NUM_NF", "A data da SAÍDA"},
    {"SPD", "VW_SAIDA_DEVOLUCAO", "DAT_NF DESC, NUM_NF", "A data da SAÍDA"},
    {"SPP", "-", "", "A data de lançamento da PERDA"},
};

// The window kind of a code (case-blind); nullptr for a code the table does not hold.
const MovementWindowKind *movementWindowKind(const QString &code);

// The header-and-items controller of every movement window: sales (SPV), entries (EPC, EPT), exits
// (SPT, SPD, a distributor's SPV) and losses (SPP, a document of one row and no items).
//
// How a window uses it:
//   - construct it with the kind's code, the window's header Dataset (qryEdicao) and, for a note,
//     the Dataset of the one item being edited (a single-row query over NOTA_FISCAL_ITEM);
//   - call headerNew() after Novo and headerEditing() whenever the header goes into edit: the
//     controller remembers the date under which the items are booked (rememberedDate());
//   - save the header with saveHeader(post), where `post` runs the window's save pipeline (rules,
//     period look-up, the Dataset's post) and answers whether it posted: the rows and every
//     booking they need (a re-dating included) commit together, or nothing does;
//   - itemNew() before a new item, itemOpened() once an existing item is open for edit (it
//     remembers the product, batch and quantity the item had); quantityGivenBack() is what the
//     stock check may count as returned; saveItem() and deleteItem(key) write the item with its
//     bookings in one unit; deleteNote() deletes the document with its items and gives the stock back;
//   - nothing here shows a box: the refusals (BooksRefusal: InsufficientStock with the ledger's
//     "Estoque Insuficiente!" text, InvalidQuantity, OutsideTheBooks, InsideAcceptedPeriod, an item
//     without a medicine) and DbError reach the window, and the Dataset that failed is left in
//     insert or edit with what the user typed.
// Inside a period ANVISA accepted (the document's saved ledger date on or before the end of the last
// accepted period, sentDate()) every header save, item save, item deletion and note deletion is refused, the
// saved date and a new one alike; a kind whose validity dates stay editable there (the entries)
// may still save an item that keeps its medicine, batch and quantity, and its header.
// The window never books the ledger itself: the StockUnitOfWork books the difference of the
// document's lines before and after (an edit's reversal, a re-dating's out-and-in, a deletion's return).
class MovementNoteController
{
public:
    // The document's ledger month lies before the inventory's: the ledger holds no such movement.
    class OutsideTheBooks : public BooksRefusal
    {
    public:
        using BooksRefusal::BooksRefusal;
    };
    // The document's date lies inside a period ANVISA accepted: what ANVISA holds is not changed.
    class InsideAcceptedPeriod : public BooksRefusal
    {
    public:
        using BooksRefusal::BooksRefusal;
    };

    MovementNoteController(const QString &code, Dataset &header, Dataset *item = nullptr);
    // A window whose kind is not the plain kind of its code (a distributor's sale).
    MovementNoteController(const movement::Kind &kind, Dataset &header, Dataset *item = nullptr);

    const movement::Kind &kind() const { return *m_kind; }
    const MovementWindowKind &windowKind() const { return *m_windowKind; }
    // The header's column the ledger books on (DAT_NF for a sale on prescription, DAT_OPERACAO for an
    // entry or any other exit).
    QString ledgerDateColumn() const;
    StockUnitOfWork::Document document() const;
    QString keyColumn() const;
    // The header's saved key; 0 while the header was never saved.
    qint64 noteKey() const;
    // The header's ledger date as it stands in the Dataset (edited or not), dated as the books date it
    // once saved (an empty exit date is none).
    QDate ledgerDate() const;
    // The ledger date the books hold for the saved document (ledger::noteDateExpression for a note);
    // invalid while it was never saved.
    QDate savedLedgerDate() const;
    // What the accepted-period lock judges: the saved ledger date, none for a note never sent that
    // counts inside an accepted period only for want of its own date (ledger::unsentForWantOfItsDate),
    // so the user may type that date.
    QDate sentDate() const;
    // The kind of the saved note as the books judge it (movement::kindOfNote, from its code and the
    // category of the person it names: an "SPV" note to a supplier or a branch is a distributor's
    // sale); the window's own kind while nothing is saved.
    const movement::Kind *savedKind() const;

    // ---- Header ---------------------------------------------------------------------------------
    void headerNew() { m_remembered = {}; }
    void headerEditing();
    QDate rememberedDate() const { return m_remembered; }

    struct HeaderSave
    {
        bool saved = false;
        bool redated = false;   // the items moved from the remembered month to another one
        QDate from;
        QDate to;
    };
    // Throws OutsideTheBooks before running `post` for a date the ledger does not hold.
    HeaderSave saveHeader(const std::function<bool()> &post);
    // Deletes the document (its items go with it) and gives their stock back, in one unit. Marks
    // the data as changed for the backup at exit.
    void deleteNote();

    // ---- Items ----------------------------------------------------------------------------------
    void itemNew();
    void itemOpened();
    // Product, batch and quantity of the item when it was opened; 0, empty, 0 for a new one.
    const TProdutoEstoque &previous() const { return m_previous; }
    // What the stock check may count as given back by the item being saved: its previous quantity
    // when it still names the same product and batch (batches compared as the ledger compares
    // them), else 0.
    int quantityGivenBack() const;
    // The stock check of the item being edited, with the document's ledger date (exits only; an
    // entry always passes). Shows the ledger's box when `mostrar`.
    bool stockCovers(bool mostrar) const;
    // Posts the item being edited with its bookings; the previous values are cleared after.
    // `alsoWrite` runs in the same unit, before the post (the product's unit of measure chosen with
    // the item): a refused item leaves it unwritten too.
    void saveItem(const std::function<void(Database &)> &alsoWrite = {});
    // Deletes one item with its booking.
    void deleteItem(qint64 itemKey);

    // A failed unit leaves the Dataset that posted in the state it had, with the values it held.
    struct Snapshot
    {
        Dataset::State state = Dataset::State::Inactive;
        QVariant key;
        QVariantMap values;
    };
    static Snapshot snapshot(const Dataset &ds);
    static void restore(Dataset &ds, const Snapshot &s);

private:
    MovementNoteController(const movement::Kind *kind, const QString &code, Dataset &header, Dataset *item);
    void refuseOutsideTheBooks(const QDate &date) const;
    void refuseInsideAcceptedPeriod(const QDate &date) const;
    bool itemKeepsItsMovement() const;
    template<typename F>
    void inUnit(Dataset &ds, F &&write);

    const movement::Kind *m_kind = nullptr;
    const MovementWindowKind *m_windowKind = nullptr;
    Dataset &m_header;
    Dataset *m_item = nullptr;
    QDate m_remembered;
    TProdutoEstoque m_previous;
};
