#include "frame/windows/EditoresCadastro.h"

#include "frame/windows/uCad_Modelo.h"

#include <QLabel>
#include <QLineEdit>

void DigitaMinusculas(QLineEdit *edit)
{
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
