#include "maintenance/Esquema.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDriver>

#include <limits>
#include <sqlite3.h>

namespace {

const QString kMigrations = QStringLiteral(":/data/migrations");
const QString kSeeds = QStringLiteral(":/data/seed/");

// Version number -> resource path of its script.
QMap<int, QString> migracoes()
{
    // Only names like "12_nome.sql" count, and the leading digits are the version, so "003_x.sql"
    // gives 3. Two files with the same number raise Error rather than one silently replacing the
    // other.
    static const QRegularExpression name(QStringLiteral("^(\\d+)_[A-Za-z0-9_]+\\.sql$"));
    QMap<int, QString> out;
    // The listing is sorted by text, but the QMap orders by number, so "10_…" still runs after
    // "9_…".
    const QStringList files = QDir(kMigrations).entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const auto m = name.match(file);
        if (!m.hasMatch())
            continue;
        const int version = m.captured(1).toInt();
        if (out.contains(version))
            throw Error(QStringLiteral("Migração %1 repetida: %2").arg(version).arg(file));
        out.insert(version, kMigrations + u'/' + file);
    }
    return out;
}

QString leRecurso(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Recurso do programa ausente: %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

sqlite3 *handle(Database &db)
{
    // The driver's handle is a QVariant holding a sqlite3 pointer; its data is read as that
    // pointer, which holds only for the SQLite driver.
    return *static_cast<sqlite3 *const *>(db.qt().driver()->handle().data());
}

// Reverses the seed files' escaping: "\t" and "\n" become tab and newline, and any other escaped
// character stands for itself ("\\" gives one backslash). A lone backslash at the end is kept as
// is.
QString unescape(QStringView field)
{
    if (!field.contains(u'\\'))
        return field.toString();
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        QChar c = field[i];
        if (c == u'\\' && i + 1 < field.size()) {
            const QChar n = field[++i];
            c = n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n;
        }
        out.append(c);
    }
    return out;
}

} // namespace

namespace Esquema {

// The file's first line names the columns, tab-separated, and each later line is one row. Table
// and column names must be plain identifiers because they go into the SQL text; values go through
// bound parameters. Returns the rows actually inserted.
int carregaSemente(Database &db, const QString &table, const QString &arquivo, bool soFaltantes)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString text = leRecurso(arquivo);
    const QList<QStringView> lines = QStringView(text).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || !identifier.match(table).hasMatch())
        throw Error(QStringLiteral("Dados de referência inválidos: %1").arg(table));
    const QList<QStringView> columns = lines.first().split(u'\t');
    QStringList names, marks;
    for (QStringView c : columns) {
        if (!identifier.match(c.toString()).hasMatch())
            throw Error(QStringLiteral("Dados de referência inválidos: %1").arg(table));
        names << c.toString();
        marks << QStringLiteral("?");
    }
    // With soFaltantes the statement becomes INSERT OR IGNORE, so rows whose key already exists
    // are skipped.
    const QByteArray sql = QStringLiteral("INSERT %1INTO %2 (%3) VALUES (%4)")
                               .arg(soFaltantes ? QStringLiteral("OR IGNORE ") : QString(), table,
                                    names.join(u','), marks.join(u','))
                               .toUtf8();

    sqlite3 *h = handle(db);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(h));
        throw DbError::fromDriver(sqlite3_extended_errcode(h), message, QString::fromUtf8(sql));
    }
    // Finalizes the statement on every exit, including the throws below.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
    int inserted = 0;
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QList<QStringView> fields = lines[l].split(u'\t');
        if (fields.size() != columns.size())
            throw Error(QStringLiteral("Dados de referência inválidos: %1, linha %2").arg(table).arg(l + 1));
        for (int i = 0; i < fields.size(); ++i) {
            // Only a field that is exactly "\N" is NULL.
            if (fields[i] == u"\\N") {
                sqlite3_bind_null(stmt, i + 1);
            } else {
                const QByteArray value = unescape(fields[i]).toUtf8();
                sqlite3_bind_text(stmt, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(h));
            throw DbError::fromDriver(sqlite3_extended_errcode(h),
                                      QStringLiteral("%1 (%2, linha %3)").arg(message, table).arg(l + 1));
        }
        // sqlite3_changes gives 0 for a row skipped by OR IGNORE, so the count holds new rows
        // only.
        inserted += sqlite3_changes(h);
        // Every column is bound again for each row, so the old bindings need no clearing.
        sqlite3_reset(stmt);
    }
    return inserted;
}

} // namespace Esquema

namespace {

// Runs one migration script, loading the seeds its "-- seed: TABLE" lines name where they stand
// ("-- seed: TABLE INTO OTHER" loads TABLE's seed into the table OTHER). A line
// "-- coluna: TABLE COLUMN definition" adds the column when the table lacks it, so that the script
// can run again over a file that has it (SQLite has no ADD COLUMN IF NOT EXISTS).
void executaScript(Database &db, const QString &script, const QString &pastaSementes)
{
    static const QRegularExpression seed(QStringLiteral("^--\\s*seed:\\s*(\\S+)(?:\\s+INTO\\s+(\\S+))?\\s*$"));
    static const QRegularExpression coluna(
        QStringLiteral("^--\\s*coluna:\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+(\\S.*)$"));
    QString pending;
    // Runs the SQL gathered since the last directive, so statements written above a seed line are
    // executed before the seed loads.
    const auto flush = [&] {
        if (!pending.trimmed().isEmpty())
            db.execScript(pending);
        pending.clear();
    };
    const QStringList lines = QString(script).replace(QStringLiteral("$BRANCOS"), sqlBlanks()).split(u'\n');
    for (const QString &line : lines) {
        const auto c = coluna.match(line.trimmed());
        if (c.hasMatch()) {
            flush();
            // Compared without case because SQLite column names are case-insensitive.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                          {c.captured(1), c.captured(2)})
                    .toInt()
                == 0)
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(c.captured(1), c.captured(2), c.captured(3)));
            continue;
        }
        const auto m = seed.match(line.trimmed());
        if (m.hasMatch()) {
            flush();
            // "-- seed: A INTO B" reads A.tsv into table B; without INTO it goes into A.
            Esquema::carregaSemente(db, m.hasCaptured(2) ? m.captured(2) : m.captured(1),
                                    pastaSementes + m.captured(1) + QStringLiteral(".tsv"));
        } else {
            pending += line + u'\n';
        }
    }
    flush();
}

} // namespace

namespace Esquema {

int versaoMaisRecente()
{
    const auto all = migracoes();
    return all.isEmpty() ? 0 : all.lastKey();
}

// No upper limit: every pending migration runs.
int atualiza(Database &db) { return atualiza(db, std::numeric_limits<int>::max()); }

int atualiza(Database &db, int ate)
{
    const QMap<int, QString> all = migracoes();
    const int newest = all.isEmpty() ? 0 : all.lastKey();
    // user_version holds the last migration applied; a new file has 0.
    const int current = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (current > newest)
        throw Error(QStringLiteral("O banco de dados %1 foi criado por uma versão mais nova do "
                                   "QUIVAREL (estrutura %2; este programa conhece até a %3).")
                        .arg(QDir::toNativeSeparators(db.path()))
                        .arg(current)
                        .arg(newest));
    int ran = 0;
    // upperBound starts at the first version above the current one. With current 3, scripts 1 to 5
    // and ate 4, only script 4 runs.
    for (auto it = all.upperBound(current); it != all.cend() && it.key() <= ate; ++it) {
        // A failing script rolls back with its version bump, so the next call starts again from
        // the same version.
        Transaction transaction(db);
        executaScript(db, leRecurso(it.value()), kSeeds);
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(it.key()));
        // What the ledger reads may have changed with the structure: its rebuild is due from this
        // same commit on, whenever the start that follows gets to it. A file made now has no ledger.
        if (current > 0)
            ledger::markRebuildDue(db);
        transaction.commit();
        ++ran;
    }
    return ran;
}

// Runs one script whatever user_version says, and leaves user_version as it is.
void executaMigracao(Database &db, int versao, const QString &pastaSementes)
{
    const QMap<int, QString> all = migracoes();
    if (!all.contains(versao))
        throw Error(QStringLiteral("Migração %1 inexistente.").arg(versao));
    // The slash is needed because a seed's path is folder + name + ".tsv".
    QString pasta = pastaSementes;
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    Transaction transaction(db);
    executaScript(db, leRecurso(all.value(versao)), pasta);
    transaction.commit();
}

void criaBancoInstalado(const QString &path)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("O arquivo %1 já existe e não será substituído.")
                        .arg(QDir::toNativeSeparators(path)));
    // The database is built under ".criando" so the final name only ever holds a finished file.
    // Leftovers of an earlier failed attempt, with their journals, are deleted first.
    const QString partial = path + QStringLiteral(".criando");
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    try {
        auto db = Database::open(partial, Database::OpenMode::CreateIfMissing);
        atualiza(*db);
        // The TRUNCATE checkpoint moves the WAL's contents into the main file, so that file alone
        // carries the database and its -wal and -shm can be deleted before the rename.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db->close();
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-wal"));
        QFile::remove(partial + QStringLiteral("-shm"));
        throw;
    }
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    // A failed rename deletes the work file and raises Error, leaving the target name absent.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw Error(QStringLiteral("Não foi possível criar o banco de dados %1.")
                        .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace Esquema
