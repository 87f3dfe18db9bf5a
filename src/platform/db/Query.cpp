/*
 * Reads a query's whole result into memory when it opens: field names from the record, then one
 * value list per row. Lookups then work on these copies, and rows can be visited in any order.
 */
#include "platform/db/Query.h"

#include "platform/db/Database.h"

#include <QSqlRecord>

void Query::setSql(const QString &sql, const QVariantList &params)
{
    close();
    m_sql = sql;
    m_params = params;
}

void Query::open(Database &db)
{
    // Clearing first means a reopen never adds rows or names onto the previous result. If exec
    // throws, the query is left closed and empty.
    close();
    QSqlQuery q = db.exec(m_sql, m_params);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        m_rows << row;
    }
    m_open = true;
}

void Query::close()
{
    m_fields.clear();
    m_rows.clear();
    m_row = 0;
    m_open = false;
}

int Query::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Query::fieldByName(const QString &name) const
{
    return value(m_row, name);
}

QVariant Query::value(int row, const QString &name) const
{
    const int col = fieldIndex(name);
    // A row past the end gives a null value instead of an index fault. This is how fieldByName
    // behaves once next() has moved past the last row.
    if (col < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row][col];
}
