#include "platform/widgets/PintaLinhaGrid.h"

#include <QAbstractItemView>

void TPintaLinhaGrid::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
    const bool atual = view && view->currentIndex() == index;
    const bool selecionada = option->state & QStyle::State_Selected;
    QColor fundo = (index.row() + 1) % 2 == 1 ? QColor(Qt::white) : QColor(244, 245, 247);
    QColor texto = Qt::black;
    if (atual) {
        fundo = Qt::yellow;
        texto = Qt::blue;
    } else if (selecionada) {
        fundo = Qt::blue;
        texto = Qt::white;
    }
    option->backgroundBrush = fundo;
    option->palette.setColor(QPalette::Text, texto);
    option->palette.setColor(QPalette::HighlightedText, texto);
    option->palette.setColor(QPalette::Highlight, fundo);
}

void PintaLinhaGrid(QAbstractItemView *grid)
{
    grid->setItemDelegate(new TPintaLinhaGrid(grid));
}
