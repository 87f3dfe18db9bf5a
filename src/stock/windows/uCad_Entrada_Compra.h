#pragma once

#include "frame/windows/uCad_Modelo.h"
#include "stock/Entrada_Compra.h"

#include <memory>

class MovementNoteController;

class QComboBox;
class QGroupBox;
class QTableView;
class QToolButton;

// The purchase entry ("EPC"): one NOTA_FISCAL row (invoice number and date, date of receipt,
// issuer) and one NOTA_FISCAL_ITEM row per medicine batch received. The transfer entry
// (uCad_Entrada_Transferencia) is this window with the transfer's data (stock/Entrada_Compra.h);
// every difference between the two is in that data.
//
// The header is saved first; a saved header in edit takes items. Every save of the header, of an
// item, and every deletion is one unit of work over the note with its ledger bookings: a refused
// booking writes nothing and leaves the record in edit.
class TfCad_Entrada_Compra : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Entrada_Compra(QWidget *parent = nullptr, const entrada::TipoEntrada &tipo = entrada::Compra());
    ~TfCad_Entrada_Compra() override;

    static TfCad_Entrada_Compra *Abre(QWidget *pai, bool forcado = false);

    const entrada::TipoEntrada &tipo() const { return m_tipo; }

    // Header.
    QLabel *lblNomeEstabelecimento = nullptr;
    QLineEdit *fldNUM_NF = nullptr;
    QLineEdit *fldDAT_NF = nullptr;
    QLineEdit *fldDAT_OPERACAO = nullptr;
    QGroupBox *gbEmitente = nullptr;
    QLineEdit *fldCNPJ = nullptr;
    QLineEdit *fldNomeEmitente = nullptr;
    QToolButton *btnPesquisarEmitente = nullptr;
    // Items.
    QGroupBox *pnlDetalhe = nullptr;
    QWidget *pnlItens = nullptr;
    QLineEdit *fldLote = nullptr;
    QLineEdit *fldQuantidade = nullptr;
    QLineEdit *fldNomeProduto = nullptr;
    QToolButton *btnLocalizarProduto = nullptr;
    QComboBox *fldUnidadeMedida = nullptr;
    QLineEdit *fldDAT_VALIDADE = nullptr;
    QToolButton *btnNovoItem = nullptr;
    QToolButton *btnGravarItem = nullptr;
    QToolButton *btnExcluirItem = nullptr;
    QToolButton *btnCancelarItem = nullptr;
    QTableView *grideMovimentacao = nullptr;
    Dataset *qryMovimentacaoProduto = nullptr;
    Dataset *qryProdutoNf = nullptr;
    // Search criteria.
    QLineEdit *igNUM_CPF_CNPJ = nullptr;
    QLineEdit *lkNOM_PESSOA = nullptr;
    QLineEdit *igDAT_NF = nullptr;
    QLineEdit *lkNUM_NF = nullptr;
    QComboBox *udDAT_NF = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;
    void actCancelarExecute() override;

    void AtualizaBotoesItens();
    void btnPesquisarEmitenteClick();
    void btnLocalizarProdutoClick();
    void btnNovoItemClick();
    void grideMovimentacaoDblClick();
    // "Gravar Item"; answers whether the item was saved.
    bool btnGravarItemClick();
    void btnExcluirItemClick();
    void btnCancelarItemClick();

    // The issuer's CNPJ and name shown (calc_num_cnpj, calc_nom_pessoa_juridica) and the open
    // item's medicine (CALC_NOM_PRODUTO).
    QString calc_num_cnpj() const;
    QString calc_nom_pessoa_juridica() const;
    QString CALC_NOM_PRODUTO() const;
    // The receipt date the items are booked under, remembered when the header went into edit.
    QDate DataRecebimentoLembrada() const;

protected:
    void FormShow() override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoBeforePost(Dataset &ds) override;
    void pgControlChange() override;
    void gridePesquisaDblClick() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void montaCabecalho();
    void montaItens();
    void montaPesquisa();
    void mostraEmitente();
    void mostraProduto();
    void abreItens();
    void dtsProdutoNfStateChange();
    void limpaUnidades(bool habilitar);
    void mostraUnidade(const QVariant &codigo);
    void bloqueiaTransmitido(bool bloquear);
    bool itemEditando() const;
    qint64 seqNota() const;

    const entrada::TipoEntrada &m_tipo;
    FieldBinder *m_binderItem = nullptr;
    DatasetModel *m_modeloItens = nullptr;
    // Saves, item saves and deletions, each one unit of work with its ledger bookings.
    std::unique_ptr<MovementNoteController> m_controlador;
    QString m_loteAntigo;
    bool m_loteMaiusculo = true;
};
