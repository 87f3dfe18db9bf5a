/*
 * The stock ledger's primitives on the current database. ESTOQUE keeps one row per product, batch
 * and month. ledger::book changes those rows one movement at a time, called through
 * AtualizaEstoque. VerificaEstoque and EstoqueAtual read them, and RecalculaEstoque rebuilds them
 * from the movement lines that ledger::movementLines gives. Bookings, the rebuild and the clearing
 * of old movements each run inside one Transaction. Many statements are first traced to a named
 * file through RastroSql. The clearing pair compares dates as day serials rounded to two decimals,
 * so a cut-off day matches the date on which the ledger books each movement.
 */
#include "stock/Estoque.h"
#include "frame/RastroSql.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

// Database::current() is read on every call. With no open database this throws DbError
// (CannotOpen) and never hands back a null reference.
Database &db()
{
    Database *d = Database::current();
    if (!d)
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("O banco de dados não está aberto."));
    return *d;
}

// An empty traceFile skips the trace. Otherwise the statement and its values are written before
// they run.
QSqlQuery run(const QString &traceFile, const QString &sql, const QVariantList &params = {})
{
    if (!traceFile.isEmpty())
        RastroSql::grava(traceFile, sql, params);
    return db().exec(sql, params);
}

// Uses the same ledger::batchKey that the rebuild's walk groups by, so AtualizaEstoque's "same
// batch" test agrees with how rows are regrouped.
bool sameBatch(const QString &a, const QString &b)
{
    return ledger::batchKey(a) == ledger::batchKey(b);
}

// The batch's most recent month row, whatever its date. With no row the scalar is null, and
// toLongLong/toInt turn that into 0.
const QString kLatestRow = QStringLiteral(
    "SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ? "
    "ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 1");

// Rows of the batch from a month on: the months after `year`, or of `year` from `month` on.
const QString kFromMonth = QStringLiteral(
    "SEQ_PRODUTO = ? AND NUM_LOTE = ? AND (NUM_ANO > ? OR (NUM_ANO = ? AND NUM_MES >= ?))");

// Values in the order kFromMonth's marks expect: product, batch, the year twice (for ">" and "="),
// then the month. For a month whose yearOf is 2024 and monthOf is 3, this selects every row of
// 2025 on and 2024's rows from March.
QVariantList fromMonthParams(int product, const QString &batch, int month)
{
    const int y = ledger::yearOf(month);
    return {product, batch, y, y, ledger::monthOf(month)};
}

// The serial day number of a date-time as the books compare old movements: days since 30/12/1899
// with the time of day as the fraction, rounded to two decimals.
double serialRounded(const QDateTime &when)
{
    // Worked example: 31/12/1899 at 18:00 gives 1 + 0.75 = 1.75. A time of 08:00 adds 0.3333...,
    // which the rounding below makes 0.33.
    static const QDate base(1899, 12, 30);
    const double serial = double(base.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
    return QString::number(serial, 'f', 2).toDouble();
}

QString serialOf(const QString &column)
{
    // 2415018.5 is the Julian day of 30/12/1899 at midnight. SQLite's value therefore lands on the
    // same scale as serialRounded, and it is rounded to two decimals the same way.
    return QStringLiteral("round(julianday(%1) - 2415018.5, 2)").arg(column);
}

// Old movements are told by the date the ledger books them on, so that clearing up to a day leaves
// exactly the ledger lines after it. Returns go too, as the rebuild counts them.
QString notesBookedOnUpTo(const char *column)
{
    // ledger::noteBookedOn picks the notes the ledger books on this column, and the cut-off is
    // added to it. The single "?" takes the limit.
    return QStringLiteral("%1 AND %2 <= ?")
        .arg(ledger::noteBookedOn(column, QStringLiteral("NOTA_FISCAL")), serialOf(QLatin1String(column)));
}
// The same cut-off, applied to the column on which the ledger books losses.
QString lossesUpTo() { return serialOf(ledger::lossDateColumn()) + QStringLiteral(" <= ?"); }

} // namespace

QString MsgProcessandoMovimentacao(int posicao, int total)
{
    return QStringLiteral("Processando movimentação %1 / %2. Aguarde...").arg(posicao).arg(total);
}

namespace ledger {

// ORDER BY with LIMIT 1 picks the closest row at or before the month. No such row gives null,
// which becomes 0.
qint64 balanceAt(Database &d, int product, const QString &batch, int month)
{
    const int y = yearOf(month);
    const QVariant v = d.scalar(
        QStringLiteral("SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ? "
                       "AND (NUM_ANO < ? OR (NUM_ANO = ? AND NUM_MES <= ?)) "
                       "ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 1"),
        {product, batch, y, y, monthOf(month)});
    return v.toLongLong();
}

namespace {
// Looking in sqlite_master lets files without RECALCULO_ESTOQUE answer "no" instead of failing.
bool rebuildTableExists(Database &d)
{
    return d.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'RECALCULO_ESTOQUE'"))
        .isValid();
}
} // namespace

void markRebuildDue(Database &d)
{
    if (rebuildTableExists(d))
        d.exec(QStringLiteral("INSERT OR IGNORE INTO RECALCULO_ESTOQUE (ID) VALUES (1)"));
}

bool rebuildDue(Database &d)
{
    // Only the existence of a row is asked, so how many marks were inserted makes no difference.
    return rebuildTableExists(d) && d.scalar(QStringLiteral("SELECT 1 FROM RECALCULO_ESTOQUE")).isValid();
}

// The month row is created before the update, so the update includes it. Example: rows Jan=10 and
// Apr=4, then +5 booked in March. March is inserted as 10 (the balance at month - 1), then March
// becomes 15 and April 9.
void book(Database &d, int product, const QString &batch, int month, qint64 delta)
{
    // The normalised text is used for the lookup, the insert and the update, so the row matches
    // what later reads ask for.
    const QString lote = batchText(batch);
    const int y = yearOf(month), m = monthOf(month);
    const QVariantList own{product, lote, y, m};
    RastroSql::grava(QStringLiteral("a-sql-atualizar-estoque.sql"),
          QStringLiteral("SELECT ESTOQUE.* FROM ESTOQUE WHERE ") + kFromMonth,
          fromMonthParams(product, lote, month));
    const bool exists = d.scalar(QStringLiteral("SELECT 1 FROM ESTOQUE WHERE SEQ_PRODUTO = ? "
                                                "AND NUM_LOTE = ? AND NUM_ANO = ? AND NUM_MES = ?"),
                                 own)
                            .isValid();
    if (!exists)
        d.run(QStringLiteral("INSERT INTO ESTOQUE (SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {product, lote, y, m, balanceAt(d, product, lote, month - 1)});
    if (delta != 0)
        d.run(QStringLiteral("UPDATE ESTOQUE SET QTD_ESTOQUE = QTD_ESTOQUE + ? WHERE ") + kFromMonth,
              QVariantList{delta} + fromMonthParams(product, lote, month));
}

} // namespace ledger

bool VerificaEstoque(int SeqProduto, const QString &NumLote, int Quantidade, int QuantidadeDevolvida,
                     bool Mostrar, const QDateTime &Data)
{
    // A batch with no rows is left at 0.
    qint64 c = 0;
    if (!Data.isValid()) {
        const QVariantList params{SeqProduto, NumLote};
        RastroSql::grava(QStringLiteral("a-sql-chk-estoque-atual.sql"), kLatestRow, params);
        c = db().scalar(kLatestRow, params).toLongLong();
    } else {
        // The smallest balance from the exit's month on: the balance the month starts from, and
        // every later row.
        const int month = ledger::monthIndex(Data.date());
        c = ledger::balanceAt(db(), SeqProduto, NumLote, month);
        const QString sql = QStringLiteral("SELECT min(QTD_ESTOQUE) FROM ESTOQUE WHERE ") + kFromMonth;
        const QVariantList params = fromMonthParams(SeqProduto, NumLote, month);
        RastroSql::grava(QStringLiteral("a-sql-chk-estoque-atual.sql"), sql, params);
        const QVariant later = db().scalar(sql, params);
        // min over no rows is null; then only the balance the month starts from counts.
        if (!later.isNull())
            c = std::min(c, later.toLongLong());
    }
    // Example: c=8 with 2 returned. A quantity of 10 gives 0, which passes. A quantity of 11
    // fails, and the message shows 10.
    if (c + QuantidadeDevolvida - Quantidade >= 0)
        return true;
    if (Mostrar)
        Informa(MsgEstoqueInsuficiente + QString::number(c + QuantidadeDevolvida), QStringLiteral("Informação"));
    return false;
}

bool AtualizaEstoque(TProdutoEstoque movimento)
{
    TProdutoEstoque &m = movimento;
    // A movement before the inventory month is refused (one without a date whenever an inventory
    // date is set).
    if (Estabelecimento.DatInventario.isValid()
        && (!m.Data.isValid()
            || ledger::monthIndex(m.Data.date()) < ledger::monthIndex(Estabelecimento.DatInventario.date())))
        return false;
    // An undated movement books into today's month. That case only gets here when no inventory
    // date is set.
    const int month = ledger::monthIndex(m.Data.isValid() ? m.Data.date() : Clock::today());

    // Normalised before the comparison and the booking, so the reversal and the new booking use
    // the ledger's own batch text.
    m.NumLote = ledger::batchText(m.NumLote);
    m.NumLoteAnterior = ledger::batchText(m.NumLoteAnterior);
    // The reversal of an edited item and its new booking stand or fall together.
    Transaction tx(db());

    if (m.SeqProdutoAnterior > 0 && m.SeqProdutoAnterior == m.SeqProduto
        && sameBatch(m.NumLoteAnterior, m.NumLote)) {
        // Same product and batch: the booking below moves the balance by the difference.
        m.SeqProdutoAnterior = 0;
        m.NumLoteAnterior.clear();
    }
    if (m.SeqProdutoAnterior > 0) {
        // Changed product or batch: the previous values go back first, in the same month.
        TProdutoEstoque reversal;
        // The reversal takes the opposite kind, the previous product, batch and quantity, and the
        // same date, so it books into the same month.
        reversal.Tipo = m.Tipo == QLatin1String("E") ? QStringLiteral("S") : QStringLiteral("E");
        reversal.SeqProduto = m.SeqProdutoAnterior;
        reversal.NumLote = m.NumLoteAnterior;
        reversal.Quantidade = m.QuantidadeAnterior;
        reversal.Data = m.Data;
        if (m.Tipo == QLatin1String("E") || m.Tipo == QLatin1String("S"))
            AtualizaEstoque(reversal);
        // The previous values are cleared once they are handled, so the booking below counts the
        // whole new quantity.
        m.QuantidadeAnterior = 0;
        m.SeqProdutoAnterior = 0;
        m.NumLoteAnterior.clear();
    }

    qint64 delta = 0;
    // Example of an item edited in place from 10 to 12: an entry gives +2 and an exit gives -2.
    // After a reversal QuantidadeAnterior is 0, so an entry of 12 gives +12.
    if (m.Tipo == QLatin1String("E"))
        delta = qint64(m.Quantidade) - m.QuantidadeAnterior;
    else if (m.Tipo == QLatin1String("S"))
        delta = qint64(m.QuantidadeAnterior) - m.Quantidade;
    else
        return true;
    // Neither an entry nor an exit is booked without a product and a batch.
    if (m.SeqProduto > 0 && !m.NumLote.isEmpty())
        ledger::book(db(), m.SeqProduto, m.NumLote, month, delta);
    tx.commit();
    return true;
}

int EstoqueAtual(TProdutoEstoque movimento)
{
    const QString lote = ledger::batchText(movimento.NumLote);
    // Uses today's calendar year and month and ignores movimento.Data. The second read, the latest
    // row, covers a batch that has not moved this month.
    const QDate today = Clock::today();
    const QString thisMonth = QStringLiteral("SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? "
                                             "AND NUM_LOTE = ? AND NUM_ANO = ? AND NUM_MES = ?");
    const QVariantList params{movimento.SeqProduto, lote, today.year(), today.month()};
    RastroSql::grava(QStringLiteral("a-sql-estoque-atual.sql"), thisMonth, params);
    QVariant v = db().scalar(thisMonth, params);
    if (v.isNull()) {
        RastroSql::grava(QStringLiteral("a-sql-estoque-atual.sql"), kLatestRow, {movimento.SeqProduto, lote});
        v = db().scalar(kLatestRow, {movimento.SeqProduto, lote});
    }
    return v.toInt();
}

void RecalculaEstoque(int SeqProduto, const ProgressCallback &progresso)
{
    const ledger::Range range = ledger::currentRange();
    // With no active range, nothing is reported or deleted.
    if (!range.active)
        return;
    auto report = [&](const QString &message, int position, int total) {
        if (progresso)
            progresso(message, position, total);
    };
    report(MsgRecalculandoEstoque, 0, 0);
    // The waiting panel is put away however the rebuild ends.
    struct PanelDone
    {
        std::function<void(const QString &, int, int)> report;
        // Runs on normal return and during unwinding. Exceptions from the callback are swallowed,
        // because a throw here while another exception unwinds would end the program.
        ~PanelDone()
        {
            try {
                report(QString(), 0, 0);
            } catch (...) {
            }
        }
    } panelDone{report};

    Database &d = db();
    Transaction tx(d);
    // A single product deletes only its own rows. The full rebuild deletes everything and clears
    // the due mark inside the same transaction.
    if (SeqProduto > 0)
        d.exec(QStringLiteral("DELETE FROM ESTOQUE\nWHERE SEQ_PRODUTO = ?"), {SeqProduto});
    else {
        d.exec(QStringLiteral("DELETE FROM ESTOQUE"));
        // The rebuild owed is made by this transaction.
        if (ledger::rebuildDue(d))
            d.exec(QStringLiteral("DELETE FROM RECALCULO_ESTOQUE"));
    }

    ledger::LineFilter filter;
    // 0 stands for every product, so negative arguments behave like 0.
    filter.product = std::max(SeqProduto, 0);
    const ledger::Sql lines = ledger::movementLines(range, filter);

    // The database adds up the movements of each batch and month; the walk below only keeps the
    // running total of each batch, in key order.
    const QString sql = QStringLiteral("SELECT SEQ_PRODUTO, LOTE, MES, sum(QTD), count(*) FROM (")
                        + lines.text
                        + QStringLiteral(") GROUP BY SEQ_PRODUTO, LOTE COLLATE PTBR, MES "
                                         "ORDER BY SEQ_PRODUTO, LOTE COLLATE PTBR, MES");
    // The progress counts movement lines; for the whole ledger the table sizes are close enough and
    // cost nothing next to the grouped read.
    const int total =
        SeqProduto > 0
            ? d.scalar(QStringLiteral("SELECT count(*) FROM (") + lines.text + u')', lines.params).toInt()
            : d.scalar(QStringLiteral("SELECT (SELECT count(*) FROM NOTA_FISCAL_ITEM) + "
                                      "(SELECT count(*) FROM SAIDA_PRODUTO_PERDA) + "
                                      "(SELECT count(*) FROM INVENTARIO)"))
                  .toInt();
    report(MsgLendoMovimentacoes, 0, total);
    RastroSql::grava(QStringLiteral("a-sql-recalcular-estoque-movimentacoes.sql"), sql, lines.params);
    QSqlQuery rows = d.exec(sql, lines.params);

    QSqlQuery insert(d.qt());
    if (!insert.prepare(QStringLiteral("INSERT INTO ESTOQUE (SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, "
                                       "QTD_ESTOQUE) VALUES (?, ?, ?, ?, ?)")))
        throw DbError::fromSqlError(insert.lastError(), insert.lastQuery());

    // product -1 makes the first usable row always start a new batch.
    int product = -1;
    QString batchKey;
    QString batchText;
    qint64 running = 0;
    int position = 0;
    int lastReported = 0;
    while (rows.next()) {
        // Advances by the group's line count even when the group is skipped below, so progress
        // still reaches the total.
        position += rows.value(4).toInt();
        const QString lote = rows.value(1).toString();
        const int month = ledger::monthIndexFromText(rows.value(2).toString());
        // Groups with an empty batch, a month text that does not parse (below 0) or a null sum
        // write nothing.
        if (!lote.isEmpty() && month >= 0 && !rows.value(3).isNull()) {
            const int p = rows.value(0).toInt();
            const QString key = ledger::batchKey(lote);
            // The running total relies on each product and key arriving as one consecutive run,
            // which the ORDER BY provides.
            if (p != product || key != batchKey) {
                product = p;
                batchKey = key;
                // The stored text comes from the first row of each key.
                batchText = ledger::batchText(lote);
                running = 0;
            }
            // Example: sums of +10 in January and -3 in March write January=10 and March=7. A
            // month with no movement gets no row.
            running += rows.value(3).toLongLong();
            insert.bindValue(0, p);
            insert.bindValue(1, batchText);
            insert.bindValue(2, ledger::yearOf(month));
            insert.bindValue(3, ledger::monthOf(month));
            insert.bindValue(4, running);
            if (!insert.exec())
                throw DbError::fromSqlError(insert.lastError(), insert.lastQuery());
        }
        // Because position grows by whole groups, the step between reports can exceed 5000.
        if (position - lastReported >= 5000) {
            lastReported = position;
            report(MsgProcessandoMovimentacao(position, total), position, total);
        }
    }
    tx.commit();
    // The panel is cleared after this by PanelDone's destructor.
    report(MsgProcessandoMovimentacao(total, total), total, total);
}

int ContaMovimentacoesAnteriores(const QDateTime &Data)
{
    // One limit value serves all three counts.
    const QVariantList limit{serialRounded(Data)};
    const QString counts[] = {
        QStringLiteral("SELECT count(*) FROM NOTA_FISCAL WHERE ") + notesBookedOnUpTo("DAT_OPERACAO"),
        QStringLiteral("SELECT count(*) FROM NOTA_FISCAL WHERE ") + notesBookedOnUpTo("DAT_NF"),
        QStringLiteral("SELECT count(*) FROM SAIDA_PRODUTO_PERDA WHERE ") + lossesUpTo(),
    };
    const QString files[] = {QStringLiteral("a.sql"), QStringLiteral("b.sql"), QStringLiteral("c.sql")};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        RastroSql::grava(files[i], counts[i], limit);
        count += db().scalar(counts[i], limit).toInt();
    }
    // With nothing older, nothing is asked; 0 is returned.
    if (count <= 0)
        return count;

    const QString dia = Data.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString texto =
        count > 1
            ? QStringLiteral("Atenção!!\n\r\n\rExistem %1 movimentações com data inferior a %2.\n\r"
                             "Para manter a integridade das informações, estas movimentações serão "
                             "EXCLUÍDAS automaticamente.\n\r\n\rConfirma Exclusão das Movimentações ?")
            : QStringLiteral("Atenção!!\n\r\n\rExiste %1 movimentação com data inferior a %2.\n\r"
                             "Para manter a integridade das informações, esta movimentação será "
                             "EXCLUÍDA automaticamente.\n\r\n\rConfirma Exclusão da Movimentação ?");
    // -1 means the user refused, as opposed to 0, which means nothing was found.
    return Confirma(texto.arg(count).arg(dia)) ? count : -1;
}

void ExcluiMovimentacoesAnteriores(bool ExcluiTransmissoes, const QDateTime &Data)
{
    const QVariantList limit{serialRounded(Data)};
    const QString byOperacao = notesBookedOnUpTo("DAT_OPERACAO");
    Transaction tx(db());
    // The items of notes booked on DAT_OPERACAO are deleted before those notes, inside the same
    // transaction.
    run(QStringLiteral("c.sql"),
        QStringLiteral("DELETE FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL IN "
                       "(SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE %1)")
            .arg(byOperacao),
        limit);
    run(QStringLiteral("d.sql"), QStringLiteral("DELETE FROM NOTA_FISCAL WHERE ") + byOperacao, limit);
    // The items of the notes booked on DAT_NF go with their notes (the relation cascades deletes).
    run(QStringLiteral("e.sql"), QStringLiteral("DELETE FROM NOTA_FISCAL WHERE ") + notesBookedOnUpTo("DAT_NF"),
        limit);
    run(QStringLiteral("f.sql"), QStringLiteral("DELETE FROM SAIDA_PRODUTO_PERDA WHERE ") + lossesUpTo(), limit);
    // Transmissions are cut by the start of their period, on the same rounded serial scale.
    if (ExcluiTransmissoes)
        run(QStringLiteral("g.sql"),
            QStringLiteral("DELETE FROM TRANSMISSAO WHERE %1 <= ?")
                .arg(serialOf(QStringLiteral("DAT_INICIO_PERIODO"))),
            limit);
    tx.commit();
}
