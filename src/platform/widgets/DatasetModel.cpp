/*
 * Presents a Dataset as a flat table: the column list comes from the designed columns or, when
 * there are none, from the open dataset's field names, and each cell asks the dataset for its
 * display text by field name.
 */
#include "platform/widgets/DatasetModel.h"

#include "platform/db/Dataset.h"

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Begin and end with nothing between: the rows live in the dataset, so the model only tells
    // views to re-read counts and cells.
    connect(m_dataset, &Dataset::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void DatasetModel::setColunas(const QVector<Coluna> &colunas)
{
    beginResetModel();
    m_colunas = colunas;
    endResetModel();
}

QStringList DatasetModel::camposVisiveis() const
{
    // No designed columns and a closed dataset give zero columns, without asking the dataset for
    // names.
    if (m_colunas.isEmpty())
        return m_dataset->isOpen() ? m_dataset->fieldNames() : QStringList();
    QStringList campos;
    for (const Coluna &c : m_colunas)
        campos << c.campo;
    return campos;
}

QString DatasetModel::campo(int coluna) const { return camposVisiveis().value(coluna); }

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset->isOpen() ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(camposVisiveis().size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const QString f = campo(index.column());
    // A designed column naming a field the dataset lacks shows an empty cell instead of querying
    // it.
    if (!m_dataset->hasField(f))
        return {};
    const QString texto = m_dataset->displayText(index.row(), f);
    // The raw display text is shown when no formatter is set.
    return formataTexto ? formataTexto(f, texto) : texto;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section < m_colunas.size() ? m_colunas[section].titulo : campo(section);
    if (role == Qt::DecorationRole && iconeTitulo) {
        const QIcon icon = iconeTitulo(campo(section));
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    return {};
}
