#pragma once

#include "frame/windows/uCad_Modelo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QToolButton;

// "Cadastrar/Enviar Inventário": the items of the inventory the SNGPC books start from, its
// confirmation and reopening, its rebuild from the current stock, the status of its sending and the
// list of its transmissions (kind "I"), with the manual correction of a sending made through
// ANVISA's site. The rules live in sngpc/Inventario.h.
class TfCad_Inventario : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Inventario(QWidget *pai = nullptr);

    static TfCad_Inventario *Abre(QWidget *pai, bool forcado = false);
    // Closes the register when it is open (an import would leave it showing the old inventory).
    static void FechaAberto();

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actExcluirExecute() override;
    void actCancelarExecute() override;
    void btnLocalizarProdutoClick();
    void grideLancamentoDblClick();
    void btnEncerrarInventarioClick();
    void btnGravarEncerramentoClick();
    void btnCancelarEncerramentoClick();
    void btnCopiarDataClick();
    void btnRecriarInventarioEstoqueClick();
    void btnEnviarXmlClick();
    void btnVerXmlClick();
    void actExcluirTransmissaoExecute();
    void mostrarSituacao();
    void reabrirInventario();
    bool existeMovimentacao();
    void grideTransmissoesDblClick();
    void btnGravarCorrecaoClick();
    void btnCancelarCorrecaoClick();
    void fldQTD_PRODUTOEnter();
    void grideLancamentoTitleClick(int coluna);

    // Items tab.
    QWidget *abaItens = nullptr;
    QGroupBox *grpLocalizar = nullptr;
    QLineEdit *fldPesquisaCodigo = nullptr;
    QLineEdit *fldPesquisaNome = nullptr;
    QPushButton *btnLocalizarProduto = nullptr;
    QTableView *grideProdutos = nullptr;
    Dataset *qryProdutos = nullptr;
    QLabel *lblProdutoSelecionado = nullptr;
    QLineEdit *fldQTD_PRODUTO = nullptr;
    QLineEdit *fldNUM_LOTE = nullptr;
    QComboBox *fldUnidadeMedida = nullptr;
    QLineEdit *fldDAT_VALIDADE = nullptr;
    QTableView *grideLancamento = nullptr;
    Dataset *qryItens = nullptr;
    DatasetModel *modeloItens = nullptr;
    QPushButton *btnEncerrarInventario = nullptr;
    QPushButton *btnRecriarInventarioEstoque = nullptr;
    QLabel *pnlAguarde = nullptr;

    // Confirmation tab.
    QWidget *abaConfirmacao = nullptr;
    QTextEdit *memAviso = nullptr;
    QLineEdit *fldDataEncerramento = nullptr;
    QPushButton *btnGravarEncerramento = nullptr;
    QPushButton *btnCancelarEncerramento = nullptr;
    QPushButton *btnEnviarXml = nullptr;
    QPushButton *btnCopiarData = nullptr;
    QLabel *lblObs = nullptr;

    // Transmissions tab.
    QWidget *abaTransmissoes = nullptr;
    QTableView *grideTransmissoes = nullptr;
    Dataset *qryTransmissoes = nullptr;
    QPlainTextEdit *memMensagemAnvisa = nullptr;
    QToolButton *btnVerXml = nullptr;
    QAction *actExcluirTransmissao = nullptr;
    QToolButton *btnExcluirTransmissao = nullptr;
    QGroupBox *pnlCorrecao = nullptr;
    QCheckBox *chkValidado = nullptr;
    QCheckBox *chkAceito = nullptr;
    QLineEdit *fldValidadoEm = nullptr;
    QLineEdit *fldRecebidoEm = nullptr;
    QLineEdit *fldResultado = nullptr;

    QString Modo;                 // "I" inserting, "A" editing
    QVariant UltimaChave;
    bool SomenteLeitura = false;  // an item opened after confirmation

protected:
    void FormShow() override;
    void pgControlChange() override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;

private:
    void abreItens(const QVariant &irPara = {});
    void abreTransmissoes();
    void atualizaBotoesItens();
    void selecionaProduto();
    void armaTelaInventario();
    void mostraAguarde(const QString &texto);
    bool confirmado() const;
    QString NotaAviso;
    QString SqlItens;
    qint64 SeqCorrecao = 0;
};
