#include "stock/LedgerDates.h"

#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "platform/db/Database.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace ledger {

namespace {

// The signed quantity of a note item of alias `i`.
QString noteQuantityExpression()
{
    return QStringLiteral("CASE WHEN %1 THEN i.QTD_PRODUTO ELSE -i.QTD_PRODUTO END").arg(noteIsEntryExpression());
}

QString monthStart(int index) { return monthText(index) + QStringLiteral("-01"); }

// Appends the date conditions of the range and of the filter's month on `dateExpr`.
void dateConditions(const QString &dateExpr, const Range &range, const LineFilter &filter, QStringList &where,
                    QVariantList &params)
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

void itemConditions(const QString &productCol, const QString &batchCol, const LineFilter &filter, QStringList &where,
                    QVariantList &params)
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

namespace {
// The note kinds, the distributor's sale among them.
std::vector<const movement::Kind *> noteKinds()
{
    std::vector<const movement::Kind *> kinds;
    for (const movement::Kind &k : movement::kKinds)
        if (QLatin1String(k.table) == QLatin1String(movement::kNoteTable))
            kinds.push_back(&k);
    kinds.push_back(&movement::kDistributorSale);
    return kinds;
}

// Whether column `column` of a note of alias `a` holds a date (a blank or empty text is none: older and
// converted files hold them), as an SQL condition.
QString holdsDate(const QString &a, const char *column)
{
    return sqlTrimBlanks(QStringLiteral("ifnull(%1.%2, '')").arg(a, QLatin1String(column))) + QStringLiteral(" <> ''");
}

// Whether a note of alias `a` books on DAT_OPERACAO, as an SQL condition (never null, so that it may be
// negated): a kind that books on it while the note has it (an entry, a transfer exit or a return, a
// distributor's sale), or falls back on it without its own date (a sale on prescription), unless the
// files carried the note by its invoice date (kNoteDatedByInvoice). Kinds that read alike share one
// condition; a sale's kind is told by its destination, whose categories are read once per statement.
QString bookedOnOperation(const QString &a)
{
    const char *operation = movement::kDistributorSale.ledgerDate;
    const QString toDistributor = QStringLiteral("(%1.NUM_PESSOA IS NOT NULL AND %1.NUM_PESSOA IN (SELECT NUM_PESSOA "
                                                 "FROM PESSOA WHERE COD_CATEGORIA_PESSOA IN (%2)))")
                                      .arg(a, QLatin1String(movement::kDistributorSaleDestinations));
    QStringList shapes;
    QHash<QString, QStringList> codesOf;
    for (const movement::Kind *k : noteKinds()) {
        QString when;
        if (QLatin1String(k->ledgerDate) == QLatin1String(operation))
            when = holdsDate(a, operation);
        else if (QLatin1String(k->ledgerDateWhenEmpty) == QLatin1String(operation))
            when = QStringLiteral("NOT ") + holdsDate(a, k->ledgerDate);
        else
            continue;
        if (QLatin1String(k->code) == QLatin1String(movement::kDistributorSale.code))
            when += (k == &movement::kDistributorSale ? QStringLiteral(" AND ") : QStringLiteral(" AND NOT "))
                    + toDistributor;
        if (!codesOf.contains(when))
            shapes << when;
        codesOf[when] << QStringLiteral("'%1'").arg(QLatin1String(k->code));
    }
    QStringList cases;
    for (const QString &when : shapes)
        cases << QStringLiteral("(%1.COD_TIPO_OPERACAO_NF IN (%2) AND %3)").arg(a, codesOf[when].join(u','), when);
    return QStringLiteral("(ifnull(%1.%2, '') <> '%3' AND (%4))")
        .arg(a, QLatin1String(movement::kNoteDatedByInvoiceColumn), QLatin1String(movement::kNoteDatedByInvoice),
             cases.join(QStringLiteral(" OR ")));
}
} // namespace

QString noteBookedOn(const char *column, const QString &alias)
{
    if (QLatin1String(column) == QLatin1String(movement::kDistributorSale.ledgerDate))
        return bookedOnOperation(alias);
    // The other date, DAT_NF: every kind's own or fallback date.
    Q_ASSERT(QLatin1String(column) == QLatin1String("DAT_NF"));
    QStringList codes;
    for (const movement::Kind &k : movement::kKinds)
        if (QLatin1String(k.table) == QLatin1String(movement::kNoteTable))
            codes << QStringLiteral("'%1'").arg(QLatin1String(k.code));
    return QStringLiteral("(%1.COD_TIPO_OPERACAO_NF IN (%2) AND NOT %3)")
        .arg(alias, codes.join(u','), bookedOnOperation(alias));
}

QString noteDateExpression(const QString &alias)
{
    // Codes not in the kinds table count on DAT_NF, so only what books on DAT_OPERACAO needs naming.
    return QStringLiteral("(CASE WHEN %1 THEN %2.DAT_OPERACAO ELSE %2.DAT_NF END)")
        .arg(noteBookedOn("DAT_OPERACAO", alias), alias);
}

QString noteHasLedgerDate(const QString &alias)
{
    // A note holding both dates has one whichever it counts on: only the others are asked.
    return QStringLiteral("((%1.DAT_NF IS NOT NULL AND %1.DAT_OPERACAO IS NOT NULL) OR %2 IS NOT NULL)")
        .arg(alias, noteDateExpression(alias));
}

QString undatedNote(const QString &alias)
{
    return QStringLiteral("(NOT %1 AND EXISTS (SELECT 1 FROM NOTA_FISCAL_ITEM ui WHERE ui.SEQ_NOTA_FISCAL = "
                          "%2.SEQ_NOTA_FISCAL))")
        .arg(noteHasLedgerDate(alias), alias);
}

QString fileKey(bool entry, const QString &number, const QString &cnpj, const QString &invoiceDate)
{
    static const QRegularExpression outsideTheKey(QStringLiteral("[^0-9A-Z]"));
    return (entry ? QStringLiteral("E|") : QStringLiteral("S|")) + SomenteNumeros(number).left(9) + u'|'
           + cnpj.toUpper().remove(outsideTheKey) + u'|' + invoiceDate;
}

QSet<QString> notesOfFile(const QString &xml)
{
    // An entry names the supplier as its origin and closes with its receipt date; an exit names the
    // destination and closes with its exit date.
    QSet<QString> keys;
    QXmlStreamReader r(xml);
    QString number, origin, destination, invoiceDate;
    while (!r.atEnd()) {
        if (!r.readNextStartElement())
            continue;
        const auto name = r.name();
        if (name == u"entradaMedicamentos" || name == u"saidaMedicamentoTransferencia") {
            number.clear();
            origin.clear();
            destination.clear();
            invoiceDate.clear();
        } else if (name == u"numeroNotaFiscal") {
            number = r.readElementText();
        } else if (name == u"cnpjOrigem") {
            origin = r.readElementText();
        } else if (name == u"cnpjDestino") {
            destination = r.readElementText();
        } else if (name == u"dataNotaFiscal") {
            invoiceDate = r.readElementText();
        } else if (name == u"dataRecebimentoMedicamento") {
            keys.insert(fileKey(true, number, origin, invoiceDate));
        } else if (name == u"dataTransferenciaMedicamento") {
            keys.insert(fileKey(false, number, destination, invoiceDate));
        }
    }
    return keys;
}

const movement::Kind *savedNoteKind(Database &db, qint64 note)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT n.COD_TIPO_OPERACAO_NF, ifnull(p.COD_CATEGORIA_PESSOA, '') FROM NOTA_FISCAL n "
                               "LEFT JOIN PESSOA p ON p.NUM_PESSOA = n.NUM_PESSOA WHERE n.SEQ_NOTA_FISCAL = ?"),
                {note});
    return q.next() ? movement::kindOfNote(q.value(0).toString(), q.value(1).toString()) : nullptr;
}

bool unsentForWantOfItsDate(Database &db, qint64 note)
{
    // A note the upgrade dated by its invoice (kNoteDatedByInvoiceColumn) was placed from the files.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT n.COD_TIPO_OPERACAO_NF, n.NUM_NF, substr(n.DAT_NF, 1, 10), "
                       "substr(n.DAT_OPERACAO, 1, 10), ifnull(p.NUM_CPF_CNPJ, ''), "
                       "ifnull(p.COD_CATEGORIA_PESSOA, '') "
                       "FROM NOTA_FISCAL n LEFT JOIN PESSOA p ON p.NUM_PESSOA = n.NUM_PESSOA "
                       "WHERE n.SEQ_NOTA_FISCAL = ? AND ifnull(n.%1, '') <> '%2'")
            .arg(QLatin1String(movement::kNoteDatedByInvoiceColumn), QLatin1String(movement::kNoteDatedByInvoice)),
        {note});
    if (!q.next())
        return false;
    const movement::Kind *kind = movement::kindOfNote(q.value(0).toString(), q.value(5).toString());
    if (!kind || !kind->ledgerDateWhenEmpty[0])
        return false;
    const auto dateIn = [&](const char *column) {
        return trimBlanks(q.value(QLatin1String(column) == QLatin1String("DAT_NF") ? 2 : 3).toString());
    };
    const QString own = dateIn(kind->ledgerDate), counted = dateIn(kind->ledgerDateWhenEmpty);
    if (!own.isEmpty() || counted.isEmpty())
        return false;
    // An entry or an exit to another establishment is known in the files by its invoice date; a sale on
    // prescription without its sale date no file could carry.
    const bool byInvoice = QLatin1String(kind->ledgerDateWhenEmpty) == QLatin1String("DAT_NF");
    const QString key =
        fileKey(kind->direction == movement::Direction::In, q.value(1).toString(), q.value(4).toString(), counted);
    q.finish();
    if (byInvoice) {
        QSqlQuery files =
            db.exec(QStringLiteral("SELECT XML_TRANSMITIDO FROM TRANSMISSAO WHERE ifnull(TIP_TRANSMISSAO, "
                                   "'M') = 'M' AND SIT_ACEITO = 'S' AND substr(DAT_INICIO_PERIODO, 1, 10) "
                                   "<= ? AND substr(DAT_FIM_PERIODO, 1, 10) >= ?"),
                    {counted, counted});
        while (files.next())
            if (notesOfFile(files.value(0).toString()).contains(key))
                return false;
    }
    const QString lastEnd = db.scalar(QStringLiteral("SELECT max(substr(DAT_FIM_PERIODO, 1, 10)) FROM TRANSMISSAO "
                                                     "WHERE ifnull(TIP_TRANSMISSAO, 'M') = 'M' AND SIT_ACEITO = 'S'"))
                                .toString();
    return !lastEnd.isEmpty() && counted <= lastEnd;
}

// The kinds table gives the direction of its codes; another code enters when it begins with "E".
QString noteIsEntryExpression()
{
    QStringList in, all;
    for (const movement::Kind &k : movement::kKinds) {
        if (QLatin1String(k.table) != QLatin1String(movement::kNoteTable))
            continue;
        const QString quoted = QStringLiteral("'%1'").arg(QLatin1String(k.code));
        all << quoted;
        if (k.direction == movement::Direction::In)
            in << quoted;
    }
    return QStringLiteral("(n.COD_TIPO_OPERACAO_NF IN (%1) OR (n.COD_TIPO_OPERACAO_NF NOT IN (%2) "
                          "AND substr(n.COD_TIPO_OPERACAO_NF, 1, 1) IN ('E', 'e')))")
        .arg(in.join(u','), all.join(u','));
}

QString lossDateColumn() { return QLatin1String(movement::kindOf(QLatin1String(movement::kLossCode))->ledgerDate); }

QString lossHasLedgerDate(const QString &alias)
{
    return QStringLiteral("%1.%2 IS NOT NULL").arg(alias, lossDateColumn());
}

QString batchText(const QString &batch)
{
    bool ascii = true;
    for (QChar c : batch)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return batch.toUpper();
    QString out;
    out.reserve(batch.size());
    for (QChar c : batch) {
        const QString upper = QString(c).toUpper();
        const bool same = upper.size() == 1 && Database::fold(upper) == Database::fold(QString(c));
        out.append(same ? upper : QString(c));
    }
    // Letter by letter should keep the comparison's form; where it would not, the batch stays as typed.
    return Database::fold(out) == Database::fold(batch) ? out : batch;
}

QString batchKey(const QString &batch) { return Database::fold(batch); }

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
    // The three sources of ledger lines. `select` takes the month expression as %1 and ends where
    // the conditions start; `date` empty means the inventory month.
    struct Source
    {
        QString select;
        QString alias;
        QString batch;
        QString quantity;
        QString key;
        qint64 keyValue;
        QString date;
    };
    const Source sources[] = {
        {QStringLiteral("SELECT v.SEQ_PRODUTO AS SEQ_PRODUTO, v.NUM_LOTE AS LOTE, %1 AS MES, "
                        "v.QTD_PRODUTO AS QTD FROM INVENTARIO v"),
         QStringLiteral("v"), QStringLiteral("NUM_LOTE"), QStringLiteral("QTD_PRODUTO"),
         QStringLiteral("SEQ_INVENTARIO"), filter.inventory, QString()},
        {QStringLiteral("SELECT i.SEQ_PRODUTO AS SEQ_PRODUTO, i.NUM_LOTE_PRODUTO AS LOTE, %1 AS MES, ")
             + noteQuantityExpression()
             + QStringLiteral(" AS QTD FROM NOTA_FISCAL_ITEM i "
                              "JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
                              "JOIN PRODUTO p ON p.SEQ_PRODUTO = i.SEQ_PRODUTO"),
         QStringLiteral("i"), QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("QTD_PRODUTO"),
         QStringLiteral("SEQ_NOTA_FISCAL"), filter.note, noteDateExpression(QStringLiteral("n"))},
        {QStringLiteral("SELECT l.SEQ_PRODUTO AS SEQ_PRODUTO, l.NUM_LOTE_PRODUTO AS LOTE, %1 AS MES, "
                        "-l.QTD_PRODUTO_PERDA AS QTD FROM SAIDA_PRODUTO_PERDA l "
                        "JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO"),
         QStringLiteral("l"), QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("QTD_PRODUTO_PERDA"),
         QStringLiteral("SEQ_SAIDA_PRODUTO_PERDA"), filter.loss, QStringLiteral("l.") + lossDateColumn()},
    };
    const bool oneDocument = filter.note > 0 || filter.loss > 0 || filter.inventory > 0;

    QStringList parts;
    QVariantList params;
    for (const Source &src : sources) {
        if (!range.active || (oneDocument && src.keyValue <= 0))
            continue;
        const bool inventory = src.date.isEmpty();
        if (inventory && (range.inventoryMonth < 0 || (filter.month >= 0 && filter.month != range.inventoryMonth)))
            continue;
        const QString a = src.alias + u'.';
        QStringList where{a + src.quantity + QStringLiteral(" IS NOT NULL")};
        QVariantList p;
        if (inventory)
            p << monthText(range.inventoryMonth);
        itemConditions(a + QStringLiteral("SEQ_PRODUTO"), a + src.batch, filter, where, p);
        if (src.keyValue > 0) {
            where << a + src.key + QStringLiteral(" = ?");
            p << src.keyValue;
        }
        if (!inventory)
            dateConditions(src.date, range, filter, where, p);
        parts << src.select.arg(inventory ? QStringLiteral("?") : QStringLiteral("substr(%1, 1, 7)").arg(src.date))
                     + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        params << p;
    }
    if (parts.isEmpty())
        return {QStringLiteral("SELECT 0 AS SEQ_PRODUTO, '' AS LOTE, '' AS MES, 0 AS QTD WHERE 0"), {}};
    return {parts.join(QStringLiteral(" UNION ALL ")), params};
}

} // namespace ledger
