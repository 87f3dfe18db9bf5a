#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "reports/Rel_004.h"
#include "reports/windows/JanelasRelatorio.h"
#include "reports/windows/uRel_005.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

// The BMPO's cover: its one-page report, with the establishment block filled when created.
class TfRel_004_Capa
{
public:
    TfRel_004_Capa();
    report::Relatorio qrCapa;
    bmpo::Capa Dados;
};

// The BMPO: the parts chosen in "Imprimir" as one document, each from a new page: the cover, the
// complete balance (this window's own report), acquisitions, transfers and losses (hidden part
// windows owned for the window's life).
class TfRel_004 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_004(QWidget *parent = nullptr);
    ~TfRel_004() override;

    // Opens the BMPO (list kind 3, the default) modally; returns when it is closed.
    static void Abre(QWidget *pai);
    static inline const QString Titulo = QStringLiteral("Relatório BMPO");

    void actImprimirExecute() override;
    void btnPesquisarRTClick();

    // Builds the document of the checked parts (after the checks passed); the composite previews it.
    void MontaDocumento(report::Documento &documento);

    int TipoLista = 3;   // 1 RMNRA, 2 RMNRB, 3 BMPO
    relatoriosJanelas::ControlesBalanco Criterios;
    QCheckBox *chkCapa, *chkBalancoMedicamento, *chkBalancoAquisicoes, *chkBalancoTransferencias, *chkBalancoPerdas;
    QGroupBox *gpRT;
    QLineEdit *fldRT_NOME, *fldRT_CRF, *fldRT_REGIAO, *fldRT_DATA;
    QToolButton *btnPesquisarRT;

    TfRel_004_Capa *Capa() const { return m_capa.get(); }
    TfRel_Balanco *Parte(balanco::Tipo tipo) const;

protected:
    void FormShow() override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    std::unique_ptr<TfRel_004_Capa> m_capa;
    std::unique_ptr<TfRel_005> m_aquisicoes;
    std::unique_ptr<TfRel_011> m_transferencias;
    std::unique_ptr<TfRel_013> m_perdas;
};
