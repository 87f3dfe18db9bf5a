#include "platform/widgets/LarguraColunas.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace {
constexpr int MaximoCaracteres = 20;
// The cell's own margins on both sides and a little air, so the text is never elided.
constexpr int Folga = 16;

int larguraTitulo(const QTableView *view, int coluna)
{
    const QHeaderView *h = view->horizontalHeader();
    const QString titulo = view->model() ? view->model()->headerData(coluna, Qt::Horizontal).toString() : QString();
    // The title's text, the section's margins on both sides and room for a sort picture.
    const int margem = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    return h->fontMetrics().horizontalAdvance(titulo) + 4 * margem + 8;
}

bool ehLote(const QAbstractItemModel *model, int coluna)
{
    const auto *m = qobject_cast<const DatasetModel *>(model);
    return m && m->campo(coluna).startsWith(QLatin1String("NUM_LOTE"), Qt::CaseInsensitive);
}

void ajustaLotes(QTableView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!ehLote(model, c) || view->isColumnHidden(c))
            continue;
        const int largura = LarguraColunas::larguraLote(view, c);
        if (view->columnWidth(c) < largura)
            view->setColumnWidth(c, largura);
    }
}
} // namespace

void LarguraColunas::aplica(QTableView *view, const QVector<DatasetModel::Coluna> &colunas)
{
    for (int i = 0; i < colunas.size(); ++i)
        view->setColumnWidth(i, qMax(colunas[i].largura, larguraTitulo(view, i)));
}

int LarguraColunas::larguraLote(const QTableView *view, int coluna)
{
    const QAbstractItemModel *model = view->model();
    const QFontMetrics fm = view->fontMetrics();
    int largura = larguraTitulo(view, coluna);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString lote = model->data(model->index(r, coluna), Qt::DisplayRole).toString().trimmed();
        largura = qMax(largura, fm.horizontalAdvance(lote.left(MaximoCaracteres)) + Folga);
    }
    return largura;
}

void LarguraColunas::loteInteiro(QTableView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // At once, and again once the window has set the widths it keeps after a re-read.
    auto refaz = [view] {
        ajustaLotes(view);
        QTimer::singleShot(0, view, [view] { ajustaLotes(view); });
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, view, refaz);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, refaz);
    refaz();
}
