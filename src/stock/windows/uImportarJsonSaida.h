#pragma once

#include "stock/ImportacaoJson.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Importar Movimentação": the sales of a JSON file made by another system, validated and written
// as sales on prescription, with the history of the files imported and each run's log. A window of
// its own (not a child of the work area), a new one for every use of the command.
class TfImportarJsonSaida : public QWidget
{
    Q_OBJECT

public:
    explicit TfImportarJsonSaida(QWidget *parent = nullptr);

    // The command: a new window, centred, when the inventory is confirmed or the establishment is a
    // distributor; else the inventory message. The window, or nullptr.
    static TfImportarJsonSaida *Abre(QWidget *menu);

    // Actions (the buttons' work; tests call them directly).
    void SelecionarArquivo();
    // Reads and accepts a file as the file dialog's choice would.
    bool AceitaArquivo(const QString &caminho);
    void Importar();
    void AplicarFiltro();
    void ExcluirSelecionado();

    QPushButton *btnSelecionar = nullptr;
    QGroupBox *gbArquivo = nullptr;
    QLabel *lblArquivo = nullptr;
    QLabel *lblValido = nullptr;
    QLabel *lblCnpj = nullptr;
    QLabel *lblDataHora = nullptr;
    QLabel *lblMovimentacoes = nullptr;
    QProgressBar *gauge = nullptr;
    QPushButton *btnImportar = nullptr;
    QLineEdit *edtInicio = nullptr;
    QLineEdit *edtFim = nullptr;
    QPushButton *btnFiltrar = nullptr;
    QTableWidget *grdHistorico = nullptr;
    QPlainTextEdit *memLog = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void limpaArquivo();
    void mostraLog();

    QString m_caminho;
    std::optional<importjson::ArquivoJson> m_arquivo;
    QVector<importjson::LinhaHistorico> m_historico;
};
