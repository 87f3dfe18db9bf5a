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

Database *g_current = nullptr;
QAtomicInteger<int> g_connectionSerial = 0;

bool isAscii(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] & 0x80)
            return false;
    return true;
}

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
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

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
        if (!escape.isNull() && p == escape && pi + 1 < pattern.size())
            literal = pattern[++pi];
        if (literal != text[ti])
            return false;
        ++pi;
        ++ti;
    }
    return ti == text.size();
}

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
    const QString pattern = Database::fold(valueText(argv[0]));
    const QString text = Database::fold(valueText(argv[1]));
    sqlite3_result_int(ctx, likeMatch(pattern, 0, text, 0, escape) ? 1 : 0);
}

QVariant bindable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

} // namespace

QString Database::fold(const QString &text)
{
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
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
}

Database::~Database()
{
    if (g_current == this)
        g_current = nullptr;
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::unique_ptr<Database> Database::open(const QString &path, OpenMode mode)
{
    const QFileInfo info(path);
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
    auto *handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().data());
    if (!handle)
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("Conexão com o banco de dados indisponível."));
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation(handle, "PTBR", SQLITE_UTF8, nullptr, compareFolded);
    sqlite3_create_function(handle, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    sqlite3_create_function(handle, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);

    // The first read proves the file is a database; a file that is not raises NotADatabase here.
    exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw DbError(DbError::Kind::ReadOnly,
                      QStringLiteral("O banco de dados %1 está somente para leitura.\n\r").arg(m_path)
                          + DbError::MsgSomenteLeitura);
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

void Database::close()
{
    if (m_db.isOpen())
        m_db.close();
    m_depth = 0;
}

QSqlQuery Database::prepare(const QString &sql)
{
    if (!m_db.isOpen())
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("O banco de dados não está aberto."), sql);
    if (m_trace)
        m_trace(sql);
    QSqlQuery query(m_db);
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

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery query = exec(sql, params);
    return query.next() ? query.value(0) : QVariant();
}

void Database::execScript(const QString &script)
{
    if (m_trace)
        m_trace(script);
    auto *handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().data());
    char *message = nullptr;
    const QByteArray utf8 = script.toUtf8();
    const int rc = sqlite3_exec(handle, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::number(rc);
        sqlite3_free(message);
        throw DbError::fromDriver(sqlite3_extended_errcode(handle), text, script);
    }
}

bool Database::tableExists(const QString &name)
{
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

QString Database::quickCheck()
{
    QStringList problemas;
    try {
        QSqlQuery q = exec(QStringLiteral("PRAGMA quick_check(20)"));
        while (q.next())
            problemas << q.value(0).toString();
    } catch (const DbError &e) {
        return e.message();
    }
    if (problemas == QStringList{QStringLiteral("ok")})
        return {};
    return problemas.isEmpty() ? QStringLiteral("a verificação não retornou resultado") : problemas.join(u'\n');
}

Database *Database::current() { return g_current; }
void Database::setCurrent(Database *db) { g_current = db; }

Transaction::Transaction(Database &db) : m_db(db)
{
    if (m_db.m_depth == 0) {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        m_savepoint = QStringLiteral("sp%1").arg(++m_db.m_savepointSerial);
        m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++m_db.m_depth;
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty())
        m_db.exec(QStringLiteral("COMMIT"));
    else
        m_db.exec(QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --m_db.m_depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_depth;
    try {
        if (!m_db.isOpen())
            return;
        if (m_savepoint.isEmpty()) {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_db.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            m_db.exec(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (const DbError &) {
        // A failed rollback leaves SQLite's own automatic rollback in force; nothing more to do.
    }
}
