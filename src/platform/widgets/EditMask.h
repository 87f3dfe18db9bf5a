#pragma once

#include <QString>

class QLineEdit;

// Edit masks as the windows declare them, in the classic notation "mask;save-literals;blank"
// ("0" a required digit, "9" an optional one, "L"/"l" letters, "A"/"a" letters or digits,
// "C"/"c" any character, "#" digit or sign, ">"/"<" upper/lower case, "!" blanks to the left,
// "\" a literal, "_" a blank), turned into a Qt input mask (where "9" is required and "0" optional)
// plus what the field stores.
struct EditMask
{
    QString inputMask;         // for QLineEdit::setInputMask, blank character included
    bool saveLiterals = true;  // the field keeps the mask's literal characters
    QChar blank = u'_';        // shown in positions not yet typed
    QString layout;            // one entry per position: '\0' for an editable one, else the literal

    bool isEmpty() const { return inputMask.isEmpty(); }

    // What the field receives from an editor's displayed text: literals kept or dropped as the mask
    // says, untyped positions as blanks, trailing blanks cut. Empty when nothing was typed.
    QString fieldText(const QString &displayText) const;
};

EditMask translateEditMask(const QString &mask);

// The masked editors of the whole application (every QLineEdit with an input mask, however the
// mask was set): while nothing is typed in one, it takes the cursor to its first position when it
// gains the focus (by mouse or keyboard) or is clicked, so the digits typed fill the mask from its
// start. In one that shows something, a click on its text keeps the position clicked and a click
// past it puts the cursor where the next character is taken; End goes there too. A value the
// program put into an editor (a preset, such as a default number of days), until the user edits
// it, is replaced by what is typed there (right after it, or past it) instead of being continued.
// Installed once for the application (every window's base does it; calling again does nothing).
void instalaEditoresMascarados();

// Sets a Qt input mask on an editor, with the behaviour above.
void aplicaMascara(QLineEdit *edit, const QString &inputMask);

// Where End puts the caret of a masked editor showing `displayText` (untyped positions shown as
// `branco`): the first free position after the last one typed, else the last free position, else
// the end.
int posicaoFim(const QString &inputMask, const QString &displayText, QChar branco);
