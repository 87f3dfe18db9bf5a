#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Small helpers the person registers share when they lay out their editors.

// The movement editors: a quantity takes digits only, at most six, and a batch at most twenty
// characters, what ANVISA's file takes (the books refuse anything else again when they book).
inline constexpr int kMaxDigitosQuantidade = 6;
inline constexpr int kMaxLote = 20;
void EditorQuantidade(QLineEdit *edit);
void EditorLote(QLineEdit *edit);

// Keeps what is typed into the edit in lower case (e-mail, passwords).
void DigitaMinusculas(QLineEdit *edit);
// A caption for `campo` as a child of `pai`; a required field's caption is red (the register base
// refuses to save while a bound required field is empty).
QLabel *RotuloCampo(QWidget *pai, const QString &texto, QWidget *campo, bool obrigatorio = false);
