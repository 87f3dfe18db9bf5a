#pragma once

#include "platform/widgets/DatasetModel.h"

class QTableView;

// Column widths of the data grids: a column is never narrower than its title, and batch columns
// (fields whose name begins with NUM_LOTE) show their longest batch whole.
namespace LarguraColunas {
// Sets the designed widths, each at least as wide as the column's title.
void aplica(QTableView *view, const QVector<DatasetModel::Coluna> &colunas);
// Batch columns widen to their longest batch, counted up to 20 characters, each time the grid's
// rows are read again; a column already wider (as designed, or as the user left it) keeps its
// width. Watches the view's current model; owned by the view.
void loteInteiro(QTableView *view);
// The width that shows every batch of a column whole (up to 20 characters), at least its title.
int larguraLote(const QTableView *view, int coluna);
} // namespace LarguraColunas
