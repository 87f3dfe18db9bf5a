#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/widgets/RitmoPintura.h"
#include "reports/Rel_021.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The current stock of every batch ("Relatório Estoque Atual"): previews it or writes it into a
// workbook and opens it. Opened by `Abre` (the side bar checks the inventory first).
class TfRel_021 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_021(QWidget *parent = nullptr);

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;
    void btnExportarExcelClick();

    QCheckBox *chkEstoque = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblMensagem = nullptr;
    QPushButton *btnExportarExcel = nullptr;

    static inline const QString Titulo = QStringLiteral("Relatório Estoque Atual");
    static inline const QString FiltroArquivo = QStringLiteral("Arquivos do Excel 2007 (*.xlsx)");

protected:
    bool AntesBanda(report::Banda &banda, const report::Contexto &ctx) override;

private:
    void montaRelatorio();
    void executa(bool excel);
    bool CalculaEstoque();
    void ExportaExcel();
    void mostraProgresso(int posicao, int total);

    std::vector<estoqueAtual::Linha> m_linhas;
    RitmoPintura m_ritmo;
};
