/*
 * Wraps a SQLite file opened through Qt's QSQLITE driver and adds case- and accent-blind text
 * rules: the PTBR collation and the upper, lower and like functions. Driver failures become
 * DbError with Portuguese messages. SQL runs two ways: exec goes through QSqlQuery, while scalar,
 * run, insert and forEach use raw sqlite3 statements cached per SQL text. open creates the file
 * when allowed, and configure registers the functions and proves the file is a writable database.
 * Transaction nests on the Database's m_depth: the outermost begins an immediate transaction,
 * inner ones use savepoints.
 */
#include "platform/db/Database.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>

#include <sqlite3.h>

namespace {

// Set by setCurrent; the destructor clears it when it points at the object being destroyed.
Database *g_current = nullptr;
// Qt keys connections by name, so each open gets a new name, such as "quivarel-1" and then
// "quivarel-2".
QAtomicInteger<int> g_connectionSerial = 0;

bool isAscii(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] & 0x80)
            return false;
    return true;
}

// When both texts are ASCII it compares byte by byte with A–Z lowered. For example, "abc" against
// "ABD" gives -1 at c<d, and the shorter prefix comes first, so "ab" < "abc". Otherwise both texts
// are folded and compared as QStrings.
int compareFolded(void *, int n1, const void *p1, int n2, const void *p2)
{
    const auto *s1 = static_cast<const unsigned char *>(p1);
    const auto *s2 = static_cast<const unsigned char *>(p2);
    if (isAscii(s1, n1) && isAscii(s2, n2)) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            int c1 = s1[i], c2 = s2[i];
            if (c1 >= 'A' && c1 <= 'Z') c1 += 32;
            if (c2 >= 'A' && c2 <= 'Z') c2 += 32;
            if (c1 != c2)
                return c1 < c2 ? -1 : 1;
        }
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
    const QString a = Database::fold(QString::fromUtf8(reinterpret_cast<const char *>(s1), n1));
    const QString b = Database::fold(QString::fromUtf8(reinterpret_cast<const char *>(s2), n2));
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString valueText(sqlite3_value *v)
{
    const auto *text = sqlite3_value_text(v);
    return QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as `utf8` dies when the function returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Replaces SQLite's ASCII-only upper with Qt's Unicode one for this connection. NULL in gives NULL
// out.
void upperFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toUpper());
}

void lowerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toLower());
}

// SQL LIKE over folded texts: "%" any run, "_" one character, optional escape character.
bool likeMatch(const QString &pattern, qsizetype pi, const QString &text, qsizetype ti, QChar escape)
{
    // Each "%" collapses with the ones that follow it, then tries every remaining position of the
    // text, including the end so that it can match nothing. For "a%c" against "abc": "a" matches,
    // then the rest is tried at "bc" and fails, then at "c" and succeeds.
    while (pi < pattern.size()) {
        const QChar p = pattern[pi];
        if (p == u'%') {
            while (pi < pattern.size() && pattern[pi] == u'%')
                ++pi;
            if (pi == pattern.size())
                return true;
            for (qsizetype k = ti; k <= text.size(); ++k)
                if (likeMatch(pattern, pi, text, k, escape))
                    return true;
            return false;
        }
        if (ti >= text.size())
            return false;
        if (p == u'_') {
            ++pi;
            ++ti;
            continue;
        }
        QChar literal = p;
        // The escape character makes the next character literal. An escape at the end of the
        // pattern is compared as itself.
        if (!escape.isNull() && p == escape && pi + 1 < pattern.size())
            literal = pattern[++pi];
        if (literal != text[ti])
            return false;
        ++pi;
        ++ti;
    }
    // A match must use up the whole text, so "ab" does not match "abc".
    return ti == text.size();
}

// SQLite calls like(pattern, text[, escape]) for "text LIKE pattern", so argv[0] is the pattern. A
// NULL pattern or text gives NULL.
void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = valueText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // Both sides are folded, so "AÇAO" matches the pattern "acao%".
    const QString pattern = Database::fold(valueText(argv[0]));
    const QString text = Database::fold(valueText(argv[1]));
    sqlite3_result_int(ctx, likeMatch(pattern, 0, text, 0, escape) ? 1 : 0);
}

// "yyyy-MM-dd", with " HH:mm:ss" when a time is given: written digit by digit, as QDate::toString
// goes through the locale's formatter and a month's import binds tens of thousands of dates.
QString isoText(const QDate &d, const QTime *t = nullptr)
{
    // The string starts as zeros, and digits are written from the right. Month 7 in two digits
    // becomes "07".
    QString s(t ? 19 : 10, u'0');
    auto put = [&](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            s[i] = QChar(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    s[4] = u'-';
    put(5, d.month(), 2);
    s[7] = u'-';
    put(8, d.day(), 2);
    if (t) {
        s[10] = u' ';
        put(11, t->hour(), 2);
        s[13] = u':';
        put(14, t->minute(), 2);
        s[16] = u':';
        put(17, t->second(), 2);
    }
    return s;
}

QVariant bindable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return QVariant();
        // Years outside 0 to 9999 cannot fit the fixed four digits and go through QDate::toString
        // instead.
        return d.year() >= 0 && d.year() <= 9999 ? QVariant(isoText(d))
                                                 : QVariant(d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            return QVariant();
        const QDate day = d.date();
        const QTime time = d.time();
        return day.year() >= 0 && day.year() <= 9999 ? QVariant(isoText(day, &time))
                                                     : QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case QMetaType::Bool:
        // Booleans are stored as the integers 1 and 0.
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

} // namespace

QString Database::fold(const QString &text)
{
    // ASCII text is only lowered. Other text is decomposed (NFD), its non-spacing marks are
    // dropped and the rest is lowered, so "Ç" becomes "C" plus a combining cedilla and ends as
    // "c".
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toLower();
}

DbError::Kind DbError::classify(int code, const QString &text)
{
    switch (code) {
    case 2067: // SQLITE_CONSTRAINT_UNIQUE
    case 1555: // SQLITE_CONSTRAINT_PRIMARYKEY
        return Kind::DuplicateKey;
    case 787: // SQLITE_CONSTRAINT_FOREIGNKEY
        return Kind::ForeignKey;
    default:
        break;
    }
    // The primary result code is the low 8 bits of the extended code, so every IOERR variant
    // counts as IoError.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Kind::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    case SQLITE_READONLY:
        return Kind::ReadOnly;
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_IOERR:
        return Kind::IoError;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return Kind::CannotOpen;
    default:
        break;
    }
    // Falls back to the message text when the code is 0 or not listed, for example when the
    // driver's native code is not a number.
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        return Kind::DuplicateKey;
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed")))
        return Kind::ForeignKey;
    if (text.contains(QLatin1String("file is not a database"))
        || text.contains(QLatin1String("malformed")))
        return Kind::NotADatabase;
    if (text.contains(QLatin1String("database is locked")))
        return Kind::Busy;
    return Kind::Other;
}

bool DbError::damaged(const std::exception &e)
{
    // Only a DbError can be damage; any other exception gives false.
    const auto *erro = dynamic_cast<const DbError *>(&e);
    return erro && erro->kind() == Kind::NotADatabase;
}

DbError DbError::fromDriver(int sqliteCode, const QString &text, const QString &sql)
{
    const Kind kind = classify(sqliteCode, text);
    // Callers that only see the text look for "duplicados" in a refused duplicate.
    if (kind == Kind::DuplicateKey)
        return DbError(kind, QStringLiteral("O registro não foi gravado porque criaria valores duplicados "
                                            "(%1).").arg(text), sql);
    // SQLite's English text stays out of the message; its code is kept for the support.
    const auto detalhado = [&](const QString &mensagem) {
        return DbError(kind, mensagem + QStringLiteral("\n\r\n\r(código %1)").arg(sqliteCode), sql);
    };
    switch (kind) {
    case Kind::DiskFull:
        return detalhado(MsgDiscoCheio);
    case Kind::IoError:
        return detalhado(MsgErroDisco);
    case Kind::ReadOnly:
        return detalhado(MsgSomenteLeitura);
    case Kind::NotADatabase:
        return detalhado(MsgDanificado);
    default:
        return DbError(kind, text, sql);
    }
}

DbError DbError::fromSqlError(const QSqlError &error, const QString &sql)
{
    return fromDriver(error.nativeErrorCode().toInt(), error.text(), sql);
}

Database::Database(const QString &path, const QString &connectionName)
    : m_path(path), m_connectionName(connectionName)
{
    // A connection waits up to 5 seconds on a locked file before failing with Busy.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
}

Database::~Database()
{
    if (g_current == this)
        g_current = nullptr;
    close();
    // The member is emptied before removeDatabase so that no handle to the connection is left
    // alive while Qt removes it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<Database> Database::open(const QString &path, OpenMode mode)
{
    const QFileInfo info(path);
    // A missing file is created empty with owner-only permissions, and SQLite then treats it as a
    // new database. ExistingOnly refuses instead.
    if (!info.exists()) {
        if (mode == OpenMode::ExistingOnly)
            throw DbError(DbError::Kind::NotFound,
                          QStringLiteral("Arquivo de banco de dados não encontrado: %1").arg(path));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw DbError(DbError::Kind::CannotOpen,
                          QStringLiteral("Não foi possível criar o banco de dados %1: %2")
                              .arg(path, file.errorString()));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.close();
    } else if (!info.isFile()) {
        throw DbError(DbError::Kind::CannotOpen,
                      QStringLiteral("%1 não é um arquivo de banco de dados.").arg(path));
    }

    const QString name = QStringLiteral("quivarel-%1").arg(++g_connectionSerial);
    std::unique_ptr<Database> db(new Database(path, name));
    if (!db->m_db.open())
        throw DbError::fromSqlError(db->m_db.lastError());
    db->configure();
    return db;
}

void Database::configure()
{
    // The driver's handle is a QVariant holding the sqlite3 pointer; data() points at that
    // pointer.
    auto *handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().data());
    if (!handle)
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("Conexão com o banco de dados indisponível."));
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // These registrations belong to this connection only and override SQLite's built-in upper,
    // lower and like in both of like's forms.
    sqlite3_create_collation(handle, "PTBR", SQLITE_UTF8, nullptr, compareFolded);
    sqlite3_create_function(handle, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);

    // The first read proves the file is a database; a file that is not raises NotADatabase here.
    exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Checked after the first read, so a file that is not a database fails as NotADatabase before
    // it can fail as read-only.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw DbError(DbError::Kind::ReadOnly,
                      QStringLiteral("O banco de dados %1 está somente para leitura.\n\r").arg(m_path)
                          + DbError::MsgSomenteLeitura);
    // Foreign keys are enforced per connection, so they must be switched on at each open.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

void Database::close()
{
    clearStatements();
    if (m_db.isOpen())
        m_db.close();
    // Resetting the depth lets the first Transaction after a reopen begin a real transaction.
    m_depth = 0;
}

QSqlQuery Database::prepare(const QString &sql)
{
    if (!m_db.isOpen())
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("O banco de dados não está aberto."), sql);
    if (m_trace)
        m_trace(sql);
    QSqlQuery query(m_db);
    // Forward-only: rows can be read once, in order.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DbError::fromSqlError(query.lastError(), sql);
    return query;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery query = prepare(sql);
    for (const QVariant &v : params)
        query.addBindValue(bindable(v));
    if (!query.exec())
        throw DbError::fromSqlError(query.lastError(), sql);
    return query;
}

QSqlQuery Database::exec(const QString &sql, const QVariantMap &params)
{
    QSqlQuery query = prepare(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), bindable(it.value()));
    if (!query.exec())
        throw DbError::fromSqlError(query.lastError(), sql);
    return query;
}

// ---- Statements kept prepared ------------------------------------------------------------------
// scalar, run, insert and forEach talk to SQLite directly: a statement is compiled once per text and
// reset after each use, and values are bound without the driver's per-value bookkeeping. Values
// convert as the driver converts them (a null text binds NULL, NULL reads as a null text).

// A compiled statement. `busy` while a caller is reading its rows: a query that runs the same text
// from inside that loop gets a statement of its own.
struct Database::Statement
{
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
    ~Statement() { sqlite3_finalize(stmt); }
};

class Database::Use
{
public:
    // While a Use lives, its statement is busy. Its destructor resets the statement and clears its
    // bindings, so the next user starts clean and no read is left open.
    explicit Use(std::shared_ptr<Statement> s) : m_statement(std::move(s)) { m_statement->busy = true; }
    ~Use()
    {
        sqlite3_reset(m_statement->stmt); // no lock or open read left behind
        sqlite3_clear_bindings(m_statement->stmt);
        m_statement->busy = false;
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    sqlite3_stmt *stmt() const { return m_statement->stmt; }

private:
    std::shared_ptr<Statement> m_statement;
};

namespace {
// Statements of texts built with values in them would only fill the cache: past this many it starts again.
constexpr int kMaxStatements = 256;

// Whole numbers bind as int64, floating types as double, byte arrays as blobs and times as text
// with milliseconds. Everything else, including the date texts made by bindable, binds as UTF-16
// text.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    const QVariant v = bindable(value);
    if (v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: sqlite3_bind_int64(stmt, index, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(stmt, index, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        const QString t = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        sqlite3_bind_text16(stmt, index, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString t = v.toString();
        sqlite3_bind_text16(stmt, index, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}
} // namespace

QVariant Database::Row::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    // NULL reads as a null QVariant of type QString.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(m_stmt, column));
        // The byte count of UTF-16 halved gives the number of QChar units.
        return QString(text, sqlite3_column_bytes16(m_stmt, column) / 2);
    }
    }
}

sqlite3 *Database::handle() const { return *static_cast<sqlite3 *const *>(m_db.driver()->handle().data()); }

DbError Database::lastError(const QString &sql) const
{
    sqlite3 *h = handle();
    const auto *text = static_cast<const QChar *>(sqlite3_errmsg16(h));
    return DbError::fromDriver(sqlite3_extended_errcode(h), QString(text), sql);
}

std::shared_ptr<Database::Statement> Database::statement(const QString &sql, const QVariantList &params)
{
    if (!m_db.isOpen())
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("O banco de dados não está aberto."), sql);
    if (m_trace)
        m_trace(sql);
    // An idle cached statement is reused. A missing one is compiled and cached with the PERSISTENT
    // flag. A busy one gives a one-off statement that is freed when its last user lets go.
    std::shared_ptr<Statement> s = m_statements.value(sql);
    if (!s || s->busy) {
        const bool keep = !s;
        s = std::make_shared<Statement>();
        if (sqlite3_prepare16_v3(handle(), sql.utf16(), int(sql.size() * 2), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                                 &s->stmt, nullptr)
            != SQLITE_OK)
            throw lastError(sql);
        if (keep) {
            // At 256 cached texts the whole cache is emptied rather than one entry evicted.
            if (m_statements.size() >= kMaxStatements)
                clearStatements();
            m_statements.insert(sql, s);
        }
    }
    // The number of values must equal the number of placeholders, so two "?" with three values
    // throws before anything is bound.
    if (sqlite3_bind_parameter_count(s->stmt) != params.size())
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("Parâmetros em número diferente do comando (%1 para %2).")
                          .arg(params.size())
                          .arg(sqlite3_bind_parameter_count(s->stmt)),
                      sql);
    for (int i = 0; i < params.size(); ++i)
        bindValue(s->stmt, i + 1, params.at(i));
    return s;
}

bool Database::step(sqlite3_stmt *stmt, const QString &sql)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or done becomes a DbError carrying SQLite's message and extended
    // code.
    throw lastError(sql);
}

void Database::clearStatements()
{
    // A statement in use stays with its user; only the cache lets go of it.
    m_statements.clear();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    Use u(statement(sql, params));
    // Returns the first column of the first row, or an empty QVariant when there are no rows. Any
    // rows left unread are discarded by the reset in ~Use.
    return step(u.stmt(), sql) ? Row(u.stmt()).value(0) : QVariant();
}

int Database::run(const QString &sql, const QVariantList &params)
{
    Use u(statement(sql, params));
    while (step(u.stmt(), sql)) {
    }
    // Steps through to the end, then reports the rows changed by that last statement on this
    // connection.
    return sqlite3_changes(handle());
}

qint64 Database::insert(const QString &sql, const QVariantList &params)
{
    run(sql, params);
    // The rowid comes from the most recent insert on this connection.
    return sqlite3_last_insert_rowid(handle());
}

void Database::forEach(const QString &sql, const QVariantList &params, const std::function<void(const Row &row)> &row)
{
    Use u(statement(sql, params));
    // Row reads the statement's current row, so it is only meaningful inside the callback.
    while (step(u.stmt(), sql))
        row(Row(u.stmt()));
}

void Database::execScript(const QString &script)
{
    clearStatements(); // a script may change the tables the kept statements were prepared on
    if (m_trace)
        m_trace(script);
    auto *handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().data());
    char *message = nullptr;
    const QByteArray utf8 = script.toUtf8();
    // sqlite3_exec runs every statement of the script in turn and stops at the first error.
    const int rc = sqlite3_exec(handle, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::number(rc);
        sqlite3_free(message);
        throw DbError::fromDriver(sqlite3_extended_errcode(handle), text, script);
    }
}

bool Database::tableExists(const QString &name)
{
    // The name is matched without regard to ASCII case and may name a view as well as a table.
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') "
                                 "AND name = ? COLLATE NOCASE"),
                  {name})
               .toInt()
           > 0;
}

void Database::checkWritable()
{
    // A write transaction begun and rolled back: it needs the file and its journal writable, as any
    // save will, and writes nothing. Another connection's lock is not this check's business.
    try {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Busy)
            return;
        throw;
    }
    exec(QStringLiteral("ROLLBACK"));
}

QString Database::quickCheck() { return verifica(QStringLiteral("PRAGMA quick_check(20)")); }

QString Database::integrityCheck() { return verifica(QStringLiteral("PRAGMA integrity_check(20)")); }

QString Database::verifica(const QString &pragma)
{
    QStringList problemas;
    try {
        QSqlQuery q = exec(pragma);
        while (q.next())
            problemas << q.value(0).toString();
    } catch (const DbError &e) {
        return e.message();
    }
    // A single "ok" row means no problem and gives an empty string; otherwise up to 20 problems
    // come back, one per line.
    if (problemas == QStringList{QStringLiteral("ok")})
        return {};
    return problemas.isEmpty() ? QStringLiteral("a verificação não retornou resultado") : problemas.join(u'\n');
}

Database *Database::current() { return g_current; }
void Database::setCurrent(Database *db) { g_current = db; }

Transaction::Transaction(Database &db) : m_db(db)
{
    // The outermost level takes the write lock at once with BEGIN IMMEDIATE. Inner levels use
    // savepoints named by depth: the second level is "sp1" and the third "sp2".
    if (m_db.m_depth == 0) {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // Named by depth: the same few texts, kept compiled, for every unit of a long run.
        m_savepoint = QStringLiteral("sp%1").arg(m_db.m_depth);
        m_db.run(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++m_db.m_depth;
}

void Transaction::commit()
{
    // A second commit, or a commit after the destructor's rollback, does nothing.
    if (m_done)
        return;
    if (m_savepoint.isEmpty())
        m_db.exec(QStringLiteral("COMMIT"));
    else
        m_db.run(QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_db.m_depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    // The depth is decremented before the rollback is tried, so a failing rollback still keeps the
    // count in step.
    --m_db.m_depth;
    try {
        if (!m_db.isOpen())
            return;
        if (m_savepoint.isEmpty()) {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE is needed to
            // remove it.
            m_db.run(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            m_db.run(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (const DbError &) {
        // A failed rollback leaves SQLite's own automatic rollback in force; nothing more to do.
    }
}
