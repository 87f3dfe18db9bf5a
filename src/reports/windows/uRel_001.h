#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/widgets/RitmoPintura.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// The stock balance statement ("Balancete Demonstrativo de Estoque"), by product (`TfRel_001`) or by
// product and batch (`TfRel_008`): turns the criteria into a reports/Rel_001.h run, shows its
// progress and prints the rows. Opened by `Abre` (the side bar checks the inventory first).
class TfRel_001 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_001(QWidget *parent = nullptr, bool porLote = false);

    // Creates the window, shows it modally under its title and frees it when closed.
    static void Abre(QWidget *pai, bool porLote = false);

    void actImprimirExecute() override;

    QLineEdit *fldDataInicial = nullptr;
    QLineEdit *fldDataFinal = nullptr;
    QLabel *lblTipClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;
    QCheckBox *chkComSaldo = nullptr;
    QLabel *lblTotalRecords = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    static inline const QString Titulo = QStringLiteral("Balancete Demonstrativo de Estoque");
    static inline const QString TituloLote = QStringLiteral("Balancete Demonstrativo de Estoque por Lote");

protected:
    void FormShow() override;
    bool AntesBanda(report::Banda &banda, const report::Contexto &ctx) override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void montaRelatorio();
    void mostraProgresso(const QString &texto, int posicao, int total);
    void capitalizar(QString &texto) const;
    void QRDBText4Print(QString &texto) const;

    bool m_porLote;
    RitmoPintura m_ritmo;
};

// The statement by product and batch.
class TfRel_008 : public TfRel_001
{
    Q_OBJECT

public:
    explicit TfRel_008(QWidget *parent = nullptr) : TfRel_001(parent, true) {}
};
