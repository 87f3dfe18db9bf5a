/*
 * Keeps a form's widgets and the current record of a Dataset in step. Each bound widget (line
 * edit, check box, plain-text memo or lookup combo) has a Binding naming its field. show() copies
 * the field into the widget, and store() copies the widget back while the dataset is editing. A
 * record change re-shows every binding, a field change re-shows the bindings on that field, and
 * aboutToPost stores the line edits still marked dirty. m_showing is raised around each
 * programmatic change, so the widgets' own change signals and the dataset's fieldChanged do not
 * echo a value back.
 */
#include "platform/widgets/FieldBinder.h"

#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

namespace {

// In the classic notation this is eight optional digits with the slashes saved (flag 1) and a
// space as blank; it is used by date fields that declare no mask.
const QString DateMask = QStringLiteral("99/99/9999;1; ");

bool isDate(Dataset::FieldType t) { return t == Dataset::FieldType::Date || t == Dataset::FieldType::DateTime; }

// Numbers typed by the user: "." before the decimals; a lone "," is taken as the decimal mark.
QVariant parseNumber(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // With a dot present, commas are taken as grouping and dropped: "1,234.50" becomes "1234.50",
    // while "3,5" becomes "3.5".
    if (text.contains(u'.'))
        text.remove(u',');
    else
        text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Text that does not parse gives a null value, the same as empty text.
    return ok ? QVariant(v) : QVariant();
}

int decimalsOf(const QString &displayFormat)
{
    // Counts the characters after the first dot: "#,##0.00" gives 2, and a format without a dot
    // gives -1.
    const qsizetype dot = displayFormat.indexOf(u'.');
    return dot < 0 ? -1 : int(displayFormat.size() - dot - 1);
}

bool sameKey(const QVariant &a, const QVariant &b)
{
    // A null on either side never matches, so a null field selects no combo item; the comparison
    // is by string, so an integer key matches the same digits held as text.
    return !a.isNull() && !b.isNull() && a.toString() == b.toString();
}

} // namespace

FieldBinder::FieldBinder(Dataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    connect(m_dataset, &Dataset::recordChanged, this, &FieldBinder::refresh);
    // Line edits store only on editingFinished, so pending edits are written here before the
    // dataset posts; a date error thrown by store() surfaces at this point.
    connect(m_dataset, &Dataset::aboutToPost, this, &FieldBinder::commit);
    // The field name is matched without regard to case. This is skipped while m_showing is set,
    // which store() raises around its own setFieldValue so the editor being typed in is not
    // overwritten.
    connect(m_dataset, &Dataset::fieldChanged, this, [this](const QString &name) {
        if (m_showing)
            return;
        for (Binding &b : m_bindings)
            if (b.field.compare(name, Qt::CaseInsensitive) == 0 && b.widget)
                show(b);
    });
}

namespace {
// Stored on the widget so binderOf and dataFieldOf can find the binder and the field from the
// widget alone.
const char *const BinderProperty = "quivarelFieldBinder";
const char *const FieldProperty = "quivarelDataField";
} // namespace

FieldBinder *FieldBinder::binderOf(const QWidget *widget)
{
    // Null when the widget carries no binder property or the object held there is not a
    // FieldBinder.
    return widget ? qobject_cast<FieldBinder *>(widget->property(BinderProperty).value<QObject *>()) : nullptr;
}

QString FieldBinder::dataFieldOf(const QWidget *widget)
{
    return widget ? widget->property(FieldProperty).toString() : QString();
}

void FieldBinder::add(QWidget *widget, const QString &field)
{
    widget->setProperty(BinderProperty, QVariant::fromValue<QObject *>(this));
    widget->setProperty(FieldProperty, field);
    Binding b;
    b.widget = widget;
    b.field = field;
    m_bindings << b;
}

FieldBinder::Binding *FieldBinder::bindingOf(const QWidget *widget)
{
    // Linear search; null when the widget was never added.
    for (Binding &b : m_bindings)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

const FieldBinder::Binding *FieldBinder::bindingOf(const QWidget *widget) const
{
    for (const Binding &b : m_bindings)
        if (b.widget == widget)
            return &b;
    return nullptr;
}

void FieldBinder::bind(QLineEdit *edit, const QString &field, const QString &mask)
{
    add(edit, field);
    // last() is the binding that add() just appended.
    m_bindings.last().mask = mask;
    // textEdited fires only for user edits, not for setText in show(), so only typing marks the
    // binding pending.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
        if (Binding *b = bindingOf(edit))
            b->dirty = true;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (Binding *b = bindingOf(edit); b && b->dirty) {
            // store() throws before clearing dirty, so the binding stays pending and commit() on
            // aboutToPost tries it again and reports the error.
            try {
                store(*b);
            } catch (const Error &) {
                // Left pending: the save that commits it says what is wrong.
            }
        }
    });
    if (Binding *b = bindingOf(edit))
        show(*b);
}

void FieldBinder::bind(QCheckBox *check, const QString &field)
{
    add(check, field);
    connect(check, &QCheckBox::toggled, this, [this, check] {
        // toggled also fires for setChecked in show(); the m_showing check keeps a displayed value
        // from being written back.
        if (Binding *b = bindingOf(check); b && !m_showing)
            store(*b);
    });
    if (Binding *b = bindingOf(check))
        show(*b);
}

void FieldBinder::bind(QPlainTextEdit *memo, const QString &field)
{
    add(memo, field);
    // setPlainText in show() also emits textChanged, which is filtered the same way; each
    // keystroke stores immediately, so a memo is never left dirty.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        if (Binding *b = bindingOf(memo); b && !m_showing)
            store(*b);
    });
    if (Binding *b = bindingOf(memo))
        show(*b);
}

void FieldBinder::bindLookup(QComboBox *combo, const QString &field, const Lookup &lookup)
{
    add(combo, field);
    m_bindings.last().lookup = lookup;
    combo->setEditable(false);
    // activated fires only for a choice made by the user, and the combo is non-editable, so only a
    // listed key can be stored.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        if (Binding *b = bindingOf(combo))
            store(*b);
    });
    reloadLookup(combo);
}

QString FieldBinder::fieldOf(const QWidget *widget) const
{
    const Binding *b = bindingOf(widget);
    return b ? b->field : QString();
}

QWidget *FieldBinder::widgetOf(const QString &field) const
{
    // Returns the widget of the first binding on the field, matched without regard to case.
    for (const Binding &b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.widget;
    return nullptr;
}

QList<QWidget *> FieldBinder::widgets() const
{
    QList<QWidget *> out;
    for (const Binding &b : m_bindings)
        if (b.widget)
            out << b.widget;
    return out;
}

bool FieldBinder::isLookup(const QWidget *widget) const
{
    const Binding *b = bindingOf(widget);
    // A binding is a lookup exactly when its lookup has SQL.
    return b && !b->lookup.sql.isEmpty();
}

FieldBinder::Lookup *FieldBinder::lookupOf(const QWidget *widget)
{
    Binding *b = bindingOf(widget);
    return b && !b->lookup.sql.isEmpty() ? &b->lookup : nullptr;
}

int FieldBinder::reloadLookup(QWidget *combo)
{
    Binding *b = bindingOf(combo);
    if (!b || b->lookup.sql.isEmpty())
        return 0;
    fillLookup(*b);
    show(*b);
    // Returns the number of rows the last fill read, or 0 when the widget is not a lookup.
    return b->lookup.rows;
}

void FieldBinder::fillLookup(Binding &b)
{
    auto *combo = qobject_cast<QComboBox *>(b.widget.data());
    // When the dataset's database is closed, the combo keeps its current items and the row count
    // is left unchanged.
    Database *db = m_dataset->database().isOpen() ? &m_dataset->database() : nullptr;
    if (!combo || !db)
        return;
    Query q(b.lookup.sql);
    q.open(*db);
    // The previous value is restored rather than cleared, so a caller that already raised
    // m_showing keeps it raised.
    const bool was = m_showing;
    m_showing = true;
    combo->clear();
    for (q.first(); !q.eof(); q.next())
        combo->addItem(q.fieldByName(b.lookup.listField).toString(), q.fieldByName(b.lookup.keyField));
    // No item stays selected until show() matches the field's key.
    combo->setCurrentIndex(-1);
    m_showing = was;
    b.lookup.rows = q.recordCount();
}

void FieldBinder::setMask(QLineEdit *edit, const QString &mask)
{
    Binding *b = bindingOf(edit);
    // An unchanged mask re-shows nothing.
    if (!b || b->mask == mask)
        return;
    b->mask = mask;
    show(*b);
}

void FieldBinder::applyMask(Binding &b)
{
    auto *edit = qobject_cast<QLineEdit *>(b.widget.data());
    if (!edit)
        return;
    QString mask = b.mask;
    // Precedence: the binding's own mask, then the field's editMask, then DateMask for a date
    // field. An empty result translates to an empty input mask, which removes any mask the editor
    // had.
    if (mask.isEmpty() && m_dataset->hasField(b.field)) {
        const Dataset::Field &f = m_dataset->field(b.field);
        mask = f.editMask;
        if (mask.isEmpty() && isDate(f.type))
            mask = DateMask;
    }
    b.editMask = translateEditMask(mask);
    aplicaMascara(edit, b.editMask.inputMask);
}

void FieldBinder::show(Binding &b)
{
    if (!b.widget)
        return;
    const bool was = m_showing;
    // Saved and restored so that nested calls keep an outer show or store guard in place.
    m_showing = true;
    const bool known = m_dataset->isOpen() && m_dataset->hasField(b.field);
    const QVariant v = known ? m_dataset->fieldByName(b.field) : QVariant();
    if (auto *edit = qobject_cast<QLineEdit *>(b.widget.data())) {
        // The mask is reapplied on every show, so it follows the field's current definition.
        applyMask(b);
        QString text;
        if (known && !v.isNull()) {
            const Dataset::Field &f = m_dataset->field(b.field);
            // Dates are written as dd/MM/yyyy to fit DateMask; a DateTime shows only its date.
            if (isDate(f.type))
                text = (f.type == Dataset::FieldType::Date ? v.toDate() : v.toDateTime().date())
                           .toString(QStringLiteral("dd/MM/yyyy"));
            else if (f.type == Dataset::FieldType::Float && !m_dataset->isEditing())
                text = m_dataset->displayText(b.field);
            else if (f.type == Dataset::FieldType::Float && decimalsOf(f.displayFormat) >= 0)
                text = QString::number(v.toDouble(), 'f', decimalsOf(f.displayFormat));
            else
                text = v.toString();
        }
        edit->setText(text);
    } else if (auto *check = qobject_cast<QCheckBox *>(b.widget.data())) {
        // Checked only for "S" in either case; a null or any other value unchecks the box.
        check->setChecked(v.toString().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget.data())) {
        // Replacing equal text would reset the memo's cursor and emit textChanged for nothing.
        if (memo->toPlainText() != v.toString())
            memo->setPlainText(v.toString());
    } else if (auto *combo = qobject_cast<QComboBox *>(b.widget.data())) {
        int index = -1;
        // A null value skips the search, leaving index -1 and no item selected.
        for (int i = 0; i < combo->count() && !v.isNull(); ++i)
            if (sameKey(combo->itemData(i), v)) {
                index = i;
                break;
            }
        combo->setCurrentIndex(index);
    }
    // The widget now matches the field, so nothing is pending.
    b.dirty = false;
    m_showing = was;
}

void FieldBinder::store(Binding &b)
{
    // Outside editing, or when the field is unknown, the widget's content is dropped from the
    // pending state without being written.
    if (!b.widget || !m_dataset->isEditing() || !m_dataset->hasField(b.field)) {
        b.dirty = false;
        return;
    }
    QVariant value;
    const Dataset::Field &f = m_dataset->field(b.field);
    if (auto *edit = qobject_cast<QLineEdit *>(b.widget.data())) {
        // A masked editor is read through fieldText: a DateMask editor with nothing typed shows "
        // /  /    " and yields an empty string, which clears the field.
        const QString text = b.editMask.isEmpty() ? edit->text() : b.editMask.fieldText(edit->displayText());
        if (isDate(f.type)) {
            // An empty editor clears the field; a date typed incompletely or impossible ("31/12/27",
            // "31/02/2024") is refused, never dropped: the editor stays pending until it is mended.
            const QString data = text.trimmed();
            const QDate d = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
            // An empty string clears the field, but "31/12/27" or "31/02/2024" contain digits and
            // fail to parse, so they throw.
            if (!d.isValid() && std::any_of(data.cbegin(), data.cend(), [](QChar c) { return c.isDigit(); }))
                throw Error(MsgDataInvalida.arg(edit->displayText().trimmed()));
            value = d.isValid() ? QVariant(d) : QVariant();
        } else if (f.type == Dataset::FieldType::Float) {
            value = parseNumber(text);
        } else if (f.type == Dataset::FieldType::Integer) {
            // Integers are passed on as trimmed text, and blank text as null.
            value = text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
        } else {
            value = text;
        }
    } else if (auto *check = qobject_cast<QCheckBox *>(b.widget.data())) {
        value = check->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget.data())) {
        value = memo->toPlainText();
    } else if (auto *combo = qobject_cast<QComboBox *>(b.widget.data())) {
        // With no item chosen, the field is cleared.
        value = combo->currentIndex() < 0 ? QVariant() : combo->currentData();
    }
    b.dirty = false;
    const bool was = m_showing;
    m_showing = true; // the editor already shows what it holds
    // setFieldValue may emit fieldChanged; the raised flag stops that from re-showing this editor.
    m_dataset->setFieldValue(b.field, value);
    m_showing = was;
}

void FieldBinder::refresh()
{
    for (Binding &b : m_bindings)
        show(b);
}

void FieldBinder::commit()
{
    // Only line edits can be dirty here, because the other widgets store on each change; a date
    // error propagates out of this call.
    for (Binding &b : m_bindings)
        if (b.dirty)
            store(b);
}

void FieldBinder::preset(const QString &field, const QVariant &value)
{
    QVariant v = value;
    // Text longer than the bound editor's maxLength is cut to fit before reaching the dataset.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widgetOf(field));
        edit && v.typeId() == QMetaType::QString && v.toString().size() > edit->maxLength()) {
        qsizetype n = edit->maxLength();
        const QString t = v.toString();
        // When the cut would split a surrogate pair, the high surrogate is dropped too: with
        // maxLength 5 and a pair at positions 4 and 5, four characters are kept.
        if (n > 0 && t.at(n - 1).isHighSurrogate())
            --n;
        v = t.left(n);
    }
    // The dataset's fieldChanged then shows the value in the bound widget, unless a show or store
    // is in progress.
    m_dataset->setFieldValue(field, v);
}

void FieldBinder::clearValue(QWidget *widget)
{
    Binding *b = bindingOf(widget);
    if (!b || !m_dataset->isEditing())
        return;
    // Does nothing unless the dataset is editing; the field is set to null, and the explicit
    // show() redraws the widget and clears its pending flag.
    m_dataset->setFieldValue(b->field, QVariant());
    show(*b);
}
