#include "stock/LedgerDates.h"

#include "app/global.h"

#include <QStringList>

namespace ledger {

namespace {

const LedgerDateRule *ruleOf(const QString &kind)
{
    for (const auto &rule : kLedgerDates)
        if (kind.compare(QLatin1String(rule.kind), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

// The ledger date of a note of NOTA_FISCAL alias `n`, as a CASE over the table above.
QString noteDateExpression()
{
    QStringList byColumn[2]; // DAT_OPERACAO, DAT_NF
    for (const auto &rule : kLedgerDates) {
        if (QLatin1String(rule.table) != QLatin1String("NOTA_FISCAL"))
            continue;
        const bool operacao = QLatin1String(rule.column) == QLatin1String("DAT_OPERACAO");
        byColumn[operacao ? 0 : 1] << QStringLiteral("'%1'").arg(QLatin1String(rule.kind));
    }
    // Codes not in the table count on DAT_NF, so only the DAT_OPERACAO codes need naming.
    return QStringLiteral("(CASE WHEN n.COD_TIPO_OPERACAO_NF IN (%1) THEN n.DAT_OPERACAO "
                          "ELSE n.DAT_NF END)")
        .arg(byColumn[0].join(u','));
}

QString lossDateColumn()
{
    return QStringLiteral("l.") + QLatin1String(ruleOf(QStringLiteral("SPP"))->column);
}

QString monthStart(int index)
{
    return monthText(index) + QStringLiteral("-01");
}

// Appends the date conditions of the range and of the filter's month on `dateExpr`.
void dateConditions(const QString &dateExpr, const Range &range, const LineFilter &filter,
                    QStringList &where, QVariantList &params)
{
    where << dateExpr + QStringLiteral(" IS NOT NULL");
    if (range.firstMonth >= 0) {
        where << dateExpr + QStringLiteral(" >= ?");
        params << monthStart(range.firstMonth);
    }
    if (filter.month >= 0) {
        where << dateExpr + QStringLiteral(" >= ?") << dateExpr + QStringLiteral(" < ?");
        params << monthStart(filter.month) << monthStart(filter.month + 1);
    }
}

void itemConditions(const QString &productCol, const QString &batchCol, const LineFilter &filter,
                    QStringList &where, QVariantList &params)
{
    where << batchCol + QStringLiteral(" IS NOT NULL") << batchCol + QStringLiteral(" <> ''");
    if (filter.product > 0) {
        where << productCol + QStringLiteral(" = ?");
        params << filter.product;
    }
    if (!filter.batch.isNull()) {
        where << batchCol + QStringLiteral(" = ?");
        params << filter.batch;
    }
}

} // namespace

QString noteDateColumn(const QString &codTipoOperacao)
{
    const LedgerDateRule *rule = ruleOf(codTipoOperacao);
    if (!rule || QLatin1String(rule->table) != QLatin1String("NOTA_FISCAL"))
        return QStringLiteral("DAT_NF");
    return QLatin1String(rule->column);
}

QDate noteLedgerDate(const QString &codTipoOperacao, const QDate &datNf, const QDate &datOperacao)
{
    return noteDateColumn(codTipoOperacao) == QLatin1String("DAT_OPERACAO") ? datOperacao : datNf;
}

int monthIndexFromText(const QString &yyyyMm)
{
    if (yyyyMm.size() < 7 || yyyyMm[4] != u'-')
        return -1;
    bool okYear = false, okMonth = false;
    const int year = yyyyMm.left(4).toInt(&okYear);
    const int month = yyyyMm.mid(5, 2).toInt(&okMonth);
    if (!okYear || !okMonth || year < 1 || month < 1 || month > 12)
        return -1;
    return monthIndex(year, month);
}

QString monthText(int index)
{
    return QStringLiteral("%1-%2")
        .arg(yearOf(index), 4, 10, QLatin1Char('0'))
        .arg(monthOf(index), 2, 10, QLatin1Char('0'));
}

Range currentRange()
{
    Range range;
    if (Estabelecimento.DatInventario.isValid()) {
        range.active = true;
        range.firstMonth = monthIndex(Estabelecimento.DatInventario.date());
        range.inventoryMonth = range.firstMonth - 1;
    } else if (Estabelecimento.SitDistribuidor) {
        range.active = true;
    }
    return range;
}

Sql movementLines(const Range &range, const LineFilter &filter)
{
    const bool oneDocument = filter.note > 0 || filter.loss > 0 || filter.inventory > 0;
    QStringList parts;
    QVariantList params;

    const bool inventoryCounts = range.active && range.inventoryMonth >= 0
                                 && (filter.month < 0 || filter.month == range.inventoryMonth);
    if (inventoryCounts && (!oneDocument || filter.inventory > 0)) {
        QStringList where{QStringLiteral("v.QTD_PRODUTO IS NOT NULL")};
        QVariantList p{monthText(range.inventoryMonth)};
        itemConditions(QStringLiteral("v.SEQ_PRODUTO"), QStringLiteral("v.NUM_LOTE"), filter, where, p);
        if (filter.inventory > 0) {
            where << QStringLiteral("v.SEQ_INVENTARIO = ?");
            p << filter.inventory;
        }
        parts << QStringLiteral("SELECT v.SEQ_PRODUTO AS SEQ_PRODUTO, v.NUM_LOTE AS LOTE, ? AS MES, "
                                "v.QTD_PRODUTO AS QTD FROM INVENTARIO v WHERE ")
                     + where.join(QStringLiteral(" AND "));
        params << p;
    }

    if (range.active && (!oneDocument || filter.note > 0)) {
        const QString date = noteDateExpression();
        QStringList where{QStringLiteral("i.QTD_PRODUTO IS NOT NULL")};
        QVariantList p;
        itemConditions(QStringLiteral("i.SEQ_PRODUTO"), QStringLiteral("i.NUM_LOTE_PRODUTO"), filter,
                       where, p);
        if (filter.note > 0) {
            where << QStringLiteral("i.SEQ_NOTA_FISCAL = ?");
            p << filter.note;
        }
        dateConditions(date, range, filter, where, p);
        parts << QStringLiteral("SELECT i.SEQ_PRODUTO AS SEQ_PRODUTO, i.NUM_LOTE_PRODUTO AS LOTE, "
                                "substr(%1, 1, 7) AS MES, "
                                "CASE WHEN substr(n.COD_TIPO_OPERACAO_NF, 1, 1) IN ('E', 'e') "
                                "THEN i.QTD_PRODUTO ELSE -i.QTD_PRODUTO END AS QTD "
                                "FROM NOTA_FISCAL_ITEM i "
                                "JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
                                "JOIN PRODUTO p ON p.SEQ_PRODUTO = i.SEQ_PRODUTO WHERE ")
                         .arg(date)
                     + where.join(QStringLiteral(" AND "));
        params << p;
    }

    if (range.active && (!oneDocument || filter.loss > 0)) {
        const QString date = lossDateColumn();
        QStringList where{QStringLiteral("l.QTD_PRODUTO_PERDA IS NOT NULL")};
        QVariantList p;
        itemConditions(QStringLiteral("l.SEQ_PRODUTO"), QStringLiteral("l.NUM_LOTE_PRODUTO"), filter,
                       where, p);
        if (filter.loss > 0) {
            where << QStringLiteral("l.SEQ_SAIDA_PRODUTO_PERDA = ?");
            p << filter.loss;
        }
        dateConditions(date, range, filter, where, p);
        parts << QStringLiteral("SELECT l.SEQ_PRODUTO AS SEQ_PRODUTO, l.NUM_LOTE_PRODUTO AS LOTE, "
                                "substr(%1, 1, 7) AS MES, -l.QTD_PRODUTO_PERDA AS QTD "
                                "FROM SAIDA_PRODUTO_PERDA l "
                                "JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO WHERE ")
                         .arg(date)
                     + where.join(QStringLiteral(" AND "));
        params << p;
    }

    if (parts.isEmpty())
        return {QStringLiteral("SELECT 0 AS SEQ_PRODUTO, '' AS LOTE, '' AS MES, 0 AS QTD WHERE 0"), {}};
    return {parts.join(QStringLiteral(" UNION ALL ")), params};
}

} // namespace ledger
