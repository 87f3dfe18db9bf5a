#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// The row colours of the data grids: odd records on white, even ones on light grey, black text;
// a selected cell blue with white text; the current cell yellow with blue text.
class TPintaLinhaGrid : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// Gives a grid those colours.
void PintaLinhaGrid(QAbstractItemView *grid);
