#pragma once

#include "platform/db/DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The one SQLite connection of the program (the main window's "ConexaoAcess").
//
// Text columns are declared COLLATE PTBR: a collation that compares without regard to letter case or
// accents (Á = á = a), as the books were always compared. `like`, `upper` and `lower` are replaced on
// the connection so that LIKE folds the same way and upper-casing handles accented letters.
// Every value reaches SQL as a bound parameter.
class Database
{
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    // Opens `path`. ExistingOnly never creates a file: a missing file raises NotFound. A file that
    // is not a database raises NotADatabase and is left untouched. New files are created mode 0600.
    static std::unique_ptr<Database> open(const QString &path, OpenMode mode = OpenMode::ExistingOnly);
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    QSqlDatabase &qt() { return m_db; }

    // Runs one statement with positional ("?") or named (":name") parameters; throws DbError.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    QSqlQuery exec(const QString &sql, const QVariantMap &params);
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a statement for its effect; the number of rows it changed.
    int run(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT; the new row's rowid.
    qint64 insert(const QString &sql, const QVariantList &params = {});
    // One row of forEach; values read as a query's.
    class Row
    {
    public:
        explicit Row(sqlite3_stmt *stmt) : m_stmt(stmt) {}
        QVariant value(int column) const;

    private:
        sqlite3_stmt *m_stmt;
    };
    // Calls `row` for every row of a query.
    void forEach(const QString &sql, const QVariantList &params, const std::function<void(const Row &row)> &row);
    // scalar, run, insert and forEach keep their statement compiled for the connection's life (a loop
    // over thousands of rows parses each text once); exec prepares every time and hands its query out.
    // Runs a script of several statements separated by ";" at line ends (migrations).
    void execScript(const QString &script);
    bool tableExists(const QString &name);
    // SQLite's quick check of the whole file (pages, records, indexes' order): empty when the file
    // is sound, else what is wrong with it. A file damaged inside still opens; this finds it.
    QString quickCheck();
    // SQLite's integrity check: the quick check plus every index compared with its table's rows.
    QString integrityCheck();
    // Raises DbError ReadOnly when nothing could be saved (the file or its journal cannot be
    // written), so that a start says so instead of the first save; writes nothing.
    void checkWritable();

    bool inTransaction() const { return m_depth > 0; }
    int transactionDepth() const { return m_depth; }

    // Called for every statement before it runs (the support mode's SQL trace); may be empty.
    void setTraceHook(std::function<void(const QString &sql)> hook) { m_trace = std::move(hook); }

    void close();
    bool isOpen() const { return m_db.isOpen(); }

    // The process-wide connection, set by whoever owns it (the main window, or a test fixture).
    static Database *current();
    static void setCurrent(Database *db);

    // Folds a text for comparison the way the PTBR collation does (case and accents ignored).
    static QString fold(const QString &text);

private:
    friend class Transaction;
    explicit Database(const QString &path, const QString &connectionName);
    void configure();
    // What a check pragma found: empty when it said "ok".
    QString verifica(const QString &pragma);
    QSqlQuery prepare(const QString &sql);
    struct Statement;
    class Use;
    sqlite3 *handle() const;
    DbError lastError(const QString &sql) const;
    std::shared_ptr<Statement> statement(const QString &sql, const QVariantList &params);
    bool step(sqlite3_stmt *stmt, const QString &sql);
    void clearStatements();

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    int m_depth = 0;
    std::function<void(const QString &)> m_trace;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
};

// One unit of work: begins a transaction (or a savepoint inside an open one); commits on commit(),
// rolls back when it leaves scope without commit() — an exception included.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    QString m_savepoint;
    bool m_done = false;
};
