#pragma once

#include "registers/LocalizarProduto.h"

#include <QDialog>
#include <QVector>

class Dataset;
class IniFile;
class QKeyEvent;
class DatasetModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

// What the two product pickers share: the title, the name, registration and bar-code boxes that
// position the list, the substring search, the list with its red rows, the window size and column
// widths in section LOCALIZAR_PRODUTO. A descendant gives its statement, columns and choosing rule.
class TfLocalizarProdutoModelo : public QDialog
{
    Q_OBJECT

public:
    ~TfLocalizarProdutoModelo() override;

    int Resultado = 2;
    qint64 SeqProdutoInicial = 0;

    QLabel *lblTitulo = nullptr;
    QLabel *lblExplicacao = nullptr;
    QLineEdit *edtNome = nullptr;
    QCheckBox *chkQualquerPosicao = nullptr;
    QLabel *lblDica = nullptr;
    QLineEdit *edtRegistro = nullptr;
    QLineEdit *edtCodigoBarra = nullptr;
    QCheckBox *chkMostrarSemEstoque = nullptr;
    QTableView *grdProdutos = nullptr;
    Dataset *qryProduto = nullptr;

    // Opens the list, positions it and shows the window modally.
    void Localizar();
    // Localizar without showing the window. False when the list came out empty (the window then
    // closes itself as soon as it is shown).
    virtual bool Prepara();
    // Chooses the current row when the rule allows it.
    void Escolhe();

protected:
    TfLocalizarProdutoModelo(const QString &nome, QWidget *parent);

    struct Coluna
    {
        QString campo;
        QString titulo;
        int largura;
    };
    // Called once by the descendant's constructor, after its own boxes exist.
    void monta(const QVector<Coluna> &colunas, QWidget *caixaExtra);
    virtual SqlComValores sqlLista() const = 0;
    virtual QString arquivoTrace() const = 0;
    virtual QString campoEstoque() const = 0;
    virtual bool podeEscolher() const { return true; }
    // After the list opened: false stops (the window closes).
    virtual bool listaAberta() { return true; }
    virtual void posicionaInicial();
    virtual QVariant celula(int linha, const QString &campo, int role) const;
    virtual void gravaConfiguracao(IniFile &ini);

    void abreLista();
    void posiciona(int linha);
    int linhaAtual() const;
    bool filtraTecla(QObject *watched, QKeyEvent *tecla);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

    DatasetModel *m_modelo = nullptr;
    QVector<Coluna> m_colunas;
    IndicePrefixo m_nomes;
    QStringList m_registros;
    QStringList m_codigosBarra;
    QVariantList m_estoques;
    bool m_procurou = false;     // a substring search was asked with Enter

private:
    bool m_gravado = false;
};

// The product-and-batch picker of the exit windows and reports: one row per medicine and batch
// with the batch's current balance. With Sentido "S" only batches with ledger rows are listed and a
// row without stock cannot be chosen; a sale lists the classes its prescription allows.
class TfLocalizarProduto : public TfLocalizarProdutoModelo
{
    Q_OBJECT

public:
    explicit TfLocalizarProduto(QWidget *parent = nullptr);

    QString NumLoteInicial;
    QString TipoMovimento;
    QString Sentido = QStringLiteral("E");
    QString TipoReceituario;
    QString DesTipoReceituario;

    QLineEdit *edtLote = nullptr;
    QCheckBox *chkMostrarValidade = nullptr;

    bool Prepara() override;
    // The chosen row (read after Resultado 1).
    ProdutoEscolhido Escolhido() const;

protected:
    SqlComValores sqlLista() const override;
    QString arquivoTrace() const override;
    QString campoEstoque() const override { return QStringLiteral("ESTOQUE"); }
    bool podeEscolher() const override;
    bool listaAberta() override;
    void posicionaInicial() override;
    QVariant celula(int linha, const QString &campo, int role) const override;
    void gravaConfiguracao(IniFile &ini) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostraValidade(bool mostrar);
    QStringList m_lotes;
};
