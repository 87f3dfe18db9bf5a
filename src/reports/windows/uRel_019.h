#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/widgets/RitmoPintura.h"
#include "reports/Rel_019.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

// The specific register book: its criteria and the texts of its terms; Visualizar computes the
// book (reports/Rel_019.h) in four steps shown on `lblStep` and `pnlAguarde`, counts its sheets and
// previews it.
class TfRel_019 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_019(QWidget *parent = nullptr);

    // Opens the window modally under its title; returns when it is closed.
    static void Abre(QWidget *pai);
    static inline const QString Titulo = QStringLiteral("Relatório do Livro de Registro Específico");

    void actImprimirExecute() override;
    void btnPesquisarCompradorClick();
    void btnHojeClick();
    // Loads the signature picture from `arquivo` (as the picture dialog would); false when refused.
    bool CarregaAssinatura(const QString &arquivo);
    void BitBtn1Click();
    void btnLimparImagemClick();

    QLineEdit *fldDataInicial, *fldDataFinal;
    QComboBox *fldTipoLista;
    QLineEdit *fldTitulo, *fldFirma, *fldFarmacia, *fldFarmaceutico, *fldNumCrf;
    QLineEdit *fldEndereco, *fldNumero, *fldCidade, *fldEstado, *fldInscricao, *fldCnpj, *fldLocaData;
    QLineEdit *fldNomeImagem;
    QToolButton *btnPesquisarComprador, *btnHoje, *BitBtn1, *btnLimparImagem;
    QLabel *imgAssinatura;
    QLabel *lblStep, *pnlAguarde;
    QProgressBar *ProgressBar1;

    // The sheet total of the last run: the book's pages, both terms included.
    int TotalFolhas() const { return m_totalFolhas; }

    // The opening and the closing term, printed before and after the lines of `qr`.
    report::Relatorio qrAbertura, qrEncerramento;

protected:
    void FormShow() override;
    bool AntesBanda(report::Banda &banda, const report::Contexto &ctx) override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;

private:
    void passo(int n);
    // The bar at `posicao` of `total` and, when given, the step label's text.
    void progresso(int posicao, int total, const QString &etapa = {});
    livro::Termo termo() const;

    QImage m_assinatura;
    RitmoPintura m_ritmo;
    int m_totalFolhas = 0;
};
