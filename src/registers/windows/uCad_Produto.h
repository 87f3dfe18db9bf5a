#pragma once

#include "frame/windows/uCad_Modelo.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

// The medicine register (table PRODUTO): registration, name, presentation, unit, DCB with its
// picker, laboratory, therapeutic class and the book flags; the look-up of a medicine by its
// registration (the maker's service, then ANVISA); and the tab that marks the book flags and the
// DCB of many medicines at once. Its rules live in registers/Produto.h.
class TfCad_Produto : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Produto(QWidget *parent = nullptr);

    // Opens the register (modal when `forcado`, with a new record when `novo`).
    static TfCad_Produto *Abre(QWidget *pai, bool forcado = false, bool novo = false);

    // Preset of a new record by the NF-e import, applied on show when NovoCodBarra is not empty.
    QString NovoCodBarra;
    QString NovoDesProduto;
    int NovoCodUnidadeMedida = 0;

    // Edit tab.
    QLineEdit *fldNumRegMinSaude = nullptr;
    QPushButton *btnPesquisarRemoto = nullptr;
    QLineEdit *fldDesProduto = nullptr;
    QLineEdit *fldDesApresentacao = nullptr;
    QComboBox *fldCodUnidadeMedida = nullptr;
    QComboBox *fldSitCancelado = nullptr;
    QLineEdit *fldCodDcb = nullptr;
    QToolButton *btnLocalizarDcb = nullptr;
    QLabel *lblDesDcb = nullptr;
    QLineEdit *fldCodBarra = nullptr;
    QLabel *lblLaboratorio = nullptr;
    QComboBox *fldLaboratorio = nullptr;
    QLabel *lblMarqueRelatorios = nullptr;
    QCheckBox *chkBmpo = nullptr;
    QCheckBox *chkRmnra = nullptr;
    QCheckBox *chkRmnrb = nullptr;
    QGroupBox *rgClasseTerapeutica = nullptr;
    QRadioButton *rbAntimicrobiano = nullptr;
    QRadioButton *rbControleEspecial = nullptr;
    QCheckBox *chkUsoProlongado = nullptr;
    QLabel *pnlMensagem = nullptr;
    // Search criteria.
    QLineEdit *lkDES_PRODUTO = nullptr;
    QLineEdit *igNUM_REG_MIN_SAUDE = nullptr;
    QComboBox *igTIP_CLASSE_TERAPEUTICA = nullptr;
    QComboBox *igNUM_PESSOA_LABORATORIO = nullptr;
    // Marking tab.
    QWidget *abaMarcar = nullptr;
    QLineEdit *edtFiltroNome = nullptr;
    QComboBox *cbxFiltroClasse = nullptr;
    QToolButton *btnFiltroDcb = nullptr;
    QToolButton *btnLimparFiltroDcb = nullptr;
    QLabel *lblFiltroDcb = nullptr;
    QCheckBox *chkMarcarRmnra = nullptr;
    QCheckBox *chkDesmarcarRmnra = nullptr;
    QCheckBox *chkMarcarRmnrb = nullptr;
    QCheckBox *chkDesmarcarRmnrb = nullptr;
    QCheckBox *chkMarcarBmpo = nullptr;
    QCheckBox *chkDesmarcarBmpo = nullptr;
    QCheckBox *chkAlterarDcb = nullptr;
    QPushButton *btnValorPadrao = nullptr;
    QTableView *grdMarcar = nullptr;
    Dataset *qryMarcar = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;

    void btnPesquisarRemotoClick();
    void btnLocalizarDcbClick();
    // The marking tab's actions on the rows its filters keep.
    void marcaColuna(const QString &coluna, bool marcar);
    void alteraDcbSelecionados();
    void alternaMarca(int linha, const QString &coluna);
    void btnValorPadraoClick();
    // Keys of the marking rows the filters keep.
    QList<qint64> chavesFiltradas() const;
    void aplicaFiltrosMarcacao();

protected:
    void FormShow() override;
    void FormActivate() override;
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoBeforePost(Dataset &ds) override;
    void qryEdicaoAfterPost(Dataset &ds) override;
    void pgControlChange() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaEdicao();
    void montaPesquisa();
    void montaMarcacao();
    void aplicaDistribuidor();
    void bloqueia(bool bloquear);
    void mostraClasse();
    void mostraDcb();
    void saiCodigoDcb();
    void carregaLaboratorios();
    void abreMarcacao();
    void acaoMarcacao(QCheckBox *caixa, const std::function<void()> &acao);
    QString tituloColuna(const QString &coluna) const;

    bool m_distribuidor = false;
    bool m_bloqueado = false;
    bool m_avisoBackup = false;
    QString m_filtroDcb;
};
