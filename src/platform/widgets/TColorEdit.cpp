/*
 * A line edit swaps its base colour, font and text colour for the focus ones on focus-in, and
 * restores the saved ones on focus-out. m_temFoco lets the save happen only once per stay of the
 * focus, so a repeated focus-in never saves the focus look as the one to restore.
 */
#include "platform/widgets/TColorEdit.h"

TColorEdit::TColorEdit(QWidget *parent) : QLineEdit(parent)
{
    // The focus colour and font start as the edit's look at construction, and only then does its
    // resting colour become the tooltip base colour.
    SpCorAoEntrar = cor();
    SpFonteAoEntrar = font();
    setCor(palette().color(QPalette::ToolTipBase));
}

QColor TColorEdit::cor() const { return palette().color(QPalette::Base); }

void TColorEdit::setCor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TColorEdit::focusInEvent(QFocusEvent *event)
{
    if (!m_temFoco) {
        m_corSalva = cor();
        m_fonteSalva = font();
        m_corFonteSalva = palette().color(QPalette::Text);
        m_temFoco = true;
    }
    setCor(SpCorAoEntrar);
    setFont(SpFonteAoEntrar);
    if (SpCorFonteAoEntrar.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Text, SpCorFonteAoEntrar);
        setPalette(p);
    }
    QLineEdit::focusInEvent(event);
}

void TColorEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_temFoco) {
        setCor(m_corSalva);
        setFont(m_fonteSalva);
        QPalette p = palette();
        p.setColor(QPalette::Text, m_corFonteSalva);
        setPalette(p);
        m_temFoco = false;
    }
    QLineEdit::focusOutEvent(event);
}
