#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

// The cell painter of the data grids of registers, pickers and movement windows: odd records on
// white and even ones on light grey with black text, a selected cell blue with white text, the
// focused cell yellow with blue text; then the cell's normal drawing. A cell whose model gives a
// text or background colour keeps it while it is neither selected nor focused.
class PintaLinhaGrid : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static inline const QColor CorLinhaImpar = QColor(255, 255, 255);
    static inline const QColor CorLinhaPar = QColor(244, 245, 247);
    static inline const QColor CorSelecionada = QColor(0, 0, 255);
    static inline const QColor CorTextoSelecionada = QColor(255, 255, 255);
    static inline const QColor CorFoco = QColor(255, 255, 0);
    static inline const QColor CorTextoFoco = QColor(0, 0, 255);

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Makes the painter the view's delegate (owned by the view).
    static PintaLinhaGrid *instala(QAbstractItemView *view);
};
