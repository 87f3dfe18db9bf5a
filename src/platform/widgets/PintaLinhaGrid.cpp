/*
 * Each grid cell's colours are chosen here: the row parity gives the background, the model's
 * colours override that, and selection and then focus override those. The selection and focus
 * flags are then cleared from the style option, so the widget's style draws the item with these
 * colours instead of its own highlight. instala makes one painter the delegate of a view.
 */
#include "platform/widgets/PintaLinhaGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

void PintaLinhaGrid::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // initStyleOption first fills in the text, icon and state from the model, so the later changes
    // to state and palette act on a complete option.
    initStyleOption(&opt, index);

    // Row 0 is record number 1 (odd).
    QColor fundo = index.row() % 2 == 0 ? CorLinhaImpar : CorLinhaPar;
    QColor texto = Qt::black;
    // The model's colours are read before the state checks, so selection and then focus win over
    // them; focus is checked last, so a selected cell that also has the focus is yellow.
    if (const QVariant cor = index.data(Qt::ForegroundRole); cor.canConvert<QColor>() && cor.value<QColor>().isValid())
        texto = cor.value<QColor>();
    if (const QVariant cor = index.data(Qt::BackgroundRole); cor.canConvert<QColor>() && cor.value<QColor>().isValid())
        fundo = cor.value<QColor>();
    if (opt.state & QStyle::State_Selected) {
        fundo = CorSelecionada;
        texto = CorTextoSelecionada;
    }
    if (opt.state & QStyle::State_HasFocus) {
        fundo = CorFoco;
        texto = CorTextoFoco;
    }
    // The colours above replace the style's own selection and focus painting.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.backgroundBrush = fundo;
    // The text colour goes into every palette group and into both Text and WindowText, so the cell
    // reads the same whether the view is active, inactive or disabled.
    for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        opt.palette.setColor(grupo, QPalette::Text, texto);
        opt.palette.setColor(grupo, QPalette::WindowText, texto);
    }

    // The rectangle is filled before the style draws, so the chosen colour lies under whatever the
    // style paints.
    painter->fillRect(opt.rect, fundo);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

PintaLinhaGrid *PintaLinhaGrid::instala(QAbstractItemView *view)
{
    // The painter is parented to the view, so it is deleted along with it.
    auto *pintor = new PintaLinhaGrid(view);
    view->setItemDelegate(pintor);
    return pintor;
}
