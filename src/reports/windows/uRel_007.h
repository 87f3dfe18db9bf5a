#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The medicine statements: by batch (`TfRel_007_Lote`, "Relatório Extrato de Medicamento Por Lote")
// and by date (`TfRel_007_Data`, "Relatório Extrato de Medicamento"). The window keeps the selection
// (a medicine picked with the product picker, a batch, a class), turns it into a reports/Rel_007.h
// run and prints the lines. Opened by `Abre` (the side bar checks the inventory first).
class TfRel_007 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    TfRel_007(QWidget *parent, bool porLote);
    ~TfRel_007() override;

    // Creates the window, shows it modally under its title and frees it when closed.
    static void Abre(QWidget *pai, bool porLote);

    void actImprimirExecute() override;

    QLabel *lblLote = nullptr;
    QLineEdit *fldLote = nullptr;
    QPlainTextEdit *fldProduto = nullptr;
    QPushButton *btnLocalizarProduto = nullptr;
    QLabel *lblTipClasse = nullptr;
    QComboBox *fldTip_classe_terapeutica = nullptr;
    QCheckBox *chkEstoque = nullptr;
    QPushButton *btnLimparSelecao = nullptr;

    // The picked medicine (0: every medicine).
    int SeqProduto = 0;

    void btnLocalizarProdutoClick();
    void btnLimparSelecaoClick();

    static inline const QString Titulo = QStringLiteral("Relatório Extrato de Medicamento");
    static inline const QString TituloLote = QStringLiteral("Relatório Extrato de Medicamento Por Lote");
    static inline const QString Todos = QStringLiteral("Todos");

protected:
    void FormShow() override;
    bool AntesBanda(report::Banda &banda, const report::Contexto &ctx) override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaRelatorio();
    // Whether the medicine's name prints on this line: on its first line on each page.
    bool qrlProdutoPrint(const report::Contexto &ctx) const;
    // The class selector as the selection leaves it: a distributor stays on class 2.
    void liberaClasse();

    class FonteExtrato;
    bool m_porLote;
    std::unique_ptr<FonteExtrato> m_fonte;
};

class TfRel_007_Lote : public TfRel_007
{
    Q_OBJECT

public:
    explicit TfRel_007_Lote(QWidget *parent = nullptr) : TfRel_007(parent, true) {}
};

class TfRel_007_Data : public TfRel_007
{
    Q_OBJECT

public:
    explicit TfRel_007_Data(QWidget *parent = nullptr) : TfRel_007(parent, false) {}
};
