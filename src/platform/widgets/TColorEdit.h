#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>

// The edit control of the register and movement windows: while it has the focus it shows its own
// colour and font (SpCorAoEntrar, SpFonteAoEntrar), and gets back the ones it had when it loses it.
class TColorEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TColorEdit(QWidget *parent = nullptr);

    QColor SpCorAoEntrar;
    QFont SpFonteAoEntrar;
    // A Qt font has no colour: the colour of the focus font lives beside it (invalid: unchanged).
    QColor SpCorFonteAoEntrar;

    QColor cor() const;
    void setCor(const QColor &color);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QColor m_corSalva;
    QFont m_fonteSalva;
    QColor m_corFonteSalva;
    bool m_temFoco = false;
};
