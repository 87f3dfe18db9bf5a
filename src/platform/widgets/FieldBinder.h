#pragma once

#include "platform/widgets/EditMask.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

class Dataset;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Connects editors to the fields of a Dataset by name: the data-aware controls of the windows.
// Line edits (with an edit mask in the classic notation, dates typed dd/mm/yyyy), lookup combo
// boxes (a list of key and text read from the database; the field holds the key), "S"/"N" check
// boxes and memos. The dataset's record is shown in the editors whenever it changes; what the user
// types goes into the field when the editor is left, or when the dataset is about to post.
// Refusal of a date editor whose text is not a date (%1 is what it shows).
inline const QString MsgDataInvalida = QStringLiteral("'%1' não é uma data válida.");

class FieldBinder : public QObject
{
    Q_OBJECT

public:
    // Rows of a lookup combo box: its list, read from `sql` (key column, text column).
    struct Lookup
    {
        QString name; // e.g. "tbUf": names the list in the "empty auxiliary table" notice
        QString sql;
        QString keyField;
        QString listField;
        int rows = 0;
    };

    explicit FieldBinder(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }

    // A line edit. `mask` empty: the field's own edit mask when the dataset opens (dates get
    // "99/99/9999;1; ").
    void bind(QLineEdit *edit, const QString &field, const QString &mask = QString());
    void bind(QCheckBox *check, const QString &field);
    void bind(QPlainTextEdit *memo, const QString &field);
    void bindLookup(QComboBox *combo, const QString &field, const Lookup &lookup);

    // The binder a widget is bound by (nullptr for a plain control) and that widget's field.
    static FieldBinder *binderOf(const QWidget *widget);
    static QString dataFieldOf(const QWidget *widget);

    // The field a widget is bound to, empty when none; the widget bound to a field.
    QString fieldOf(const QWidget *widget) const;
    QWidget *widgetOf(const QString &field) const;
    QList<QWidget *> widgets() const;
    bool isLookup(const QWidget *widget) const;
    Lookup *lookupOf(const QWidget *widget);

    // Reads a lookup's list again; returns the number of rows.
    int reloadLookup(QWidget *combo);
    // Shows the current record in every editor.
    void refresh();
    // Hands every editor's pending text to its field (when the dataset is editing).
    void commit();
    // Sets a field from the program (a value preset from a file or another window) within what its
    // editor takes: a text longer than its line edit's length limit is cut there, as typing stops.
    void preset(const QString &field, const QVariant &value);
    // Sets the field of a widget to null (Del on a lookup combo box).
    void clearValue(QWidget *widget);
    // Changes the edit mask of a bound line edit (a register that switches between CPF and CNPJ)
    // and shows the field again under it.
    void setMask(QLineEdit *edit, const QString &mask);

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
        QString mask; // as declared; empty: the field's own
        EditMask editMask;
        Lookup lookup;
        bool dirty = false;
    };

    Binding *bindingOf(const QWidget *widget);
    const Binding *bindingOf(const QWidget *widget) const;
    void add(QWidget *widget, const QString &field);
    void show(Binding &b);
    void store(Binding &b);
    void applyMask(Binding &b);
    void fillLookup(Binding &b);

    Dataset *m_dataset;
    QVector<Binding> m_bindings;
    bool m_showing = false;
};
