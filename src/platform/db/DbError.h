#pragma once

#include "platform/Errors.h"

class QSqlError;

// Database failures, typed so handlers decide by kind and not by message text.
class DbError : public Error
{
public:
    enum class Kind {
        DuplicateKey,   // unique or primary key refused the row
        ForeignKey,     // a relation refused the insert, update or delete
        NotADatabase,   // the file is not a database, or is corrupt
        Busy,           // another connection holds a lock
        ReadOnly,       // the file or its folder cannot be written
        NotFound,       // the database file does not exist
        CannotOpen,     // the file exists but could not be opened (permissions, I/O)
        Other
    };

    DbError(Kind kind, const QString &message, const QString &sql = {})
        : Error(message), m_kind(kind), m_sql(sql) {}

    Kind kind() const { return m_kind; }
    const QString &sql() const { return m_sql; }

    // Builds the typed error from a driver error (SQLite extended result codes, then the text).
    static DbError fromSqlError(const QSqlError &error, const QString &sql = {});
    // From an SQLite extended result code and its text; a refused duplicate gets a Portuguese
    // text that names "valores duplicados".
    static DbError fromDriver(int sqliteCode, const QString &text, const QString &sql = {});
    static Kind classify(int sqliteCode, const QString &text);

private:
    Kind m_kind;
    QString m_sql;
};
