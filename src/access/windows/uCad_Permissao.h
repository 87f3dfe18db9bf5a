#pragma once

#include "access/Permissoes.h"
#include "frame/windows/uForm_Modelo.h"

#include <QAbstractTableModel>

class QTableView;

// The module table as the permission grid shows it: "Menu", "Módulo", "Sim/Não" (the operators'
// permission, switched in place) and the hidden "Resp. Técnico".
class ModeloPermissoes : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Coluna { ColMenu, ColModulo, ColSimNao, ColRespTecnico, NumColunas };

    explicit ModeloPermissoes(TabelaModulos &tabela, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    // A permission was switched: the table must be saved.
    void alterado();

private:
    TabelaModulos &m_tabela;
};

// The permission window: a technical responsible switches each side-bar command on or off for
// operators. Every change is saved to the permission file at once; it takes effect at the next login.
class TfCad_Permissao : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfCad_Permissao(QWidget *parent = nullptr);
    ~TfCad_Permissao() override;

    QTableView *grdModulos = nullptr;
    TabelaModulos memModulos;

    // Saves the whole table to the permission file.
    void gravaTabela();

private:
    ModeloPermissoes *m_modelo = nullptr;
};
