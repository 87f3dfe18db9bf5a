#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// A read-only query with a static cursor: the stand-in for a closed/open ADO query whose rows are
// read into memory when it opens. Field names are matched without regard to case, as in Jet.
class Query
{
public:
    Query() = default;
    Query(const QString &sql, const QVariantList &params = {}) : m_sql(sql), m_params(params) {}

    void setSql(const QString &sql, const QVariantList &params = {});
    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }

    void open(Database &db);   // throws DbError
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool eof() const { return m_row >= m_rows.size(); }
    int recNo() const { return m_row; }
    void first() { m_row = 0; }
    void next() { ++m_row; }
    void setRecNo(int row) { m_row = row; }

    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    // Value of a field in the current row; a null QVariant past the end or for an unknown field.
    QVariant fieldByName(const QString &name) const;
    QVariant value(int row, const QString &name) const;

    // Makes current the first row whose field satisfies `match`; returns whether one was found.
    template <typename Pred> bool locate(const QString &name, Pred match)
    {
        const int col = fieldIndex(name);
        if (col < 0)
            return false;
        for (int r = 0; r < m_rows.size(); ++r)
            if (match(m_rows[r][col])) {
                m_row = r;
                return true;
            }
        return false;
    }

private:
    QString m_sql;
    QVariantList m_params;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    int m_row = 0;
    bool m_open = false;
};
