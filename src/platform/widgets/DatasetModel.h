#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QVector>
#include <functional>

class Dataset;

// A read-only table model over a Dataset's rows, for the data grids: the designed columns (field
// and title) or, when none are given, every field under its own name. Cells show the fields'
// display texts; the model follows the dataset whenever its rows change.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Coluna
    {
        QString campo;
        QString titulo;
        int largura = 64;
    };

    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    void setColunas(const QVector<Coluna> &colunas);
    const QVector<Coluna> &colunas() const { return m_colunas; }
    // The field shown in a column (empty past the end).
    QString campo(int coluna) const;
    // A picture for a column's title (the grids mark the sort order with it).
    std::function<QIcon(const QString &campo)> iconeTitulo;
    // How a column shows its field's display text (a CPF/CNPJ with its punctuation); unset: as is.
    std::function<QString(const QString &campo, const QString &texto)> formataTexto;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList camposVisiveis() const;

    Dataset *m_dataset;
    QVector<Coluna> m_colunas;
};
