/*
 * Puts a movement window's header and item writes under the ledger's rules. The writes first pass
 * the ANVISA accepted-period check and, except for note deletion, the inventory-start check. They
 * then run inside a StockUnitOfWork that tracks the document by its key and commits only when the
 * write succeeds. On any exception, snapshot and restore put the Dataset that wrote back in the
 * state and values it had. headerEditing and itemOpened must run before the saves, so that the
 * remembered date and the previous item values are the saved ones.
 */
#include "stock/MovementNote.h"

#include "frame/CadastroModelo.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"
#include "stock/RegrasSaida.h"

namespace {
const QString kItemKey = QStringLiteral("SEQ_NOTA_FISCAL_ITEM");
const QString kProduct = QStringLiteral("SEQ_PRODUTO");
const QString kBatch = QStringLiteral("NUM_LOTE_PRODUTO");
const QString kQuantity = QStringLiteral("QTD_PRODUTO");

// A loss is told apart from a note only by its code, and that choice drives the date column, the
// document type and the key column below.
bool isLoss(const movement::Kind &k) { return QLatin1String(k.code) == QLatin1String(movement::kLossCode); }
} // namespace

// Linear search of the fixed table. The first code matching regardless of case wins.
const MovementWindowKind *movementWindowKind(const QString &code)
{
    for (const MovementWindowKind &k : kMovementWindowKinds)
        if (code.compare(QLatin1String(k.code), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

MovementNoteController::MovementNoteController(const QString &code, Dataset &header, Dataset *item)
    : MovementNoteController(movement::kindOf(code), code, header, item)
{}

MovementNoteController::MovementNoteController(const movement::Kind &kind, Dataset &header, Dataset *item)
    : MovementNoteController(&kind, QLatin1String(kind.code), header, item)
{}

// Both public constructors end here. An unknown code, or a kind whose code has no window entry, is
// refused at construction, so later members can dereference both pointers.
MovementNoteController::MovementNoteController(const movement::Kind *kind, const QString &code, Dataset &header,
                                               Dataset *item)
    : m_kind(kind), m_windowKind(movementWindowKind(code)), m_header(header), m_item(item)
{
    if (!m_kind || !m_windowKind)
        throw Error(QStringLiteral("Tipo de movimentação desconhecido: ") + code);
}

QString MovementNoteController::ledgerDateColumn() const
{
    return isLoss(*m_kind) ? ledger::lossDateColumn() : QString::fromLatin1(m_kind->ledgerDate);
}

StockUnitOfWork::Document MovementNoteController::document() const
{
    return isLoss(*m_kind) ? StockUnitOfWork::Document::Loss : StockUnitOfWork::Document::Note;
}

QString MovementNoteController::keyColumn() const
{
    return isLoss(*m_kind) ? QStringLiteral("SEQ_SAIDA_PRODUTO_PERDA") : QStringLiteral("SEQ_NOTA_FISCAL");
}

qint64 MovementNoteController::noteKey() const
{
    if (!m_header.isOpen())
        return 0;
    return m_header.fieldByName(keyColumn()).toLongLong();
}

QDate MovementNoteController::ledgerDate() const
{
    if (!m_header.isOpen())
        return {};
    return CadastroModelo::DataDoRegistro(m_kind, m_header);
}

// For a loss the Dataset's old value of its date column is taken. For a note the database is
// asked, through the books' own date expression, and its first 10 characters are parsed as an ISO
// date, so an unparsable text gives an invalid date.
QDate MovementNoteController::savedLedgerDate() const
{
    const qint64 key = noteKey();
    if (key <= 0)
        return {};
    if (document() != StockUnitOfWork::Document::Note)
        return m_header.oldValue(ledgerDateColumn()).toDate();
    const QString saved = m_header.database()
                              .scalar(QStringLiteral("SELECT substr(%1, 1, 10) FROM NOTA_FISCAL n "
                                                     "WHERE n.SEQ_NOTA_FISCAL = ?")
                                          .arg(ledger::noteDateExpression(QStringLiteral("n"))),
                                      {key})
                              .toString();
    return QDate::fromString(saved, Qt::ISODate);
}

// Only a note is ever cleared here; a loss always keeps its saved date.
QDate MovementNoteController::sentDate() const
{
    const QDate saved = savedLedgerDate();
    if (saved.isValid() && document() == StockUnitOfWork::Document::Note
        && ledger::unsentForWantOfItsDate(m_header.database(), noteKey()))
        return {};
    return saved;
}

// Falls back to the window's kind for a loss, an unsaved note, or a note the books cannot
// classify.
const movement::Kind *MovementNoteController::savedKind() const
{
    const qint64 key = noteKey();
    if (key <= 0 || document() != StockUnitOfWork::Document::Note)
        return m_kind;
    const movement::Kind *saved = ledger::savedNoteKind(m_header.database(), key);
    return saved ? saved : m_kind;
}

void MovementNoteController::headerEditing()
{
    // The saved date, not what the edit buffer may already hold.
    m_remembered = savedLedgerDate();
}

// Passes when there is no date, no active range or no first month. It refuses only a month
// strictly before the range's first month.
void MovementNoteController::refuseOutsideTheBooks(const QDate &date) const
{
    const ledger::Range range = ledger::currentRange();
    if (!date.isValid() || !range.active || range.firstMonth < 0 || ledger::monthIndex(date) >= range.firstMonth)
        return;
    throw OutsideTheBooks(QString::fromUtf8(m_windowKind->dateSubject)
                          + QStringLiteral(" deve ser maior que a data de fechamento do inventário: ")
                          + Estabelecimento.DatInventario.date().toString(QStringLiteral("dd/MM/yyyy")));
}

// The latest end among the accepted transmissions is the lock. A date after it, or no accepted
// period at all, passes.
void MovementNoteController::refuseInsideAcceptedPeriod(const QDate &date) const
{
    if (!date.isValid())
        return;
    // Read at each change, not from the establishment record: a validation answered since the
    // window opened counts at once.
    const QString lastAccepted =
        m_header.database()
            .scalar(QStringLiteral("SELECT max(DAT_FIM_PERIODO) FROM TRANSMISSAO WHERE SIT_ACEITO = 'S'"))
            .toString();
    const QDate end = QDate::fromString(lastAccepted.left(10), Qt::ISODate);
    if (!end.isValid() || date > end)
        return;
    const QString code = QLatin1String(m_kind->code);
    const QString reason =
        CadastroModelo::MotivoDataFechada(m_header.database(), date, Estabelecimento.DatInventario.date(), end);
    // The plain "already transmitted" text is used only when no specific reason was found and the
    // code allows editing transmitted records.
    throw InsideAcceptedPeriod(reason.isEmpty() && CadastroModelo::PodeAlterarTransmitido(code)
                                   ? CadastroModelo::MsgJaTransmitido
                                   : CadastroModelo::TextoRegistroTransmitido(code, reason));
}

// True only for an item in edit whose product, trimmed batch and quantity all equal the values
// remembered by itemOpened. The batch is compared as plain text, not through ledger::batchKey.
bool MovementNoteController::itemKeepsItsMovement() const
{
    return m_item && m_item->state() == Dataset::State::Edit
           && m_item->fieldByName(kProduct).toInt() == m_previous.SeqProdutoAnterior
           && m_item->fieldByName(kBatch).toString().trimmed() == m_previous.NumLoteAnterior.trimmed()
           && m_item->fieldByName(kQuantity).toLongLong() == m_previous.QuantidadeAnterior;
}

// A closed Dataset, or an empty one not being edited, yields only its state. Otherwise the key and
// every field that belongs to the table are copied.
MovementNoteController::Snapshot MovementNoteController::snapshot(const Dataset &ds)
{
    Snapshot s;
    s.state = ds.state();
    if (!ds.isOpen() || (ds.isEmpty() && !ds.isEditing()))
        return s;
    if (!ds.keyField().isEmpty() && ds.hasField(ds.keyField()))
        s.key = ds.fieldByName(ds.keyField());
    for (const Dataset::Field &f : ds.fields())
        if (f.inTable)
            s.values.insert(f.name, ds.fieldByName(f.name));
    return s;
}

void MovementNoteController::restore(Dataset &ds, const Snapshot &s)
{
    // Still editing in the same state means the post never ran, so the typed values are already
    // there.
    if (!ds.isOpen() || (ds.isEditing() && ds.state() == s.state))
        return; // the failure came before the post changed the Dataset
    // The Dataset took the write the database rolled back: read its rows again and reopen the
    // record as it stood.
    ds.refresh();
    if (s.state == Dataset::State::Insert) {
        ds.append();
    } else {
        // Without a key the row cannot be found again, so the Dataset is left as refreshed.
        if (s.key.isNull())
            return;
        if (!ds.locate(ds.keyField(), s.key)) {
            // A single-record query keyed by its key column (":SEQ_NOTA_FISCAL") that was opened
            // empty for a new record and has since been saved.
            if (!ds.sql().contains(u':' + ds.keyField(), Qt::CaseInsensitive))
                return;
            ds.setParam(ds.keyField(), s.key);
            ds.refresh();
            if (!ds.locate(ds.keyField(), s.key))
                return;
        }
        // A record that was only browsing is left located but not reopened for edit.
        if (s.state != Dataset::State::Edit)
            return;
        ds.edit();
    }
    // The key is never written back, and unchanged fields are skipped.
    for (auto it = s.values.cbegin(); it != s.values.cend(); ++it)
        if (it.key().compare(ds.keyField(), Qt::CaseInsensitive) != 0 && ds.fieldByName(it.key()) != it.value())
            ds.setFieldValue(it.key(), it.value());
}

// Wraps one write in a unit that tracks the saved document. Any exception restores the Dataset
// `ds` and is rethrown, so the caller still sees the refusal.
template <typename F>
void MovementNoteController::inUnit(Dataset &ds, F &&write)
{
    const Snapshot before = snapshot(ds);
    try {
        StockUnitOfWork unit(m_header.database());
        const qint64 key = noteKey();
        if (key > 0)
            unit.track(document(), key);
        write(unit);
        unit.commit();
    } catch (...) {
        restore(ds, before);
        throw;
    }
}

// Order matters. The inventory check runs before `post`. The accepted-period check runs before
// `post` when dates are locked or the edited date differs from the saved one, and again after it
// against the date the books now hold. Example: a date in March moved to April gives redated with
// `from` in March.
MovementNoteController::HeaderSave MovementNoteController::saveHeader(const std::function<bool()> &post)
{
    HeaderSave result;
    refuseOutsideTheBooks(ledgerDate());
    const bool datesLocked = !m_kind->editableWhenAccepted;
    const QDate savedDate = savedLedgerDate();
    if (datesLocked || savedDate != ledgerDate())
        refuseInsideAcceptedPeriod(sentDate());
    const QDate from = m_remembered;
    const Snapshot before = snapshot(m_header);
    try {
        StockUnitOfWork unit(m_header.database());
        const qint64 key = noteKey();
        if (key > 0)
            unit.track(document(), key);
        // Returns with saved false. Nothing is committed and the snapshot is not restored.
        if (!post())
            return result; // the pipeline stopped before posting; the unit keeps nothing
        // A new note gets its key only from the post, so it is tracked afterwards.
        if (key <= 0)
            unit.trackNew(document(), noteKey());
        // The new date as the books read it, after the window's own date rules had their say.
        const QDate newDate = savedLedgerDate();
        if (datesLocked || newDate != savedDate)
            refuseInsideAcceptedPeriod(sentDate());
        unit.commit();
    } catch (...) {
        restore(m_header, before);
        throw;
    }
    result.saved = true;
    result.to = ledgerDate();
    if (from.isValid() && result.to.isValid() && ledger::monthIndex(from) != ledger::monthIndex(result.to)) {
        result.redated = true;
        result.from = from;
    }
    // The saved date becomes the remembered one for the next re-dating comparison.
    m_remembered = result.to;
    return result;
}

// Does nothing for an unsaved note. Otherwise only the accepted-period lock is checked before the
// header row is deleted in one unit.
void MovementNoteController::deleteNote()
{
    if (noteKey() <= 0)
        return;
    refuseInsideAcceptedPeriod(sentDate());
    inUnit(m_header, [&](StockUnitOfWork &) { m_header.deleteRecord(); });
    m_remembered = {};
    Sistema.DadosAlterados = true;
}

void MovementNoteController::itemNew() { m_previous = TProdutoEstoque{}; }

// Takes the old values, so edits already in the buffer do not count as the previous item.
void MovementNoteController::itemOpened()
{
    m_previous = TProdutoEstoque{};
    if (!m_item || !m_item->isOpen() || m_item->isEmpty())
        return;
    m_previous.SeqProdutoAnterior = m_item->oldValue(kProduct).toInt();
    m_previous.NumLoteAnterior = m_item->oldValue(kBatch).toString();
    m_previous.QuantidadeAnterior = m_item->oldValue(kQuantity).toInt();
}

int MovementNoteController::quantityGivenBack() const
{
    // With no previous product (a new item) this returns the previous quantity, which itemNew and
    // itemOpened leave at 0.
    if (m_previous.SeqProdutoAnterior < 1)
        return m_previous.QuantidadeAnterior;
    if (!m_item || m_item->fieldByName(kProduct).toInt() != m_previous.SeqProdutoAnterior
        || ledger::batchKey(m_item->fieldByName(kBatch).toString().trimmed())
               != ledger::batchKey(m_previous.NumLoteAnterior.trimmed()))
        return 0;
    return m_previous.QuantidadeAnterior;
}

// An exit checks product, trimmed batch and quantity, counting back quantityGivenBack() as of the
// start of the ledger date. A missing date passes a null date-time.
bool MovementNoteController::stockCovers(bool mostrar) const
{
    if (!m_item || m_kind->direction == movement::Direction::In)
        return true;
    const QDate date = ledgerDate();
    return VerificaEstoque(m_item->fieldByName(kProduct).toInt(), m_item->fieldByName(kBatch).toString().trimmed(),
                           m_item->fieldByName(kQuantity).toInt(), quantityGivenBack(), mostrar,
                           date.isValid() ? date.startOfDay() : QDateTime());
}

// Does nothing unless an item is in insert or edit. The previous values are cleared only after a
// successful commit, because a refusal leaves through the exception first.
void MovementNoteController::saveItem(const std::function<void(Database &)> &alsoWrite)
{
    if (!m_item || !m_item->isEditing())
        return;
    refuseOutsideTheBooks(ledgerDate());
    if (!m_kind->editableWhenAccepted || !itemKeepsItsMovement())
        refuseInsideAcceptedPeriod(sentDate());
    if (m_item->fieldByName(kProduct).toLongLong() <= 0)
        throw BooksRefusal(saida::MsgNenhumProduto);
    inUnit(*m_item, [&](StockUnitOfWork &unit) {
        if (alsoWrite)
            alsoWrite(unit.db());
        m_item->post();
    });
    m_previous = TProdutoEstoque{};
}

// Both date locks are checked whatever the item holds. The delete is also bound to this note's
// key, so a key from another note removes nothing.
void MovementNoteController::deleteItem(qint64 itemKey)
{
    refuseOutsideTheBooks(ledgerDate());
    refuseInsideAcceptedPeriod(sentDate());
    inUnit(m_header, [&](StockUnitOfWork &unit) {
        unit.db().exec(QStringLiteral("DELETE FROM NOTA_FISCAL_ITEM WHERE ") + kItemKey
                           + QStringLiteral(" = ? AND SEQ_NOTA_FISCAL = ?"),
                       {itemKey, noteKey()});
    });
}
