#pragma once

#include "frame/windows/uCad_Modelo.h"
#include "stock/MovementNote.h"
#include "stock/RegrasVenda.h"

#include <memory>

namespace soap {
class Service;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;

// The sale on prescription: the header (prescription, prescriber, buyer, patient, sale date) on the
// register base, and below it the items of the prescription. Every save, item save, item deletion,
// re-dating and deletion runs through the movement-note controller, so the rows and their ledger
// bookings commit together.
class TfCad_Saida_Venda : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Saida_Venda(QWidget *parent = nullptr);
    ~TfCad_Saida_Venda() override;

    static TfCad_Saida_Venda *Abre(QWidget *pai, bool forcado = false);

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;

    // The item panel.
    void btnNovoItemClick();
    bool btnGravarItemClick();
    void btnExcluirItemClick();
    void btnCancelarItemClick();
    void grideMovimentacaoDblClick();
    void btnLocalizarProdutoClick();
    // The prescriber and buyer search windows.
    void PesquisaPrescritor();
    void PesquisaComprador();
    void AtualizaBotoesItens();
    // Enter in the serial box: the chain's service fills the item.
    void fldSerialEnter();
    bool ModoSerial = false;
    void ValidaConselhoPrescritor();

    MovementNoteController &controlador() { return *m_nota; }

    QComboBox *fldTipoReceituario = nullptr;
    QLineEdit *fldNUM_NF = nullptr;
    QLineEdit *fldDAT_OPERACAO = nullptr;
    QComboBox *fldSEQ_TIPO_USO_PRODUTO = nullptr;
    QLineEdit *edtNOM_PRESCRITOR = nullptr;
    QLineEdit *fldCALC_NUM_DOCUMENTO_PRESCRITOR = nullptr;
    QLineEdit *DBEdit4 = nullptr;
    QToolButton *btnPesquisarEmitente = nullptr;
    QTabWidget *pc = nullptr;
    QWidget *tbsComprador = nullptr;
    QWidget *tbsPaciente = nullptr;
    QLineEdit *edtNOM_COMPRADOR = nullptr;
    QLabel *lblDocumentoComprador = nullptr;
    QLineEdit *fldDocumentoComprador = nullptr;
    QLineEdit *fldOrgaoComprador = nullptr;
    QLineEdit *fldTipoDocComprador = nullptr;
    QToolButton *btnPesquisarComprador = nullptr;
    QToolButton *btnLimparDadosComprador = nullptr;
    QLineEdit *fldDAT_NF = nullptr;
    QLineEdit *fldNomePaciente = nullptr;
    QLineEdit *fldIdadePaciente = nullptr;
    QComboBox *fldUnidadeIdade = nullptr;
    QComboBox *fldSexo = nullptr;
    QLineEdit *fldNUM_CID_PACIENTE = nullptr;
    QLineEdit *fldDES_CID = nullptr;
    QToolButton *btnPesquisaCID = nullptr;

    QWidget *pnlItens = nullptr;
    QPushButton *btnNovoItem = nullptr;
    QPushButton *btnGravarItem = nullptr;
    QPushButton *btnExcluirItem = nullptr;
    QPushButton *btnCancelarItem = nullptr;
    QLineEdit *fldNomeMedicamento = nullptr;
    QToolButton *btnLocalizarProduto = nullptr;
    QLabel *lblUnidadeMedida = nullptr;
    QComboBox *fldUnidadeMedida = nullptr;
    QLineEdit *fldLote = nullptr;
    QLineEdit *fldQuantidade = nullptr;
    QLineEdit *fldQtdFornecida = nullptr;
    QLabel *lblUsoProlongado = nullptr;
    QLabel *lblItens = nullptr;   // "Itens da Receita", with the hint to save the prescription first
    QComboBox *fldUsoProlongado = nullptr;
    QLabel *lblSerial = nullptr;
    QLineEdit *fldSerial = nullptr;
    QLabel *lblConsultando = nullptr;
    QTableView *grideMovimentacao = nullptr;
    // Drop lists of the incremental searches under the prescriber's and the buyer's boxes.
    QTableWidget *dbgACPrescritor = nullptr;
    QTableWidget *dbgACComprador = nullptr;
    QLabel *lblAjudaPrescritor = nullptr;
    QLabel *lblAjudaComprador = nullptr;
    QLabel *lblNomePaciente = nullptr;
    QLabel *lblIdadePaciente = nullptr;
    Dataset *qryMovimentacaoProduto = nullptr;
    Dataset *qryProdutoNf = nullptr;

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoBeforePost(Dataset &ds) override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    void gridePesquisaDblClick() override;

private:
    void calculaCampos();
    void abreItens();
    void mostraProduto();
    void preencheItem(qint64 produto, const QString &lote);
    void PreencheItemSerial(qint64 produto, const QString &lote, int quantidade);
    void vaiPara(venda::Alvo alvo);
    bool gravaCabecalho();
    int tipo() const;
    int uso() const;
    void buscaIncremental(bool prescritor);
    void escolheAC(bool prescritor);
    void escondeAC();
    void limpaComprador();
    void pintaRotulosPaciente();
    void ligaTeclado();
    void fornecidaTomaReceita();
    void saidaDeCampo(QWidget *antes, QWidget *agora);

    std::unique_ptr<MovementNoteController> m_nota;
    FieldBinder *m_binderItem = nullptr;
    DatasetModel *m_modeloItens = nullptr;
    bool m_cancelado = false;
    QVector<venda::PessoaAC> m_acPrescritor;
    QVector<venda::PessoaAC> m_acComprador;
    std::unique_ptr<soap::Service> m_servicoSerial;
};
