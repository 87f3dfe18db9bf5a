/*
 * Builds two widgets the register pickers and list tabs share: a bold title label four points
 * larger than the default font, and a table view that shows whole rows, allows one selection at a
 * time and cannot be edited.
 */
#include "registers/windows/ComponentesLista.h"

#include "platform/widgets/PintaLinhaGrid.h"
#include "platform/widgets/LarguraColunas.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

QLabel *TituloLocalizar(QWidget *pai, const QString &texto)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    l->setFont(f);
    return l;
}

QTableView *GradeLista(QWidget *pai, const QString &nome, QAbstractItemModel *modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(nome);
    g->setModel(modelo);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    // Rows are fixed at 20 pixels; PintaLinhaGrid and LarguraColunas then set up painting and
    // column widths.
    g->verticalHeader()->setDefaultSectionSize(20);
    PintaLinhaGrid::instala(g);
    LarguraColunas::loteInteiro(g);
    return g;
}
