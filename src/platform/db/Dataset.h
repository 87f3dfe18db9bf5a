#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

class Database;

// An editable query: the rows of one SELECT held in memory, a current record, and the edit cycle of
// a data-aware form (Append/Edit/Post/Cancel/Delete). Writes go to one base table identified by its
// key column, always with bound parameters; columns of the SELECT that are not columns of the base
// table (joined or computed ones) are shown but never written. Field names are matched without
// regard to case. Database failures are thrown as DbError; the dataset's state is left as it was
// before the failing call, so the user can correct and try again.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Insert, Edit };
    enum class FieldType { Text, Integer, Float, Date, DateTime, Blob };

    struct Field
    {
        QString name;
        FieldType type = FieldType::Text;
        bool inTable = false;          // a column of the base table: written on Post
        QString displayFormat;         // "dd/mm/yyyy", ",##0.00", "##0" or empty
        QString editMask;              // an edit mask in the classic notation, or empty
    };

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // The connection used; Database::current() when none was set.
    void setDatabase(Database *db) { m_db = db; }
    Database &database() const;

    // The SELECT; named parameters (":NAME") take the values of setParam. Closes the dataset.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    // Positional values for "?" marks; when set they are used instead of the named ones.
    void setPositionalParams(const QVariantList &values) { m_positional = values; }
    const QVariantList &positionalParams() const { return m_positional; }
    void clearParams()
    {
        m_params.clear();
        m_positional.clear();
    }
    // The table written by Post and Delete and its key column. Without one the dataset is read-only.
    void setUpdateTable(const QString &table, const QString &keyField);
    const QString &updateTable() const { return m_table; }
    const QString &keyField() const { return m_key; }

    // A free number for the windows' own marks (the register window uses 9 for "save silently").
    int tag = 0;

    void open();
    void close();
    // Runs the SELECT again and returns to the record with the same key (or the first row).
    void refresh();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_row; }
    void setRecNo(int row);
    void first() { setRecNo(0); }
    void last() { setRecNo(recordCount() - 1); }
    void next();
    void prior();
    bool eof() const { return m_eof; }
    // Makes current the first row whose field equals `value` (texts compared without regard to case).
    bool locate(const QString &field, const QVariant &value);

    const QVector<Field> &fields() const { return m_fields; }
    QStringList fieldNames() const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    int fieldIndex(const QString &name) const;
    const Field &field(const QString &name) const;     // throws Error for an unknown field
    void setDisplayFormat(const QString &name, const QString &format);
    void setEditMask(const QString &name, const QString &mask);

    // The current record's value (the edit buffer while editing); null for an empty dataset.
    // An unknown field throws Error.
    QVariant fieldByName(const QString &name) const;
    QVariant value(int row, const QString &name) const;
    // Value the current record had before the edit began.
    QVariant oldValue(const QString &name) const;
    // The value shown to the user: dates dd/mm/yyyy, numbers with their display format.
    QString displayText(const QString &name) const;
    QString displayText(int row, const QString &name) const;
    // Sets a field of the record being edited; converts the value to the field's type (an empty
    // text becomes null for numbers and dates). Outside Insert/Edit it throws Error.
    void setFieldValue(const QString &name, const QVariant &value);
    bool isModified() const { return m_modified; }

    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();

    // Hooks of the owner. beforePost may throw to refuse the post (the record stays in edit).
    std::function<void(Dataset &)> afterOpen;
    std::function<void(Dataset &)> onNewRecord;
    std::function<void(Dataset &)> beforePost;
    std::function<void(Dataset &)> afterPost;
    std::function<void(Dataset &)> afterScroll;

    // Converts a value to what a field of the type holds.
    static QVariant convert(FieldType type, const QVariant &value);

signals:
    // Post is about to write: bound editors hand over what is still being typed.
    void aboutToPost();
    void stateChanged();
    // Rows were read, added or removed (open, close, an inserting post, delete).
    void rowsChanged();
    // The current record changed: scrolled, reopened, cancelled or posted.
    void recordChanged();
    // One field of the current record received a value.
    void fieldChanged(const QString &name);

private:
    void setState(State s);
    void readFields(const class QSqlRecord &record);
    void scrolled();
    QVariantList readTableRow(const QVariant &key);
    const QVariantList &current() const;
    QString format(const Field &f, const QVariant &v) const;

    Database *m_db = nullptr;
    QString m_sql;
    QVariantMap m_params;
    QVariantList m_positional;
    QString m_table;
    QString m_key;
    State m_state = State::Inactive;
    QVector<Field> m_fields;
    QVector<QVariantList> m_rows;
    QVariantList m_buffer;      // the record being edited
    int m_row = 0;
    bool m_eof = true;
    bool m_modified = false;
};
