#include "stock/StockUnitOfWork.h"

#include "stock/Estoque.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>

InsufficientStock::InsufficientStock(QVector<Shortfall> shortfalls)
    : BooksRefusal(MsgEstoqueInsuficiente
            + QString::number(shortfalls.isEmpty() ? 0 : shortfalls.first().available)),
      m_shortfalls(std::move(shortfalls))
{
}

namespace {
// The outermost open unit of each database.
QHash<const Database *, StockUnitOfWork *> &openUnits()
{
    static QHash<const Database *, StockUnitOfWork *> units;
    return units;
}
} // namespace

StockUnitOfWork::StockUnitOfWork(Database &db) : m_db(db), m_range(ledger::currentRange())
{
    m_tx.emplace(m_db);
    m_outer = openUnits().value(&m_db, nullptr);
    if (!m_outer)
        openUnits().insert(&m_db, this);
}

StockUnitOfWork::~StockUnitOfWork()
{
    if (!m_outer && openUnits().value(&m_db) == this)
        openUnits().remove(&m_db);
}

StockUnitOfWork &StockUnitOfWork::outermost()
{
    return m_outer ? *m_outer : *this;
}

QVector<StockUnitOfWork::Line> StockUnitOfWork::lines(Document kind, qint64 key) const
{
    ledger::LineFilter filter;
    switch (kind) {
    case Document::Note: filter.note = key; break;
    case Document::Loss: filter.loss = key; break;
    case Document::Inventory: filter.inventory = key; break;
    }
    const ledger::Sql sql = ledger::movementLines(m_range, filter);
    QVector<Line> out;
    m_db.forEach(sql.text, sql.params, [&](const Database::Row &q) {
        const int month = ledger::monthIndexFromText(q.value(2).toString());
        if (month >= 0)
            out.append({q.value(0).toInt(), ledger::batchText(q.value(1).toString()), month, q.value(3).toLongLong()});
    });
    return out;
}

void StockUnitOfWork::refuseInvalidQuantities(Document kind, qint64 key) const
{
    // The rows as stored: a quantity the editors let through as text or a fraction is still what
    // the database holds, so its type is judged as well as its value.
    const char *sql = nullptr;
    switch (kind) {
    case Document::Note:
        sql = "SELECT P.DES_PRODUTO, d.NUM_LOTE_PRODUTO, d.QTD_PRODUTO FROM NOTA_FISCAL_ITEM d "
              "LEFT JOIN PRODUTO P ON P.SEQ_PRODUTO = d.SEQ_PRODUTO WHERE d.SEQ_NOTA_FISCAL = ? "
              "AND NOT (typeof(d.QTD_PRODUTO) = 'integer' AND d.QTD_PRODUTO BETWEEN 1 AND ?)";
        break;
    case Document::Loss:
        sql = "SELECT P.DES_PRODUTO, d.NUM_LOTE_PRODUTO, d.QTD_PRODUTO_PERDA FROM SAIDA_PRODUTO_PERDA d "
              "LEFT JOIN PRODUTO P ON P.SEQ_PRODUTO = d.SEQ_PRODUTO WHERE d.SEQ_SAIDA_PRODUTO_PERDA = ? "
              "AND NOT (typeof(d.QTD_PRODUTO_PERDA) = 'integer' AND d.QTD_PRODUTO_PERDA BETWEEN 1 AND ?)";
        break;
    case Document::Inventory:
        sql = "SELECT P.DES_PRODUTO, d.NUM_LOTE, d.QTD_PRODUTO FROM INVENTARIO d "
              "LEFT JOIN PRODUTO P ON P.SEQ_PRODUTO = d.SEQ_PRODUTO WHERE d.SEQ_INVENTARIO = ? "
              "AND NOT (typeof(d.QTD_PRODUTO) = 'integer' AND d.QTD_PRODUTO BETWEEN 1 AND ?)";
        break;
    }
    std::optional<QString> invalid;
    m_db.forEach(QString::fromLatin1(sql), {key, kMaxQuantity}, [&](const Database::Row &q) {
        if (!invalid)
            invalid = MsgQuantidadeInvalida.arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                                q.value(2).toString());
    });
    if (invalid)
        throw InvalidQuantity(*invalid);
}

bool StockUnitOfWork::isTracked(Document kind, qint64 key) const
{
    if (!m_tx)
        throw Error(QStringLiteral("A unidade de trabalho do estoque já foi encerrada."));
    return std::any_of(m_tracked.cbegin(), m_tracked.cend(),
                       [&](const Tracked &t) { return t.kind == kind && t.key == key; });
}

void StockUnitOfWork::track(Document kind, qint64 key)
{
    // A document tracked twice, by this unit or by one nested in it, keeps its first picture: its
    // lines count once.
    StockUnitOfWork &unit = outermost();
    if (!isTracked(kind, key) && !unit.isTracked(kind, key))
        unit.m_tracked.append({kind, key, lines(kind, key)});
}

void StockUnitOfWork::trackNew(Document kind, qint64 key)
{
    StockUnitOfWork &unit = outermost();
    if (!isTracked(kind, key) && !unit.isTracked(kind, key))
        unit.m_tracked.append({kind, key, {}});
}

void StockUnitOfWork::commit()
{
    if (!m_tx)
        throw Error(QStringLiteral("A unidade de trabalho do estoque já foi encerrada."));
    try {
        if (!m_outer)
            book();
        m_tx->commit();
        m_tx.reset();
    } catch (...) {
        m_tx.reset(); // rolls the rows and the bookings back before the caller hears of it
        throw;
    }
}

namespace {

// The first month from `firstLowered` on whose balance the changes take below zero, with what the
// batch holds there for the changed documents. Every month counts: the rows of the ledger and the
// changed months, a month whose row the booking removed included (its balance is carried forward
// from the row before it).
template<typename Months>
std::optional<InsufficientStock::Shortfall> check(Database &db, int product, const QString &batch,
                                                  int firstLowered, const Months &changes)
{
    QMap<int, std::optional<qint64>> months; // month -> its row's balance, when it has one
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (it.key() >= firstLowered)
            months.insert(it.key(), std::nullopt);
    const int y = ledger::yearOf(firstLowered);
    db.forEach(QStringLiteral("SELECT NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? "
                              "AND NUM_LOTE = ? AND (NUM_ANO > ? OR (NUM_ANO = ? AND NUM_MES >= ?))"),
               {product, batch, y, y, ledger::monthOf(firstLowered)}, [&](const Database::Row &row) {
                   months.insert(ledger::monthIndex(row.value(0).toInt(), row.value(1).toInt()),
                                 row.value(2).toLongLong());
               });

    qint64 balance = ledger::balanceAt(db, product, batch, firstLowered - 1);
    qint64 delta = 0, returned = 0;
    auto change = changes.cbegin();
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        for (; change != changes.cend() && change.key() <= it.key(); ++change) {
            delta += change.value().after - change.value().before;
            returned += change.value().returned;
        }
        if (it.value())
            balance = *it.value();
        if (delta < 0 && balance < 0)
            return InsufficientStock::Shortfall{product, batch, it.key(), balance - delta + returned};
    }
    return std::nullopt;
}

} // namespace

void StockUnitOfWork::book()
{
    // What the unit changes, per batch and month: the ledger lines of the tracked documents before
    // and after, added up.
    struct Change
    {
        qint64 before = 0;
        qint64 after = 0;
        bool presentBefore = false;
        bool presentAfter = false;
        qint64 returned = 0;   // exits of the documents before the change, given back
    };
    struct Batch
    {
        int product = 0;
        QString text;
        QMap<int, Change> months;
    };
    for (const Tracked &t : std::as_const(m_tracked))
        refuseInvalidQuantities(t.kind, t.key);

    QHash<QPair<int, QString>, Batch> batches;
    auto changeOf = [&](const Line &l) -> Change & {
        Batch &b = batches[{l.product, ledger::batchKey(l.batch)}];
        if (b.text.isEmpty()) {
            b.product = l.product;
            b.text = l.batch;
        }
        return b.months[l.month];
    };
    for (const Tracked &t : m_tracked) {
        for (const Line &l : t.before) {
            Change &c = changeOf(l);
            c.before += l.quantity;
            c.presentBefore = true;
            if (l.quantity < 0)
                c.returned -= l.quantity;
        }
        for (const Line &l : lines(t.kind, t.key)) {
            Change &c = changeOf(l);
            c.after += l.quantity;
            c.presentAfter = true;
        }
    }

    QVector<InsufficientStock::Shortfall> shortfalls;
    for (const Batch &b : std::as_const(batches)) {
        for (auto it = b.months.cbegin(); it != b.months.cend(); ++it) {
            const Change &c = it.value();
            if (c.presentAfter || c.after != c.before)
                ledger::book(m_db, b.product, b.text, it.key(), c.after - c.before);
        }
        // A month whose last movement of the batch left it keeps no row, as the rebuild would write
        // none: its balance is the month before's again.
        for (auto it = b.months.cbegin(); it != b.months.cend(); ++it) {
            if (it.value().presentAfter || !it.value().presentBefore)
                continue;
            ledger::LineFilter filter;
            filter.product = b.product;
            filter.batch = b.text;
            filter.month = it.key();
            const ledger::Sql others = ledger::movementLines(m_range, filter);
            if (!m_db.scalar(QStringLiteral("SELECT 1 FROM (") + others.text + QStringLiteral(") LIMIT 1"),
                             others.params)
                     .isValid())
                m_db.run(QStringLiteral("DELETE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ? "
                                        "AND NUM_ANO = ? AND NUM_MES = ?"),
                         {b.product, b.text, ledger::yearOf(it.key()), ledger::monthOf(it.key())});
        }

        // The check: no balance the unit lowers may end below zero, from the first lowered month on.
        qint64 cumulative = 0;
        int firstLowered = -1;
        for (auto it = b.months.cbegin(); it != b.months.cend(); ++it) {
            cumulative += it.value().after - it.value().before;
            if (cumulative < 0 && firstLowered < 0)
                firstLowered = it.key();
        }
        if (firstLowered >= 0)
            if (auto shortfall = check(m_db, b.product, b.text, firstLowered, b.months))
                shortfalls.append(*shortfall);
    }
    if (!shortfalls.isEmpty()) {
        std::sort(shortfalls.begin(), shortfalls.end(), [](const auto &a, const auto &b) {
            return std::tie(a.product, a.batch, a.month) < std::tie(b.product, b.batch, b.month);
        });
        throw InsufficientStock(shortfalls);
    }
}
