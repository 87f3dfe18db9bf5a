/*
 * Small setup helpers for register editors: they limit quantity and lot fields, force lower case
 * as the user types, and create captions tied to a field.
 */
#include "frame/windows/EditoresCadastro.h"

#include "frame/windows/uCad_Modelo.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

void EditorQuantidade(QLineEdit *edit)
{
    edit->setMaxLength(kMaxDigitosQuantidade);
    // Accepts only 0 to kMaxDigitosQuantidade digits, with no sign or separator. The validator is
    // parented to the edit and is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kMaxDigitosQuantidade)), edit));
}

void EditorLote(QLineEdit *edit)
{
    edit->setMaxLength(kMaxLote);
}

void DigitaMinusculas(QLineEdit *edit)
{
    // textEdited fires only for user edits, so the setText below does not re-enter this handler.
    // Restoring the cursor keeps it in place, for example after typing "X" in the middle of "abc".
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        if (t != t.toLower()) {
            const int pos = edit->cursorPosition();
            edit->setText(t.toLower());
            edit->setCursorPosition(pos);
        }
    });
}

QLabel *RotuloCampo(QWidget *pai, const QString &texto, QWidget *campo, bool obrigatorio)
{
    auto *l = new QLabel(texto, pai);
    l->setBuddy(campo);
    if (obrigatorio)
        TfCad_Modelo::MarcaObrigatorio(l, campo);
    return l;
}
