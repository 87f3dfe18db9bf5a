#pragma once

#include "frame/windows/uCad_Modelo.h"
#include "stock/MovementNote.h"
#include "stock/RegrasSaida.h"

#include <memory>

class DatasetModel;
class FieldBinder;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QTableView;
class QToolButton;

// The exits that are not sales on prescription: a note (NOTA_FISCAL) to a destination with its
// items, each item saved or deleted with its booking in one unit of work. The transfer exit, the
// return and a distributor's sale are this one window; saida::JanelaSaida says where they differ.
class TfCad_Saida : public TfCad_Modelo
{
    Q_OBJECT

public:
    TfCad_Saida(const QString &codigo, QWidget *parent);
    ~TfCad_Saida() override;

    const saida::JanelaSaida &Tipo;

    QGroupBox *gbDestino = nullptr;
    QLineEdit *fldCnpjDestino = nullptr;
    QLineEdit *fldNomeDestino = nullptr;
    QToolButton *btnDestino = nullptr;
    QLineEdit *fldNumNf = nullptr;
    QLineEdit *fldDataNf = nullptr;
    QLineEdit *fldDataSaida = nullptr;

    QFrame *pnlItens = nullptr;   // "Itens da NF"
    QToolButton *btnNovoItem = nullptr;
    QToolButton *btnGravarItem = nullptr;
    QToolButton *btnCancelarItem = nullptr;
    QToolButton *btnExcluirItem = nullptr;
    QLineEdit *fldProduto = nullptr;
    QToolButton *btnProduto = nullptr;
    QLineEdit *fldLote = nullptr;
    QLineEdit *fldQuantidade = nullptr;
    QComboBox *cbxUnidade = nullptr;
    QTableView *grdItens = nullptr;

    Dataset *qryMovimentacaoProduto = nullptr;   // the note's items
    Dataset *qryProdutoNf = nullptr;             // the item being edited

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;

    void PesquisaDestino();
    void NovoItem();
    // Opens the item on the grid's current row for editing.
    void AbreItem();
    bool GravarItem();
    void CancelarItem();
    void ExcluirItem();
    void LocalizaProduto();

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoBeforePost(Dataset &ds) override;
    void pgControlChange() override;
    void gridePesquisaDblClick() override;
    // While an item is open, F10 saves it (the header's Gravar is behind the item buttons then).
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;

private:
    void abreItens();
    void habilitaItens();
    void atualizaBotoesItem();
    void mostraDestino();
    void mostraProduto();
    void terminaItem();
    qint64 numeroNota() const;

    std::unique_ptr<MovementNoteController> m_nota;
    FieldBinder *m_itemBinder = nullptr;
    DatasetModel *m_modeloItens = nullptr;
};

class TfCad_Saida_Transferencia : public TfCad_Saida
{
    Q_OBJECT
public:
    explicit TfCad_Saida_Transferencia(QWidget *parent = nullptr) : TfCad_Saida(QStringLiteral("SPT"), parent) {}
    static TfCad_Saida_Transferencia *Abre(QWidget *pai, bool forcado = false);
};

class TfCad_Saida_Devolucao : public TfCad_Saida
{
    Q_OBJECT
public:
    explicit TfCad_Saida_Devolucao(QWidget *parent = nullptr) : TfCad_Saida(QStringLiteral("SPD"), parent) {}
    static TfCad_Saida_Devolucao *Abre(QWidget *pai, bool forcado = false);
};

class TfCad_Saida_Venda_Distribuidor : public TfCad_Saida
{
    Q_OBJECT
public:
    explicit TfCad_Saida_Venda_Distribuidor(QWidget *parent = nullptr) : TfCad_Saida(QStringLiteral("SPV"), parent) {}
    static TfCad_Saida_Venda_Distribuidor *Abre(QWidget *pai, bool forcado = false);
};
