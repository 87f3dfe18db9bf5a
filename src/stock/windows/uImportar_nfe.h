#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "stock/ImportacaoNfe.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// "Importação de Nota Fiscal Eletrônica - NFE": picks an invoice file (the invoice folder, a file
// dialog or the processed files), shows what it is to the establishment and its batches, lets the
// user fix unregistered medicines and batch numbers, and imports it as one movement note
// (stock/ImportacaoNfe.h). An MDI child, maximised; Esc does not close it.
class TfImportar_nfe : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfImportar_nfe(QWidget *parent = nullptr);
    ~TfImportar_nfe() override;

    // Opens the window in the main window's work area, or brings the open one to the front.
    static TfImportar_nfe *Abre(QWidget *pai);

    QPushButton *btnImportar = nullptr;
    QTabWidget *pgArquivos = nullptr;
    QTableWidget *grdPasta = nullptr; // "Pasta NFe a Importar": Data, Arquivo NFe, Ação
    QLabel *lblArquivo = nullptr;
    QPushButton *btnSelecionar = nullptr;
    QTableWidget *grdProcessadas = nullptr; // "NFe Processadas"
    QGroupBox *gbInformacoes = nullptr;
    QLineEdit *edtCnpjDest = nullptr, *edtNomeDest = nullptr, *edtIeDest = nullptr;
    QLineEdit *edtCnpjEmit = nullptr, *edtNomeEmit = nullptr, *edtIeEmit = nullptr;
    QLineEdit *edtEmissao = nullptr, *edtSaida = nullptr, *edtNumero = nullptr;
    QLineEdit *edtDataMovimentacao = nullptr;
    QLabel *lblOperacao = nullptr;
    QGroupBox *gbOperacao = nullptr;
    QRadioButton *rbDevolucao = nullptr, *rbVenda = nullptr;
    QPushButton *btnLimpar = nullptr;
    QPushButton *btnCadastrarCnpj = nullptr; // "(+)"
    QGroupBox *gbItens = nullptr;
    QTableWidget *grdItens = nullptr;
    QLabel *lblMensagem = nullptr;

    // Reads an invoice file and shows it; false when it was refused (its message was shown).
    bool leArquivo(const QString &caminho);
    void btnImportarClick();
    void btnLimparClick();
    void btnSelecionarClick();
    void btnCadastrarCnpjClick();
    // Deletes the selected files of the invoice folder after the question.
    void excluiSelecionados();
    // Fixes the medicine of a row that is not "SIM" (registers it, or lifts its cancellation).
    void corrigeMedicamento(int linha);
    void listaPasta();
    void listaProcessadas();
    const QVector<nfe::Linha> &linhas() const { return m_linhas; }

protected:
    void FormShow() override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void limpa();
    void mostraLinhas();
    void mostraOperacao(bool visivel);
    // The hint of "Data da Movimentação" for the operation read (or chosen).
    void mostraHint();
    void carregaLinhas();
    QString pastaNfe() const;
    // Names the file chosen on the "Selecionar / Importar" page.
    void mostraArquivo(const QString &arquivo);

    nfe::Nota m_nota;
    nfe::Classificacao m_classificacao;
    QString m_arquivo;
    QString m_arquivoEscolhido; // the file the "Selecionar / Importar" page names
    qint64 m_notaAnterior = 0;
    QVector<nfe::Linha> m_linhas;
    bool m_mostrando = false; // the grid is being filled: its changes are not edits
};
