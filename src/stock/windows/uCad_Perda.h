#pragma once

#include "frame/windows/uCad_Modelo.h"
#include "stock/MovementNote.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

// "Saída por Perda": one batch of a medicine that left the stock without a sale (lost, damaged,
// recalled, returned to the supplier). Each save or delete is one unit of work with its booking.
class TfCad_Perda : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Perda(QWidget *parent = nullptr);
    ~TfCad_Perda() override;

    static TfCad_Perda *Abre(QWidget *pai, bool forcado = false);

    // The loss type that returns the medicine to its supplier or distributor.
    static constexpr int TipoDevolucaoFornecedor = 10;

    QLineEdit *fldProduto = nullptr;
    QToolButton *btnProduto = nullptr;
    QLineEdit *fldLote = nullptr;
    QLineEdit *fldQuantidade = nullptr;
    QComboBox *cbxTipoPerda = nullptr;
    QLineEdit *fldDataPerda = nullptr;
    QLineEdit *fldDataLancamento = nullptr;
    QComboBox *cbxUnidade = nullptr;
    QGroupBox *gbNotaFiscal = nullptr;
    QLineEdit *fldCnpjFornecedor = nullptr;
    QLineEdit *fldNomeFornecedor = nullptr;
    QToolButton *btnFornecedor = nullptr;
    QLineEdit *fldNumNf = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;

    // The product and batch picker (exits with a positive balance).
    void LocalizaProduto();
    // The supplier search of the invoice group.
    void LocalizaFornecedor();

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    void gridePesquisaDblClick() override;

private:
    void tipoPerdaMudou();
    void mostraFornecedor();
    void mostraProduto();

    std::unique_ptr<MovementNoteController> m_nota;
    TProdutoEstoque m_anterior;   // the loss as it was when its editing began
    int m_unidadeLembrada = 0;
};
