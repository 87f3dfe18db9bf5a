#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "registers/PesquisaPessoa.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class ModeloPessoas;

// The person search: the movement windows, reports and registers pick a client, prescriber,
// supplier, branch or technical responsible here, and register the one that is missing
// ("Cadastrar"). The caller sets the public fields (and may retitle the window and its labels, preset
// the name, change the CPF/CNPJ mask or hide the identity box), shows it modally and reads
// NumPessoa() when Selecionou is true. The caller owns the window (it is not deleted on close).
class TfPesquisaPessoa : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfPesquisaPessoa(QWidget *parent = nullptr);
    ~TfPesquisaPessoa() override;

    static inline const QString MascaraCpfPadrao = QStringLiteral("!999.999.999-99;0; ");

    QString Categoria;                             // MED, CLI, FOR, FIL, RET or empty
    QString CampoDocumento = CampoDocumentoPadrao; // compared with the CPF/CNPJ box
    QString FiltroConselho;                        // "CRMV", "CRM|CRO|RMS" or empty
    bool Selecionou = false;

    QLabel *lblNome = nullptr;
    QLineEdit *edtNome = nullptr;
    QLabel *lblCpfCnpj = nullptr;
    QLineEdit *edtCpfCnpj = nullptr;
    QLabel *lblIdentidade = nullptr;
    QLineEdit *edtIdentidade = nullptr;
    QToolButton *btnPesquisar = nullptr;
    QToolButton *btnCadastrar = nullptr;
    QTableView *grdPessoas = nullptr;
    QFrame *pnlAviso = nullptr;
    QLabel *lblAviso = nullptr;

    // Sets the category searched, the window's title and the name box's label.
    void Prepara(const QString &categoria, const QString &titulo, const QString &rotuloNome);
    // The CPF/CNPJ box's mask (classic notation; empty: none).
    void DefineMascaraCpfCnpj(const QString &mascara);
    // Hides the identity box and its label.
    void EscondeIdentidade();

    // "Pesquisar" (and Enter in a box): the rows of the typed criteria.
    void btnPesquisarClick();
    // "Cadastrar": the register of the category, on a new record with the typed name and CPF/CNPJ.
    void btnCadastrarClick();

    // NUM_PESSOA of the list's current row (0 when none).
    qint64 NumPessoa() const;
    int QuantidadeLinhas() const;
    const QVector<LinhaPessoa> &Linhas() const { return m_linhas; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pesquisa(const QString &nome);
    void posiciona(int linha);
    void escolhe();
    QString valorCpfCnpj() const;
    bool teclaDasCaixas(QObject *watched, int tecla);
    bool teclaPressionada(QObject *watched, QKeyEvent *tecla);

    ModeloPessoas *m_modelo = nullptr;
    QVector<LinhaPessoa> m_linhas;
    QString m_mascara = MascaraCpfPadrao;
    bool m_aberta = false;
};
