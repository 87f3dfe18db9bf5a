#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "reports/Rel_002.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;

// The sales on prescription of a period ("Relatório das Saídas por Vendas"): turns the period, the
// class, the buyer and the order into a reports/Rel_002.h run and previews it. The buyer is chosen
// from the suggestions under its name (space after the first name) or in the person search.
class TfRel_002 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_002(QWidget *parent = nullptr);
    ~TfRel_002() override;

    static void Abre(QWidget *pai);

    void actImprimirExecute() override;
    // The person search on the clients ("Consulta Cliente").
    void PesquisaComprador();
    void btnLimparDadosCompradorClick();

    QLabel *lblClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;
    QLabel *lblPeriodo = nullptr;
    QLineEdit *fldDataInicial = nullptr;
    QLabel *lblAte = nullptr;
    QLineEdit *fldDataFinal = nullptr;
    QLineEdit *edtNOM_COMPRADOR = nullptr;
    QLineEdit *edtNUM_RG = nullptr;
    QLabel *lblAjudaNOM_COMPRADOR = nullptr;
    QToolButton *btnPesquisarComprador = nullptr;
    QToolButton *btnLimparDadosComprador = nullptr;
    QGroupBox *rgOrdem = nullptr;
    QTableView *dbgACComprador = nullptr;

    // The chosen buyer's person key (0: every buyer).
    qint64 NumPessoaComprador = 0;

protected:
    void FormShow() override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void teclaComprador(int key);
    void mostraSugestoes();
    void escolheSugestao();
    void fechaSugestoes();

    QStandardItemModel *m_modeloSugestoes = nullptr;
    std::vector<saidasVendas::Cliente> m_sugestoes; // the open suggestion query; empty when closed
    int m_ordem = -1;                               // the last order chosen
};
