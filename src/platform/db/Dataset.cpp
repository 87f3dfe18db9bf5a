/*
 * Dataset keeps a query's whole result in memory as rows of QVariants, each converted to its
 * field's type, with a cursor (m_row, m_eof) and a state of Inactive, Browse, Edit or Insert. open
 * runs the SQL through the Database with positional or named parameters and takes field types from
 * the update table's declared columns, or else from the result. Edits never touch a stored row
 * directly: edit or append fills m_buffer, setFieldValue converts values into it, and post writes
 * an INSERT or an UPDATE of the changed columns to m_table by m_key, then rereads that row from
 * the table. cancel drops the buffer, and moving the cursor posts a pending edit first. The hooks
 * afterOpen, afterScroll, onNewRecord, beforePost and afterPost run at fixed points alongside the
 * signals.
 */
#include "platform/db/Dataset.h"

#include "platform/db/Database.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {

// The substrings are tested in order, so DATETIME or TIMESTAMP is caught before the plainer DATE
// test. For example "BIGINT" gives Integer, "DECIMAL(10,2)" gives Float, and "VARCHAR(40)" falls
// through to Text.
Dataset::FieldType typeFromDeclaration(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(u"DATETIME") || d.contains(u"TIMESTAMP"))
        return Dataset::FieldType::DateTime;
    if (d.contains(u"DATE"))
        return Dataset::FieldType::Date;
    if (d.contains(u"INT") || d.contains(u"BOOL"))
        return Dataset::FieldType::Integer;
    if (d.contains(u"REAL") || d.contains(u"FLOA") || d.contains(u"DOUB") || d.contains(u"NUM")
        || d.contains(u"DEC") || d.contains(u"MONEY") || d.contains(u"CURRENCY"))
        return Dataset::FieldType::Float;
    if (d.contains(u"BLOB"))
        return Dataset::FieldType::Blob;
    return Dataset::FieldType::Text;
}

// Columns that come from views or expressions carry no declared type: the column naming of the
// database (DAT_ for dates) decides, then what the driver saw.
Dataset::FieldType typeFromResult(const QSqlField &f)
{
    if (f.name().startsWith(QLatin1String("DAT_"), Qt::CaseInsensitive))
        return Dataset::FieldType::DateTime;
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return Dataset::FieldType::Integer;
    case QMetaType::Double:
        return Dataset::FieldType::Float;
    case QMetaType::QByteArray:
        return Dataset::FieldType::Blob;
    default:
        return Dataset::FieldType::Text;
    }
}

// Three layouts are tried in turn: date and time with a space, date and time with a "T", then a
// bare date taken as midnight. Only the first 19 (or 10) characters are read, so fractions of
// seconds or zone suffixes are dropped. Blank text gives an invalid QDateTime.
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// Numbers are shown with "," between thousands and "." before the decimals, whatever the locale.
QString formatNumber(double v, int decimals, bool group)
{
    // The absolute value is formatted so that the sign can be decided separately, after rounding.
    QString s = QString::number(std::fabs(v), 'f', decimals);
    QString intPart = s.section(u'.', 0, 0);
    const QString frac = decimals > 0 ? s.section(u'.', 1, 1) : QString();
    // Commas are inserted from the right in steps of three, and i > 0 keeps a leading comma out.
    // For example "1234567" gets a comma at index 4 and then at 1, giving "1,234,567", while "123"
    // gets none.
    if (group)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    // The minus sign appears only when the value is still nonzero at the shown decimals, so -0.004
    // with 2 decimals prints "0.00", not "-0.00".
    QString out = (v < 0 && std::round(std::fabs(v) * std::pow(10, decimals)) != 0 ? QStringLiteral("-")
                                                                                     : QString())
                  + intPart;
    if (decimals > 0)
        out += u'.' + frac;
    return out;
}

// When either side is null, equality rests on nullness alone; the values are compared only when
// both are non-null.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

Dataset::Dataset(QObject *parent) : QObject(parent) {}
Dataset::~Dataset() = default;

Database &Dataset::database() const
{
    // The dataset's own connection wins if one is set, else the process-wide one; with neither,
    // this throws CannotOpen.
    Database *db = m_db ? m_db : Database::current();
    if (!db)
        throw DbError(DbError::Kind::CannotOpen, QStringLiteral("O banco de dados não está aberto."));
    return *db;
}

void Dataset::setSql(const QString &sql)
{
    // Changing the text closes the dataset, so rows and fields from the old query never sit beside
    // the new SQL.
    close();
    m_sql = sql;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    // Names are stored with a leading colon, so "id" and ":id" set the same parameter, matching
    // the named binding of Database::exec.
    m_params.insert(name.startsWith(u':') ? name : u':' + name, value);
}

QVariant Dataset::param(const QString &name) const
{
    return m_params.value(name.startsWith(u':') ? name : u':' + name);
}

void Dataset::setUpdateTable(const QString &table, const QString &keyField)
{
    m_table = table;
    m_key = keyField;
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged();
}

void Dataset::readFields(const QSqlRecord &record)
{
    QHash<QString, FieldType> declared;
    if (!m_table.isEmpty()) {
        QSqlQuery info = database().exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"),
                                         QVariantList{m_table});
        while (info.next())
            declared.insert(info.value(0).toString().toUpper(), typeFromDeclaration(info.value(1).toString()));
    }
    m_fields.clear();
    for (int i = 0; i < record.count(); ++i) {
        Field f;
        f.name = record.fieldName(i);
        const auto it = declared.constFind(f.name.toUpper());
        f.inTable = it != declared.cend();
        f.type = f.inTable ? *it : typeFromResult(record.field(i));
        m_fields << f;
    }
}

void Dataset::open()
{
    if (isOpen())
        close();
    // Positional parameters are used whenever any are set; otherwise the named m_params are bound.
    QSqlQuery q = m_positional.isEmpty() ? database().exec(m_sql, m_params) : database().exec(m_sql, m_positional);
    readFields(q.record());
    while (q.next()) {
        QVariantList row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row << convert(m_fields[i].type, q.value(i));
        m_rows << row;
    }
    // The cursor starts on the first row, and eof is set when there are none. afterOpen sees the
    // rows and the Browse state, and scrolled then announces row 0.
    m_row = 0;
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    if (afterOpen)
        afterOpen(*this);
    emit rowsChanged();
    scrolled();
}

void Dataset::close()
{
    const bool wasOpen = isOpen();
    m_rows.clear();
    m_buffer.clear();
    m_row = 0;
    m_eof = true;
    m_modified = false;
    setState(State::Inactive);
    // The signals fire only when rows were actually dropped, so closing an already closed dataset
    // stays quiet.
    if (wasOpen) {
        emit rowsChanged();
        emit recordChanged();
    }
}

void Dataset::refresh()
{
    // The current row's key is kept so the cursor can return to it. Without a key field, or with
    // no rows, the cursor stays at row 0 after reopening; the same happens when locate no longer
    // finds the key.
    const QVariant key = !m_key.isEmpty() && hasField(m_key) && !isEmpty() ? fieldByName(m_key) : QVariant();
    const QVector<Field> saved = m_fields;
    open();
    // Formats set by the window survive the reopening.
    for (const Field &f : saved) {
        const int i = fieldIndex(f.name);
        if (i >= 0) {
            m_fields[i].displayFormat = f.displayFormat;
            m_fields[i].editMask = f.editMask;
        }
    }
    if (!key.isNull())
        locate(m_key, key);
}

void Dataset::scrolled()
{
    emit recordChanged();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::setRecNo(int row)
{
    // A pending edit or insert is posted before the move. If post throws, the cursor does not
    // move.
    if (isEditing())
        post();
    if (m_rows.isEmpty()) {
        m_row = 0;
        m_eof = true;
        return;
    }
    // Out-of-range rows are clamped, so setRecNo(100) on 5 rows lands on row 4. An empty set
    // returns before scrolled, so no recordChanged is emitted.
    m_row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = false;
    scrolled();
}

void Dataset::next()
{
    // At the last row this only raises eof: no move and no signal. eof is cleared again by
    // setRecNo.
    if (m_row + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    setRecNo(m_row + 1);
}

void Dataset::prior()
{
    if (m_row > 0)
        setRecNo(m_row - 1);
}

bool Dataset::locate(const QString &name, const QVariant &value)
{
    const int col = fieldIndex(name);
    if (col < 0)
        return false;
    // The search value is converted to the column's type first, so "42" finds an integer 42. Text
    // is compared through Database::fold, so "joão" matches "JOAO", and a null never matches a
    // text column. Other types use sameValue, where null matches null. The first matching row
    // wins.
    const QVariant wanted = convert(m_fields[col].type, value);
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant &v = m_rows[r][col];
        const bool match = m_fields[col].type == FieldType::Text
                               ? !v.isNull() && !wanted.isNull()
                                     && Database::fold(v.toString()) == Database::fold(wanted.toString())
                               : sameValue(v, wanted);
        if (match) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const Field &f : m_fields)
        names << f.name;
    return names;
}

int Dataset::fieldIndex(const QString &name) const
{
    // Names are compared case-insensitively; with duplicate names the first column is returned.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Dataset::Field &Dataset::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo %1 não encontrado.").arg(name));
    return m_fields[i];
}

void Dataset::setDisplayFormat(const QString &name, const QString &format)
{
    const int i = fieldIndex(name);
    if (i >= 0)
        m_fields[i].displayFormat = format;
}

void Dataset::setEditMask(const QString &name, const QString &mask)
{
    const int i = fieldIndex(name);
    if (i >= 0)
        m_fields[i].editMask = mask;
}

const QVariantList &Dataset::current() const
{
    static const QVariantList empty;
    // While editing or inserting, reads come from the buffer rather than the stored row. The
    // static empty list stands in when there are no rows.
    if (isEditing())
        return m_buffer;
    if (m_rows.isEmpty())
        return empty;
    return m_rows[m_row];
}

QVariant Dataset::fieldByName(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo %1 não encontrado.").arg(name));
    const QVariantList &rec = current();
    // An index past the current record, as with no rows, gives a null QVariant.
    return i < rec.size() ? rec[i] : QVariant();
}

QVariant Dataset::value(int row, const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row][i];
}

QVariant Dataset::oldValue(const QString &name) const
{
    // The value before editing comes from the stored row; a record being inserted has none.
    if (m_state == State::Insert)
        return {};
    return value(m_row, name);
}

QString Dataset::displayText(const QString &name) const
{
    return format(field(name), fieldByName(name));
}

QString Dataset::displayText(int row, const QString &name) const
{
    return format(field(name), value(row, name));
}

// Dates always show as dd/MM/yyyy. A DateTime shows its time when the display format contains
// "hh"; any other non-empty format, or a midnight time, shows the date alone. Numbers with no
// format print plainly (doubles with 15 significant digits). With a format, decimals are the
// characters after the first "." and grouping is on when a "," appears. For example "#,##0.00"
// turns 1234.5 into "1,234.50".
QString Dataset::format(const Field &f, const QVariant &v) const
{
    if (v.isNull())
        return {};
    switch (f.type) {
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        const QString fmt = f.displayFormat.toLower();
        if (fmt.contains(u"hh"))
            return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!fmt.isEmpty() || dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case FieldType::Float:
    case FieldType::Integer: {
        if (f.displayFormat.isEmpty())
            return f.type == FieldType::Integer ? QString::number(v.toLongLong())
                                                : QString::number(v.toDouble(), 'g', 15);
        const QString fmt = f.displayFormat;
        const qsizetype dot = fmt.indexOf(u'.');
        const int decimals = dot < 0 ? 0 : int(fmt.size() - dot - 1);
        return formatNumber(v.toDouble(), decimals, fmt.contains(u','));
    }
    default:
        return v.toString();
    }
}

QVariant Dataset::convert(FieldType type, const QVariant &value)
{
    // Null or invalid input, and blank text for any non-text field, becomes a null QVariant.
    if (value.isNull() || !value.isValid())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && type != FieldType::Text && value.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        // Text that is not a whole number is tried as a double and rounded, so "3.7" gives 4; text
        // that is not a number at all gives null.
        if (!ok && isText) {
            const double d = value.toString().trimmed().toDouble(&ok);
            return ok ? QVariant(qlonglong(std::llround(d))) : QVariant();
        }
        return ok ? QVariant(n) : QVariant();
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case FieldType::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? QVariant(value.toDateTime().date()) : QVariant();
        // Text is read by parseDateTime. Date keeps only the date part, and DateTime turns a plain
        // date into midnight of that day.
        const QDateTime dt = parseDateTime(value.toString());
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? QVariant(QDateTime(value.toDate(), QTime(0, 0))) : QVariant();
        const QDateTime dt = parseDateTime(value.toString());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Blob:
        return value.toByteArray();
    case FieldType::Text:
        return value.toString();
    }
    return value;
}

void Dataset::setFieldValue(const QString &name, const QVariant &value)
{
    if (!isEditing())
        throw Error(QStringLiteral("O registro não está em edição (campo %1).").arg(name));
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Campo %1 não encontrado.").arg(name));
    const QVariant v = convert(m_fields[i].type, value);
    // Nothing happens when the converted value equals the buffered one and has the same type:
    // m_modified is left alone and no fieldChanged is emitted.
    if (sameValue(m_buffer[i], v) && m_buffer[i].typeId() == v.typeId())
        return;
    m_buffer[i] = v;
    m_modified = true;
    emit fieldChanged(m_fields[i].name);
}

void Dataset::append()
{
    if (!isOpen())
        throw Error(QStringLiteral("A consulta não está aberta."));
    if (isEditing())
        post();
    // The new record starts as nulls, one per field. onNewRecord may fill in defaults; if it
    // throws, the insert is cancelled and the exception passes on.
    m_buffer = QVariantList(m_fields.size());
    m_modified = false;
    setState(State::Insert);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    emit recordChanged();
}

void Dataset::edit()
{
    if (isEditing())
        return;
    if (!isOpen() || m_rows.isEmpty())
        throw Error(QStringLiteral("Não há registro para alterar."));
    // The buffer is a copy, so the stored row keeps the original values that post compares
    // against.
    m_buffer = m_rows[m_row];
    m_modified = false;
    setState(State::Edit);
}

QVariantList Dataset::readTableRow(const QVariant &key)
{
    // The row is reread from the table so values the database filled in or changed show up. Result
    // columns the table lacks keep their buffer values, and when no row matches the key the buffer
    // comes back unchanged.
    QSqlQuery q = database().exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(m_table, m_key), {key});
    QVariantList row = m_buffer;
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c) {
            const int i = fieldIndex(rec.fieldName(c));
            if (i >= 0)
                row[i] = convert(m_fields[i].type, q.value(c));
        }
    }
    return row;
}

void Dataset::post()
{
    if (!isEditing())
        return;
    // Without an update table and key field, nothing can be written. beforePost runs before any
    // SQL and can throw to stop the post with the buffer intact.
    if (m_table.isEmpty() || m_key.isEmpty())
        throw Error(QStringLiteral("Esta consulta é somente para leitura."));
    emit aboutToPost();
    if (beforePost)
        beforePost(*this);

    Database &db = database();
    const int keyIndex = fieldIndex(m_key);
    QVariant key = keyIndex >= 0 ? m_buffer[keyIndex] : QVariant();
    if (m_state == State::Insert) {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        // Only table columns with a non-null value are inserted, so the table's defaults fill the
        // rest; with no such column the insert uses DEFAULT VALUES.
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].inTable && !m_buffer[i].isNull()) {
                columns << m_fields[i].name;
                marks << QStringLiteral("?");
                values << m_buffer[i];
            }
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(m_table, columns.join(u", "), marks.join(u", "));
        QSqlQuery q = db.exec(sql, values);
        // With no key in the buffer, the rowid the insert reports is used to reread the new row.
        if (key.isNull())
            key = q.lastInsertId();
        m_buffer = readTableRow(key);
        m_rows << m_buffer;
        m_row = int(m_rows.size()) - 1;
        emit rowsChanged();
    } else {
        QStringList sets;
        QVariantList values;
        const QVariantList &original = m_rows[m_row];
        // Only table columns whose value or value type changed go into SET. The WHERE clause uses
        // the key as it was read, so a changed key is itself updated; the reread then uses the
        // buffer's new key.
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].inTable && !(sameValue(original[i], m_buffer[i])
                                         && original[i].typeId() == m_buffer[i].typeId())) {
                sets << m_fields[i].name + QStringLiteral(" = ?");
                values << m_buffer[i];
            }
        const QVariant originalKey = keyIndex >= 0 ? original[keyIndex] : QVariant();
        if (!sets.isEmpty()) {
            values << originalKey;
            QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                      .arg(m_table, sets.join(u", "), m_key),
                                  values);
            // Zero rows changed means the row is gone: this throws, leaving the state Edit and the
            // buffer intact. With no changed column, no UPDATE runs, but the row is still reread.
            if (q.numRowsAffected() == 0)
                throw DbError(DbError::Kind::NotFound,
                              QStringLiteral("O registro não foi encontrado para a alteração; "
                                             "ele pode ter sido excluído."));
        }
        m_rows[m_row] = readTableRow(key);
        emit rowsChanged();
    }
    m_buffer.clear();
    m_modified = false;
    m_eof = false;
    setState(State::Browse);
    if (afterPost)
        afterPost(*this);
    emit recordChanged();
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    // The buffer is simply dropped; the stored row was never touched, so it needs no restoring.
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    emit recordChanged();
}

void Dataset::deleteRecord()
{
    // Deleting a record that is being inserted only cancels it, since it is not yet in the table.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (!isOpen() || m_rows.isEmpty())
        throw Error(QStringLiteral("Não há registro para excluir."));
    if (m_table.isEmpty() || m_key.isEmpty())
        throw Error(QStringLiteral("Esta consulta é somente para leitura."));
    // The key comes from the stored row, not the buffer. A pending edit is dropped below without
    // being posted.
    const QVariant key = m_rows[m_row][fieldIndex(m_key)];
    database().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, m_key), {key});
    m_buffer.clear();
    m_modified = false;
    m_rows.removeAt(m_row);
    // The cursor keeps its index, which now holds the following row; after deleting the last row
    // it moves back to the new last row, e.g. deleting row 4 of 5 leaves the cursor on row 3.
    if (m_row >= m_rows.size())
        m_row = std::max(0, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    emit rowsChanged();
    scrolled();
}
